import { Component, type ErrorInfo, type ReactNode } from 'react';

interface ScreenErrorBoundaryProps {
  children: ReactNode;
  /** Loads the page again; the window's own reload by default. */
  reload?: () => void;
}

/**
 * Catches a screen that fails while rendering. Without it React unmounts the
 * whole tree and the window stays empty (and the transparent overlay simply
 * vanishes); this leaves a short note and a way to start the page again.
 */
export class ScreenErrorBoundary extends Component<ScreenErrorBoundaryProps, { failed: boolean }> {
  state = { failed: false };

  static getDerivedStateFromError() {
    return { failed: true };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error('[ui] Screen failed:', error, info.componentStack);
  }

  render() {
    if (!this.state.failed) return this.props.children;
    const reload = this.props.reload ?? (() => window.location.reload());
    return (
      <div className="bar screen-error" role="alert">
        <span>Something went wrong in this window.</span>
        <button type="button" className="button button--primary button--compact" onClick={reload}>
          Reload
        </button>
      </div>
    );
  }
}
