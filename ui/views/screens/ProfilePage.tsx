import { PlainScreen } from './PlainScreen';

export function ProfilePage() {
  return (
    <PlainScreen title="Profile">
      <p>Account profiles are not available in this version.</p>
    </PlainScreen>
  );
}
