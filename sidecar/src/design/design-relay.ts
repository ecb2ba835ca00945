import type { ServerResponse } from 'node:http';
import { fail, ok, type Result } from '../result.js';
import { openEventStream, writeComment, writeEvent } from '../http/sse.js';

/** The design choice that windows share: any subset of the three fields. */
export interface DesignUpdate {
  accent?: string;
  gradient?: string;
  theme?: string;
}

const DESIGN_FIELDS = ['accent', 'gradient', 'theme'] as const;
const MAX_FIELD_LENGTH = 64;

/**
 * Keeps only the known fields, each a short text, so that nothing else a
 * client posts is relayed to the other windows.
 */
export function parseDesignUpdate(body: unknown): Result<DesignUpdate> {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) {
    return fail('Body must be a JSON object with accent, gradient or theme');
  }
  const record = body as Record<string, unknown>;
  const update: DesignUpdate = {};
  for (const field of DESIGN_FIELDS) {
    const value = record[field];
    if (value === undefined || value === null) continue;
    if (typeof value !== 'string' || value.length === 0 || value.length > MAX_FIELD_LENGTH) {
      return fail(`"${field}" must be a non-empty text of at most ${MAX_FIELD_LENGTH} characters`);
    }
    update[field] = value;
  }
  if (Object.keys(update).length === 0) return fail('Body must contain accent, gradient or theme');
  return ok(update);
}

/** Fans each accepted design update out to every open event stream. */
export class DesignRelay {
  private readonly streams = new Set<ServerResponse>();
  private readonly heartbeat: NodeJS.Timeout;

  constructor(heartbeatMs = 15_000) {
    this.heartbeat = setInterval(() => {
      for (const res of this.streams) writeComment(res, 'keep-alive');
    }, heartbeatMs);
    this.heartbeat.unref();
  }

  subscribe(res: ServerResponse, headers: Record<string, string>): void {
    openEventStream(res, headers);
    writeComment(res, 'connected');
    this.streams.add(res);
    res.once('close', () => this.streams.delete(res));
  }

  publish(update: DesignUpdate): number {
    for (const res of this.streams) writeEvent(res, update);
    return this.streams.size;
  }

  get subscriberCount(): number {
    return this.streams.size;
  }

  close(): void {
    clearInterval(this.heartbeat);
    for (const res of this.streams) res.end();
    this.streams.clear();
  }
}
