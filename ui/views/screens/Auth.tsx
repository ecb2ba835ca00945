import { PlainScreen } from './PlainScreen';

export function Auth() {
  return (
    <PlainScreen title="Sign In">
      <p>Signing in to a Quenvar account is not available in this version.</p>
    </PlainScreen>
  );
}
