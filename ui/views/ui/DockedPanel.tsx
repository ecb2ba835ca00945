import * as Dialog from '@radix-ui/react-dialog';
import type { ComponentPropsWithoutRef, ReactNode } from 'react';

type ContentProps = ComponentPropsWithoutRef<typeof Dialog.Content>;

interface DockedPanelProps extends Omit<ContentProps, 'title'> {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  children: ReactNode;
}

/**
 * A panel that no button of its own opens (the history browser, opened from
 * another panel), docked below the bar at its full width by the overlay's
 * layout. A `Panel` is placed against the bar by measuring both, and renders
 * a second time once placed: ~20 ms of the page's thread on each opening of
 * a panel as large as the browser. It fades and zooms as a `Panel` does, and
 * closes the same ways: Escape or a click outside.
 */
export function DockedPanel({
  open,
  onOpenChange,
  className,
  children,
  ...props
}: DockedPanelProps) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange} modal={false}>
      <Dialog.Portal>
        <Dialog.Content
          className={['panel', 'panel--docked', className].filter(Boolean).join(' ')}
          // Its aria-label names it; it has no description.
          aria-describedby={undefined}
          {...props}
        >
          {children}
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
