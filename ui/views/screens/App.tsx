import { useVersion } from '../hooks/useVersion';

/** The overlay strip. The question bar and its panels take this place. */
export function App() {
  const { version } = useVersion();
  return (
    <div className="overlay-strip" role="banner">
      <span className="overlay-mark" aria-hidden="true" />
      <span className="overlay-title">Quenvar</span>
      <span className="overlay-note">Assistant coming soon</span>
      <span className="overlay-version">{version && `v${version}`}</span>
    </div>
  );
}
