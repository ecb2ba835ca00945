import {
  isAuthRoute,
  isLoginRoute,
  isProfileRoute,
  isSettingsRoute,
  screenFor,
  settingsSectionIn,
} from './routes';

describe('route tests', () => {
  it.each([
    ['/settings', '', 'settings'],
    ['/settings/profiles', '', 'settings'],
    ['/', '#/settings', 'settings'],
    ['/auth', '#/settings', 'settings'],
    ['/auth', '', 'auth'],
    ['/index.html', '#/auth?x=1', 'auth'],
    ['/profile', '', 'profile'],
    ['/', '#/login', 'login'],
    ['/', '', 'overlay'],
    ['/index.html', '', 'overlay'],
    ['/', '#settings', 'overlay'],
    ['/Settings', '', 'overlay'],
  ])('path %s with fragment "%s" shows %s', (pathname, hash, screen) => {
    expect(screenFor({ pathname, hash })).toBe(screen);
  });

  it('each test looks at the path prefix or the fragment prefix', () => {
    const at = (pathname: string, hash = '') => ({ pathname, hash });
    expect(isSettingsRoute(at('/settingsX'))).toBe(true);
    expect(isAuthRoute(at('/', '#/auth'))).toBe(true);
    expect(isProfileRoute(at('/x/profile'))).toBe(false);
    expect(isLoginRoute(at('/login'))).toBe(true);
    expect(isLoginRoute(at('/', '#login'))).toBe(false);
  });
});

describe('settingsSectionIn', () => {
  it.each([
    ['/settings/manage-data', '', 'manage-data'],
    ['/settings/quen-profiles/', '', 'quen-profiles'],
    ['/', '#/settings/profile', 'profile'],
    ['/', '#/settings/profile?x=1', 'profile'],
    ['/settings', '', null],
    ['/settings/', '', null],
    ['/settings/a/b', '', null],
    ['/profile/settings/design', '', null],
  ])('path %s with fragment "%s" names %s', (pathname, hash, section) => {
    expect(settingsSectionIn({ pathname, hash })).toBe(section);
  });
});
