import js from '@eslint/js';
import { createNodeResolver, importX } from 'eslint-plugin-import-x';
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
    // A cycle of imports leaves one module's exports undefined while the other
    // is evaluated, and ties folders together that should depend one way.
    files: ['**/*.{ts,tsx}'],
    plugins: { 'import-x': importX },
    settings: {
      'import-x/extensions': ['.ts', '.tsx', '.js', '.mjs'],
      'import-x/parsers': { '@typescript-eslint/parser': ['.ts', '.tsx'] },
      'import-x/resolver-next': [
        createNodeResolver({ extensions: ['.ts', '.tsx', '.js', '.mjs', '.json'] }),
      ],
    },
    rules: { 'import-x/no-cycle': 'error' },
  },
  {
    // The settings window builds on the account views (its profile section,
    // the bridge to the signed-in account); they know nothing of it.
    files: ['views/account/**/*.{ts,tsx}'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            {
              regex: '^\\.\\./settings(/|$)',
              message: 'views/settings imports views/account, never the reverse',
            },
          ],
        },
      ],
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
