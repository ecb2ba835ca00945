import { checkForUpdate, emit, invoke, listen, onFocusChanged, openUrl } from './host';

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
