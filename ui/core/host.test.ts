// @vitest-environment jsdom
import { checkForUpdate, openUrl } from './commands';
import { emit, invoke, listen, onFocusChanged } from './host';

afterEach(() => {
  delete window.__QUENVAR_BRIDGE__;
  vi.restoreAllMocks();
});

describe('without the host bridge', () => {
  it('warns with the command or event name and yields nothing', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await expect(invoke('get_app_version')).resolves.toBeUndefined();
    await expect(checkForUpdate()).resolves.toBeUndefined();
    const unlisten = await listen('auth-success', () => {});
    unlisten();
    await emit('auth-success');
    (await onFocusChanged(() => {}))();
    expect(warn.mock.calls.map((call) => call[0])).toEqual([
      '[ui] No host bridge: command "get_app_version" was not run',
      '[ui] No host bridge: command "updater.check" was not run',
      '[ui] No host bridge: listen "auth-success" was not run',
      '[ui] No host bridge: emit "auth-success" was not run',
      '[ui] No host bridge: focus listener was not run',
    ]);
  });
});

describe('with the host bridge', () => {
  it('passes commands through and rejects with the error text', async () => {
    const calls: unknown[] = [];
    window.__QUENVAR_BRIDGE__ = {
      invoke: async (command, args) => {
        calls.push([command, args]);
        if (command === 'bad') throw 'Failed to resize window: no';
        return 'ok';
      },
      listen: async () => async () => {},
      emit: async () => undefined,
      emitTo: async () => undefined,
      onFocusChanged: () => () => {},
    };
    await expect(invoke('greet', { name: 'x' })).resolves.toBe('ok');
    await openUrl('https://example.com');
    await expect(invoke('bad')).rejects.toBe('Failed to resize window: no');
    expect(calls).toEqual([
      ['greet', { name: 'x' }],
      ['opener.open_url', { url: 'https://example.com' }],
      ['bad', undefined],
    ]);
  });
});

describe('arguments that cannot be sent', () => {
  const cycle: Record<string, unknown> = { name: 'loop' };
  cycle.self = { back: cycle };
  let deep: unknown = 'bottom';
  for (let level = 0; level < 100_000; level++) deep = [deep];

  // A bridge that never answers, as a webview does with arguments it cannot take.
  function silentBridge() {
    const send = vi.fn(() => new Promise<unknown>(() => {}));
    window.__QUENVAR_BRIDGE__ = {
      invoke: send,
      listen: async () => async () => {},
      emit: async () => undefined,
      emitTo: async () => undefined,
      onFocusChanged: () => () => {},
    };
    return send;
  }

  it.each([
    ['a function', { callback: () => {} }, '"callback" holds a function'],
    ['a Symbol', { nested: { id: Symbol('x') } }, '"nested" holds a Symbol'],
    ['a BigInt', { list: [1, 2n] }, '"list" holds a BigInt'],
    ['a cycle', { data: cycle }, '"data" holds a cycle'],
    ['100,000 levels of nesting', { deep }, '"deep" is nested more than 256 levels deep'],
  ])('rejects %s at once, without calling the host', async (_name, args, reason) => {
    const send = silentBridge();
    await expect(invoke('emit_thing', args)).rejects.toThrow(
      `Arguments of emit_thing cannot be sent: ${reason}`,
    );
    expect(send).not.toHaveBeenCalled();
  });

  it('lets bytes, shared objects, dates and undefined values through', async () => {
    const send = silentBridge();
    send.mockResolvedValue('ok');
    const shared = { a: 1 };
    const bytes = new Uint8Array(3_000_000);
    const args = {
      fileData: bytes,
      buffer: new ArrayBuffer(4),
      pair: [shared, shared],
      when: new Date(0),
      missing: undefined,
    };
    await expect(invoke('upload_file', args)).resolves.toBe('ok');
    expect(send.mock.calls[0]).toEqual(['upload_file', expect.any(Object)]);
    expect((send.mock.calls[0] as unknown[])[1]).toBe(args);
  });
});
