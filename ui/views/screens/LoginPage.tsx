import { PlainScreen } from './PlainScreen';

export function LoginPage() {
  return (
    <PlainScreen title="Log In">
      <p>Signing in is not available in this version.</p>
    </PlainScreen>
  );
}
