import { useCallback, useEffect, useState } from 'react';

import { listMeetingCalls } from '../../core/commands';
import { isInsideHost } from '../../core/host';
import {
  neverSuggest,
  neverSuggested,
  stillInCall,
  suggestedCall,
  type MeetingCall,
} from '../../core/meeting/callSuggestion';
import { everyWhileVisible } from '../../core/whileVisible';

/**
 * How often the host is asked which applications are in a call (it only reads
 * what it follows). The suggestion is only seen, so it is not asked while the
 * overlay is hidden, and asked at once when it shows.
 */
const POLL_MS = 2000;

export type ListCalls = () => Promise<readonly MeetingCall[]>;

const hostCalls: ListCalls = async () => {
  if (!isInsideHost()) return [];
  return (await listMeetingCalls()).calls;
};

/**
 * The call to suggest listening to, if any, and the user's three answers.
 * Listening is the caller's (`listen`); answering puts the suggestion away
 * for that call, or for good.
 */
export function useCallSuggestion(
  listening: boolean,
  listen: () => void,
  listCalls: ListCalls = hostCalls,
) {
  const [calls, setCalls] = useState<readonly MeetingCall[]>([]);
  const [notNow, setNotNow] = useState<ReadonlySet<string>>(new Set());
  const [never, setNever] = useState<readonly string[]>(neverSuggested);

  useEffect(() => {
    let gone = false;
    const poll = async () => {
      try {
        const now = await listCalls();
        if (gone) return;
        setCalls(now);
        setNotNow((put) => (put.size === 0 ? put : stillInCall(put, now)));
        // Taken back in the quick settings meanwhile.
        const stored = neverSuggested();
        setNever((known) => (known.join('\n') === stored.join('\n') ? known : stored));
      } catch (error) {
        console.warn('[meeting] Cannot tell whether a call is on:', error);
      }
    };
    const stop = everyWhileVisible(() => void poll(), POLL_MS);
    return () => {
      gone = true;
      stop();
    };
  }, [listCalls]);

  const application = suggestedCall(calls, { listening, notNow, never });
  const putAway = useCallback((name: string) => setNotNow((put) => new Set([...put, name])), []);
  return {
    application,
    // Listened to, the call is not suggested again when listening stops.
    listen: useCallback(() => {
      if (application) putAway(application);
      listen();
    }, [application, listen, putAway]),
    notNow: useCallback(() => {
      if (application) putAway(application);
    }, [application, putAway]),
    never: useCallback(() => {
      if (application) setNever(neverSuggest(application));
    }, [application]),
  };
}
