import type { AppSettings } from './types';

// Whether this page is waiting for a model listing. Only the page that asked
// knows: a flag kept in the stored record outlived the page, and a restart in
// the middle of a listing left the model field locked for good.

let awaited: { provider: string; key: string } | null = null;

/** Marks the listing for this provider and key as awaited; call the answer when it has ended. */
export function awaitListing(provider: string, key: string): () => void {
  const listing = { provider, key };
  awaited = listing;
  return () => {
    // A later listing for the same choice may have taken over meanwhile.
    if (awaited === listing) awaited = null;
  };
}

/** True while this page waits for the models of the record's provider and key. */
export const isAwaitingListing = ({
  selectedProvider,
  apiKey,
}: Pick<AppSettings, 'selectedProvider' | 'apiKey'>): boolean =>
  awaited !== null && awaited.provider === selectedProvider && awaited.key === apiKey;
