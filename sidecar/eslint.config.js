import js from '@eslint/js';
import globals from 'globals';
import tseslint from 'typescript-eslint';

// Top-level files put the features together; nothing below src/ may reach back up to them.
const assembly = {
  regex: String.raw`^(\.\./)+(app|server|sidecar-tools)\.js$`,
  message: 'only the top level of src/ assembles the app',
};

export default tseslint.config(
  { ignores: ['dist', 'node_modules', '.test-build', 'bench/results'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    languageOptions: { globals: { ...globals.node } },
    rules: {
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_' }],
      // Prettier moves the body of a long one-line `if` to the next line; braces keep a
      // second statement added there from silently running unconditionally.
      curly: ['error', 'multi-line'],
    },
  },
  {
    // Tests read back JSON from the fakes and the sidecar and let the assertions check its shape;
    // declaring a type for every reply would only restate those assertions.
    files: ['test/**/*.ts'],
    rules: { '@typescript-eslint/no-explicit-any': 'off' },
  },
  {
    files: ['src/*/**/*.ts'],
    rules: { 'no-restricted-imports': ['error', { patterns: [assembly] }] },
  },
  {
    // http/ and tools/ are the layers features build on, so they must not know any feature.
    files: ['src/http/**/*.ts', 'src/tools/**/*.ts'],
    rules: {
      'no-restricted-imports': [
        'error',
        {
          patterns: [
            assembly,
            {
              regex: String.raw`^(\.\./)+(chat|design|google|mcp|providers)(/|$)`,
              message: 'http/ and tools/ are generic layers and must not import a feature folder',
            },
          ],
        },
      ],
    },
  },
);
