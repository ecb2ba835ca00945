import * as Radix from '@radix-ui/react-scroll-area';
import type { ReactNode, Ref } from 'react';

interface ScrollAreaProps {
  className?: string;
  viewportRef?: Ref<HTMLDivElement>;
  children: ReactNode;
}

/** A vertical scrolling area with a thin overlay scrollbar. */
export function ScrollArea({ className, viewportRef, children }: ScrollAreaProps) {
  return (
    <Radix.Root className={['scroll-area', className].filter(Boolean).join(' ')} type="hover">
      <Radix.Viewport ref={viewportRef} className="scroll-area__viewport">
        {children}
      </Radix.Viewport>
      <Radix.Scrollbar className="scroll-area__bar" orientation="vertical">
        <Radix.Thumb className="scroll-area__thumb" />
      </Radix.Scrollbar>
    </Radix.Root>
  );
}
