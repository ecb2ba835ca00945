import { CheckCircle2, Mail } from 'lucide-react';
import { useCallback, useEffect, useState, type FormEvent } from 'react';

import { emit } from '../../core/host';
import { Spinner } from '../ui/Spinner';
import { NOT_CONFIGURED, useAuth } from './AuthProvider';
import { Fields, type FieldSpec } from './fields';
import { SubmitButton } from './FormButtons';

export const AUTH_SUCCESS_EVENT = 'auth-success';
export const SIGNED_IN_CLOSE_DELAY_MS = 1500;

type Outcome = 'none' | 'signed-in' | 'check-email';

const EMPTY_FIELDS = { email: '', password: '', fullName: '', phone: '' };

type FieldKey = keyof typeof EMPTY_FIELDS;

const SIGN_IN_FIELDS: FieldSpec<FieldKey>[] = [
  {
    key: 'email',
    id: 'auth-email',
    label: 'Email address',
    type: 'email',
    placeholder: 'Enter your email',
    required: true,
  },
  {
    key: 'password',
    id: 'auth-password',
    label: 'Password',
    type: 'password',
    placeholder: 'Enter your password',
  },
];

const SIGN_UP_FIELDS: FieldSpec<FieldKey>[] = [
  ...SIGN_IN_FIELDS,
  {
    key: 'fullName',
    id: 'auth-full-name',
    label: 'Full Name',
    placeholder: 'Enter your full name',
    required: true,
  },
  {
    key: 'phone',
    id: 'auth-phone',
    label: 'Phone Number (Optional)',
    type: 'tel',
    placeholder: 'Enter your phone number',
  },
];

const announceDone = () =>
  emit(AUTH_SUCCESS_EVENT).catch((error: unknown) =>
    console.error('Failed to announce auth success:', error),
  );

/** The sign-in window's form: sign in, sign up, or go on as a guest. */
export function AuthForm() {
  const { isLoading, isConfigured, error, login, register, clearError } = useAuth();
  const [signUp, setSignUp] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>('none');
  const [fields, setFields] = useState(EMPTY_FIELDS);
  // A new value remounts the fields, which hides the password again.
  const [generation, setGeneration] = useState(0);

  const reset = useCallback(() => {
    setSignUp(false);
    setOutcome('none');
    setFields(EMPTY_FIELDS);
    setGeneration((value) => value + 1);
    clearError();
  }, [clearError]);

  // The window is hidden and shown again rather than made anew: each showing
  // starts from an empty form (the first one is empty already).
  useEffect(() => {
    clearError();
    const onVisible = () => {
      if (document.visibilityState === 'visible') reset();
    };
    document.addEventListener('visibilitychange', onVisible);
    return () => document.removeEventListener('visibilitychange', onVisible);
  }, [clearError, reset]);

  useEffect(() => {
    if (outcome !== 'signed-in') return;
    const timer = setTimeout(() => void announceDone(), SIGNED_IN_CLOSE_DELAY_MS);
    return () => clearTimeout(timer);
  }, [outcome]);

  const set = (key: FieldKey, value: string) =>
    setFields((current) => ({ ...current, [key]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    try {
      if (signUp) {
        await register(fields.email, fields.password, {
          full_name: fields.fullName,
          phone: fields.phone,
        });
        setOutcome('check-email');
      } else {
        await login(fields.email, fields.password);
        setOutcome('signed-in');
      }
    } catch (failure) {
      console.error('Authentication error:', failure);
    }
  };

  return (
    <div className="auth-form">
      <header className="auth-form__header">
        <span className="product-square" aria-hidden>
          Q
        </span>
        <h1>Quenvar</h1>
        <p className="account-muted">Sign in to your account</p>
      </header>
      {outcome === 'signed-in' ? (
        <div className="account-card auth-form__result" role="status">
          <CheckCircle2 className="auth-form__result-icon auth-form__result-icon--ok" size={40} />
          <h2>Signed In Successfully!</h2>
          <p>You have been signed in successfully. Welcome back!</p>
          <Spinner size={20} />
        </div>
      ) : outcome === 'check-email' ? (
        <div className="account-card auth-form__result" role="status">
          <Mail className="auth-form__result-icon" size={40} />
          <h2>Check Your Email</h2>
          <p>
            We&apos;ve sent a confirmation email to <strong>{fields.email}</strong>. Please click
            the link in the email to verify your account and complete signup.
          </p>
          <p className="account-muted">
            After confirming your email, you can sign in and start using Quenvar!
          </p>
          <button
            type="button"
            className="button"
            onClick={() => {
              setSignUp(false);
              setOutcome('none');
            }}
          >
            Back to Sign In
          </button>
        </div>
      ) : (
        <form className="account-card" key={generation} onSubmit={(event) => void submit(event)}>
          <h2>{signUp ? 'Create your account' : 'Welcome back'}</h2>
          <p className="account-muted">
            {signUp
              ? 'Enter your details to create your Quenvar account'
              : 'Enter your email and password to sign in'}
          </p>
          {!isConfigured ? (
            <p className="account-alert" role="alert">
              {NOT_CONFIGURED}
            </p>
          ) : (
            error && (
              <p className="account-alert" role="alert">
                {error}
              </p>
            )
          )}
          <Fields
            fields={signUp ? SIGN_UP_FIELDS : SIGN_IN_FIELDS}
            values={fields}
            onChange={set}
          />
          <SubmitButton
            text={signUp ? 'Create account' : 'Sign in'}
            busyText={signUp ? 'Creating account...' : 'Signing in...'}
            busy={isLoading}
            disabled={!isConfigured}
          />
          <button type="button" className="link-button" onClick={() => setSignUp(!signUp)}>
            {signUp ? 'Already have an account? Sign in' : "Don't have an account? Sign up"}
          </button>
          <div className="account-divider">
            <span>Or continue as</span>
          </div>
          <button
            type="button"
            className="button button--block"
            disabled={isLoading}
            onClick={() => void announceDone()}
          >
            Guest User
          </button>
        </form>
      )}
      <p className="auth-form__terms">
        By signing in, you agree to our Terms of Service and Privacy Policy
      </p>
    </div>
  );
}
