import js from '@eslint/js';
import reactHooks from 'eslint-plugin-react-hooks';
import globals from 'globals';
import tseslint from 'typescript-eslint';

export default tseslint.config(
  { ignores: ['dist', 'node_modules'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['**/*.{ts,tsx}'],
    languageOptions: { globals: { ...globals.browser } },
    plugins: { 'react-hooks': reactHooks },
    rules: {
      ...reactHooks.configs.recommended.rules,
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
    },
  },
  {
    // The stores, the bridge and the chat engine stay free of React: views
    // import core, never the reverse.
    files: ['core/**/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              // react, react-dom, react-markdown, lucide-react, @radix-ui/react-*,
              // @testing-library/react and the like.
              regex: '(^|[/@-])react($|[/-])',
              message: 'core holds no React: put components and hooks in views',
            },
            {
              regex: '(^|/)views(/|$)',
              message: 'core must not import views',
            },
          ],
        },
      ],
      // JSX pulls in React's runtime without an import statement.
      'no-restricted-syntax': [
        'error',
        { selector: 'JSXElement, JSXFragment', message: 'core holds no React: no JSX' },
      ],
    },
  },
);
