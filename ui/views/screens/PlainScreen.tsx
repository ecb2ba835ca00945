import type { ReactNode } from 'react';

/** A window's page before its screen exists: its title and a plain note. */
export function PlainScreen({ title, children }: { title: string; children?: ReactNode }) {
  return (
    <main className="plain-screen">
      <h1>{title}</h1>
      {children}
    </main>
  );
}
