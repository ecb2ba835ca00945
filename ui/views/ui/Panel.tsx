import * as Popover from '@radix-ui/react-popover';
import type { ComponentPropsWithoutRef, ReactNode, RefObject } from 'react';

/** Gap between the bar and a panel that drops below it. */
export const PANEL_OFFSET = 8;

type ContentProps = ComponentPropsWithoutRef<typeof Popover.Content>;

interface PanelProps extends Omit<ContentProps, 'title'> {
  /** The bar: panels drop below it at its full width. */
  anchor?: RefObject<HTMLElement | null>;
  children: ReactNode;
}

/**
 * A panel that drops below the bar, fading and zooming in and out. Rendered
 * inside a `Popover.Root`; when `anchor` is given it is placed under that
 * element instead of the trigger.
 */
export function Panel({ anchor, className, children, ...props }: PanelProps) {
  return (
    <>
      {anchor && <Popover.Anchor virtualRef={anchor} />}
      <Popover.Portal>
        <Popover.Content
          side="bottom"
          align={anchor ? 'center' : 'start'}
          sideOffset={PANEL_OFFSET}
          // The window grows to make room only after the panel opens: keep
          // panels below the bar instead of flipping them above it.
          avoidCollisions={false}
          className={['panel', anchor ? 'panel--wide' : 'panel--small', className]
            .filter(Boolean)
            .join(' ')}
          {...props}
        >
          {children}
        </Popover.Content>
      </Popover.Portal>
    </>
  );
}

interface PanelHeaderProps {
  icon?: ReactNode;
  title: ReactNode;
  subtitle?: ReactNode;
  actions?: ReactNode;
}

export function PanelHeader({ icon, title, subtitle, actions }: PanelHeaderProps) {
  return (
    <header className="header header--panel">
      {icon && <span className="header__icon">{icon}</span>}
      <div className="header__titles">
        <h2 className="header__title">{title}</h2>
        {subtitle && <p className="header__subtitle">{subtitle}</p>}
      </div>
      {actions && <div className="header__actions">{actions}</div>}
    </header>
  );
}
