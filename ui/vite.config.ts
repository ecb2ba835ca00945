import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The host embeds dist/ and serves it on its own scheme; during development it
// loads the pages from this server instead (QUENVAR_DEV=1).
export default defineConfig({
  plugins: [react()],
  base: '/',
  server: { host: '127.0.0.1', port: 1420, strictPort: true },
  build: { outDir: 'dist', emptyOutDir: true, target: 'es2022' },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./test/setup.ts'],
    include: ['core/**/*.test.{ts,tsx}', 'views/**/*.test.{ts,tsx}'],
  },
});
