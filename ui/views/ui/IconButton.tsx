import type { ButtonHTMLAttributes, ReactNode, Ref } from 'react';

interface IconButtonProps extends ButtonHTMLAttributes<HTMLButtonElement> {
  /** Title and accessible name. */
  label: string;
  children: ReactNode;
  /** "bar" on the strip, "ghost" inside panels. */
  variant?: 'bar' | 'ghost';
  ref?: Ref<HTMLButtonElement>;
}

/** A square button that shows only an icon; its label is its title and accessible name. */
export function IconButton({
  label,
  children,
  variant = 'bar',
  className,
  type = 'button',
  ref,
  ...props
}: IconButtonProps) {
  const classes = ['icon-button', `icon-button--${variant}`, 'spot', className].filter(Boolean);
  return (
    <button
      ref={ref}
      type={type}
      title={label}
      aria-label={label}
      className={classes.join(' ')}
      {...props}
    >
      {children}
    </button>
  );
}
