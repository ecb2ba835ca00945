import { useVersion } from '../hooks/useVersion';
import { PlainScreen } from './PlainScreen';

export function AdvancedSettingsPage() {
  const { version } = useVersion();
  return (
    <PlainScreen title="Advanced Settings">
      <p>Profiles, appearance and data management will be configured here.</p>
      <p className="muted">Quenvar {version}</p>
    </PlainScreen>
  );
}
