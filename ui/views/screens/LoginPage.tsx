import { useState, type FormEvent } from 'react';

import { useAuth } from '../account/AuthProvider';
import { PasswordField, TextField } from '../account/fields';
import { Spinner } from '../ui/Spinner';

const toProfile = () => window.location.assign('/profile');

function ErrorAlert() {
  const { error } = useAuth();
  return error ? (
    <p className="account-alert" role="alert">
      {error}
    </p>
  ) : null;
}

function SignInTab() {
  const { login, isLoading } = useAuth();
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    try {
      await login(email, password);
      toProfile();
    } catch (error) {
      console.error('Login failed:', error);
    }
  };
  return (
    <form className="account-form" onSubmit={(event) => void submit(event)}>
      <ErrorAlert />
      <TextField
        id="login-email"
        label="Email"
        type="email"
        placeholder="Enter your email"
        value={email}
        onChange={setEmail}
        required
      />
      <PasswordField
        id="login-password"
        label="Password"
        placeholder="Enter your password"
        value={password}
        onChange={setPassword}
      />
      <button type="submit" className="solid-button account-submit" disabled={isLoading}>
        {isLoading ? (
          <>
            <Spinner size={14} /> Signing In...
          </>
        ) : (
          'Sign In'
        )}
      </button>
    </form>
  );
}

function SignUpTab() {
  const { register, isLoading } = useAuth();
  const [fields, setFields] = useState({
    firstName: '',
    lastName: '',
    username: '',
    email: '',
    password: '',
  });
  const set = (key: keyof typeof fields) => (value: string) =>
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
        <TextField
          id="signup-first"
          label="First Name"
          placeholder="First name"
          value={fields.firstName}
          onChange={set('firstName')}
        />
        <TextField
          id="signup-last"
          label="Last Name"
          placeholder="Last name"
          value={fields.lastName}
          onChange={set('lastName')}
        />
      </div>
      <TextField
        id="signup-username"
        label="Username"
        placeholder="Choose a username"
        value={fields.username}
        onChange={set('username')}
        required
      />
      <TextField
        id="signup-email"
        label="Email"
        type="email"
        placeholder="Enter your email"
        value={fields.email}
        onChange={set('email')}
        required
      />
      <PasswordField
        id="signup-password"
        label="Password"
        placeholder="Create a password"
        value={fields.password}
        onChange={set('password')}
      />
      <button type="submit" className="solid-button account-submit" disabled={isLoading}>
        {isLoading ? (
          <>
            <Spinner size={14} /> Creating Account...
          </>
        ) : (
          'Create Account'
        )}
      </button>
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
