import { useState, type FormEvent } from 'react';

import { useAuth } from '../account/AuthProvider';
import { Fields, type FieldSpec } from '../account/fields';
import { SubmitButton } from '../account/FormButtons';

const toProfile = () => window.location.assign('/profile');

function ErrorAlert() {
  const { error } = useAuth();
  return error ? (
    <p className="account-alert" role="alert">
      {error}
    </p>
  ) : null;
}

const SIGN_IN_FIELDS: FieldSpec<'email' | 'password'>[] = [
  {
    key: 'email',
    id: 'login-email',
    label: 'Email',
    type: 'email',
    placeholder: 'Enter your email',
    required: true,
  },
  {
    key: 'password',
    id: 'login-password',
    label: 'Password',
    type: 'password',
    placeholder: 'Enter your password',
  },
];

function SignInTab() {
  const { login, isLoading } = useAuth();
  const [fields, setFields] = useState({ email: '', password: '' });
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    try {
      await login(fields.email, fields.password);
      toProfile();
    } catch (error) {
      console.error('Login failed:', error);
    }
  };
  return (
    <form className="account-form" onSubmit={(event) => void submit(event)}>
      <ErrorAlert />
      <Fields
        fields={SIGN_IN_FIELDS}
        values={fields}
        onChange={(key, value) => setFields((current) => ({ ...current, [key]: value }))}
      />
      <SubmitButton text="Sign In" busyText="Signing In..." busy={isLoading} />
    </form>
  );
}

const EMPTY_SIGN_UP = { firstName: '', lastName: '', username: '', email: '', password: '' };
type SignUpKey = keyof typeof EMPTY_SIGN_UP;

const NAME_FIELDS: FieldSpec<SignUpKey>[] = [
  { key: 'firstName', id: 'signup-first', label: 'First Name', placeholder: 'First name' },
  { key: 'lastName', id: 'signup-last', label: 'Last Name', placeholder: 'Last name' },
];

const SIGN_UP_FIELDS: FieldSpec<SignUpKey>[] = [
  {
    key: 'username',
    id: 'signup-username',
    label: 'Username',
    placeholder: 'Choose a username',
    required: true,
  },
  {
    key: 'email',
    id: 'signup-email',
    label: 'Email',
    type: 'email',
    placeholder: 'Enter your email',
    required: true,
  },
  {
    key: 'password',
    id: 'signup-password',
    label: 'Password',
    type: 'password',
    placeholder: 'Create a password',
  },
];

function SignUpTab() {
  const { register, isLoading } = useAuth();
  const [fields, setFields] = useState(EMPTY_SIGN_UP);
  const set = (key: SignUpKey, value: string) =>
    setFields((current) => ({ ...current, [key]: value }));
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    try {
      await register(fields.email, fields.password, {
        full_name: `${fields.firstName} ${fields.lastName}`.trim(),
      });
      toProfile();
    } catch (error) {
      console.error('Registration failed:', error);
    }
  };
  return (
    <form className="account-form" onSubmit={(event) => void submit(event)}>
      <ErrorAlert />
      <div className="account-form__pair">
        <Fields fields={NAME_FIELDS} values={fields} onChange={set} />
      </div>
      <Fields fields={SIGN_UP_FIELDS} values={fields} onChange={set} />
      <SubmitButton text="Create Account" busyText="Creating Account..." busy={isLoading} />
    </form>
  );
}

type Tab = 'sign-in' | 'sign-up';
const TABS: { key: Tab; label: string }[] = [
  { key: 'sign-in', label: 'Sign In' },
  { key: 'sign-up', label: 'Sign Up' },
];

/** The stand-alone sign-in page, with a tab to sign up. */
export function LoginPage() {
  const [tab, setTab] = useState<Tab>('sign-in');
  return (
    <main className="account-screen">
      <div className="account-card login-card">
        <h1 className="gradient-text">Quenvar</h1>
        <p className="account-muted">Sign in to your account or create a new one</p>
        <div className="account-tabs__list" role="tablist" aria-label="Account">
          {TABS.map(({ key, label }) => (
            <button
              key={key}
              type="button"
              role="tab"
              id={`login-tab-${key}`}
              aria-selected={tab === key}
              aria-controls={`login-panel-${key}`}
              onClick={() => setTab(key)}
            >
              {label}
            </button>
          ))}
        </div>
        <div role="tabpanel" id={`login-panel-${tab}`} aria-labelledby={`login-tab-${tab}`}>
          {tab === 'sign-in' ? <SignInTab /> : <SignUpTab />}
        </div>
      </div>
    </main>
  );
}
