import { Eye, EyeOff } from 'lucide-react';
import { useState } from 'react';

/** One input of an account form; the forms list theirs in a table of these. */
export interface FieldSpec<K extends string> {
  key: K;
  id: string;
  label: string;
  /** An input's type; `password` gets the show/hide button, `multiline` a text area. */
  type?: 'text' | 'email' | 'tel' | 'url' | 'password' | 'multiline';
  placeholder?: string;
  required?: boolean;
  /** A text area's limit, counted under it as the user types. */
  maxLength?: number;
  hint?: string;
}

interface FieldsProps<K extends string> {
  fields: readonly FieldSpec<K>[];
  values: Record<K, string>;
  onChange: (key: K, value: string) => void;
}

/** The fields of the table, in its order, each with its label. */
export function Fields<K extends string>({ fields, values, onChange }: FieldsProps<K>) {
  return fields.map((field) => (
    <Field
      key={field.key}
      field={field}
      value={values[field.key]}
      onChange={(value) => onChange(field.key, value)}
    />
  ));
}

interface FieldProps<K extends string> {
  field: FieldSpec<K>;
  value: string;
  onChange: (value: string) => void;
}

function Field<K extends string>({ field, value, onChange }: FieldProps<K>) {
  const { id, type = 'text', placeholder, required, maxLength, hint } = field;
  const shared = { id, placeholder, value, required };
  return (
    <div className="account-field">
      <label htmlFor={id}>{field.label}</label>
      {type === 'password' ? (
        <PasswordInput {...shared} onChange={onChange} />
      ) : type === 'multiline' ? (
        <textarea
          {...shared}
          maxLength={maxLength}
          onChange={(event) => onChange(event.target.value)}
        />
      ) : (
        <input {...shared} type={type} onChange={(event) => onChange(event.target.value)} />
      )}
      {maxLength !== undefined && (
        <span className="account-field__hint">
          {value.length}/{maxLength} characters
        </span>
      )}
      {hint && <span className="account-field__hint">{hint}</span>}
    </div>
  );
}

interface PasswordInputProps {
  id: string;
  placeholder?: string;
  value: string;
  onChange: (value: string) => void;
}

/** A required password input with an eye button that shows or hides what is typed. */
function PasswordInput({ id, placeholder, value, onChange }: PasswordInputProps) {
  const [visible, setVisible] = useState(false);
  return (
    <span className="account-field__with-button">
      <input
        id={id}
        type={visible ? 'text' : 'password'}
        placeholder={placeholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        autoComplete="current-password"
        required
      />
      <button
        type="button"
        className="icon-button account-field__eye"
        aria-label={visible ? 'Hide password' : 'Show password'}
        onClick={() => setVisible(!visible)}
      >
        {visible ? <EyeOff size={15} aria-hidden /> : <Eye size={15} aria-hidden />}
      </button>
    </span>
  );
}
