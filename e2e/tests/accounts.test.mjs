import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { Key } from 'selenium-webdriver';

import { startFakeAccountsBackend } from '../fakeAccountsBackend.mjs';
import {
  AUTH_TITLE,
  SETTINGS_TITLE,
  cleanUp,
  closeWindow,
  launchApp,
  waitFor,
  waitUntil,
  windowExists,
} from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

// Accounts end to end against a loopback fake of the hosted backend: the
// sign-in window opened from the overlay's quick settings, sign-up, a wrong
// password, sign-in, the session reaching the overlay and the settings
// window, the profile edited there, and sign-out reaching every window.

const EMAIL = 'ada@example.com';
const PASSWORD = 'correct horse battery';
const PHONE = '+44 20 7946 0000';

describe('accounts', { timeout: 180_000 }, () => {
  let backend;
  let app;
  let session;
  let overlay;
  let findAll, textOf, page, click, one, withText;
  const button = (text) => withText('button', text);
  const quickSettings = '[role="dialog"][aria-label="AI Configuration"]';
  const footer = () => one(`${quickSettings} .settings-footer__account`);

  const openQuickSettings = async () => {
    if ((await findAll(quickSettings)).length === 0)
      await click(await one('[aria-label="Open Settings"]'));
    await waitUntil(async () => (await (await one(quickSettings)).getText()) !== '', {
      what: 'the quick settings panel',
    });
  };
  const footerReads = (text) =>
    waitUntil(async () => (await textOf(await footer())).includes(text), {
      what: `the footer to read "${text}"`,
    });

  /** Switches to the window other than the overlay whose page is at `path`. */
  const switchToPage = (path) =>
    waitFor(
      async () => {
        for (const handle of await session.getAllWindowHandles()) {
          if (handle === overlay) continue;
          await session.switchTo().window(handle);
          if (new URL(await session.getCurrentUrl()).pathname === path) return handle;
        }
        return false;
      },
      { what: `the window at ${path}` },
    );
  const openSignInFromFooter = async (label) => {
    await session.switchTo().window(overlay);
    await openQuickSettings();
    await click(await button(label));
    await waitFor(() => windowExists(AUTH_TITLE), { what: 'the sign-in window' });
    await switchToPage('/auth');
    await one('form.account-card', 'the sign-in form');
  };
  /** Replaces what the field holds by typing (the driver's own clear goes unseen by the page). */
  const type = async (css, text) => {
    const input = await one(css);
    await session.executeScript('arguments[0].select()', input);
    await input.sendKeys(Key.BACK_SPACE, text);
  };
  const signInWindowCloses = () =>
    waitFor(async () => !(await windowExists(AUTH_TITLE)), {
      what: 'the sign-in window to close',
    });

  before(async () => {
    backend = await startFakeAccountsBackend();
    app = await launchApp({
      env: { QUENVAR_ACCOUNTS_URL: backend.url, QUENVAR_ACCOUNTS_KEY: backend.key },
    });
    session = app.session;
    overlay = await session.getWindowHandle();
    ({ findAll, textOf, page, click, one, withText } = pageTools(app));
  });
  after(() => cleanUp(app?.quit, backend?.close));

  test('"Guest User" closes the sign-in window without asking the backend', async () => {
    await openSignInFromFooter('Sign In');
    await withText('h2', 'Welcome back');
    const asked = backend.requests.length;
    await click(await button('Guest User'));
    await signInWindowCloses();
    await session.switchTo().window(overlay);
    assert.equal(backend.requests.length, asked);
    await footerReads('Welcome, Guest');
  });

  test('sign up shows "Check Your Email"; a wrong password shows the message; sign-in closes the window and reaches the overlay', async () => {
    await openSignInFromFooter('Sign Up');
    await click(await button("Don't have an account? Sign up"));
    await withText('h2', 'Create your account');
    await type('#auth-email', EMAIL);
    await type('#auth-password', PASSWORD);
    await type('#auth-full-name', 'Ada Lovelace');
    await type('#auth-phone', PHONE);
    await click(await button('Create account'));
    await withText('h2', 'Check Your Email');
    const profile = [...backend.profiles.values()].find((row) => row.email === EMAIL);
    assert.equal(profile.full_name, 'Ada Lovelace');
    assert.equal(profile.phone, PHONE);
    // The persona the user chose on another machine.
    profile.current_persona_id = 'analyst';

    await click(await button('Back to Sign In'));
    await withText('h2', 'Welcome back');
    await type('#auth-email', EMAIL);
    await type('#auth-password', 'not the password');
    const submit = await button('Sign in');
    await click(submit);
    const alert = await one('[role="alert"]', 'the error alert');
    await waitUntil(async () => (await textOf(alert)) === 'Invalid login credentials', {
      what: "the backend's message",
    });
    await waitUntil(async () => (await submit.getAttribute('disabled')) === null, {
      what: 'the button enabled again',
    });

    await type('#auth-password', PASSWORD);
    await click(submit);
    await withText('h2', 'Signed In Successfully!');
    const succeededAt = Date.now();
    await signInWindowCloses();
    const closedAfter = Date.now() - succeededAt;
    assert.ok(closedAfter >= 1200, `closed after ${closedAfter} ms`);

    // The overlay hears of it from the sign-in window: no reload.
    await session.switchTo().window(overlay);
    await page('window.notReloaded = true');
    await openQuickSettings();
    await footerReads('Welcome, Ada Lovelace');
    assert.ok(await button('Sign Out'));
    assert.equal(await page('return window.notReloaded'), true);
    const settings = JSON.parse(await page(`return localStorage.getItem('settings')`));
    assert.equal(settings.currentPersonaId, 'analyst');

    // Copied once per sign-in: a persona chosen here afterwards survives the
    // client announcing the same session again (the window shown again) and
    // the page starting anew.
    await page(
      `localStorage.setItem('settings', JSON.stringify({ ...arguments[0], currentPersonaId: 'friend' }))`,
      settings,
    );
    await page(`document.dispatchEvent(new Event('visibilitychange'))`);
    await session.navigate().refresh();
    await one('textarea[placeholder="Ask me anything..."]', 'the bar');
    await openQuickSettings();
    await footerReads('Welcome, Ada Lovelace');
    const kept = JSON.parse(await page(`return localStorage.getItem('settings')`));
    assert.equal(kept.currentPersonaId, 'friend');
  });

  test('the settings window edits the profile; an emptied phone keeps the stored one', async () => {
    await session.switchTo().window(overlay);
    assert.equal((await app.invoke('open_settings_window')).ok, true);
    await switchToPage('/settings');
    const section = await one('section[aria-label="Profile"]');
    await waitUntil(async () => (await textOf(section)).includes(EMAIL), {
      what: 'the signed-in profile',
    });
    await click(await button('Edit Profile'));
    await type('#profile-full-name', 'Ada King');
    await type('#profile-phone', '');
    await click(await button('Save Changes'));
    await withText('.saved-note', 'Saved to profile!');
    const profile = [...backend.profiles.values()].find((row) => row.email === EMAIL);
    assert.equal(profile.full_name, 'Ada King');
    assert.equal(profile.phone, PHONE);
    await waitUntil(async () => (await textOf(section)).includes(PHONE), {
      what: 'the stored phone shown',
    });
  });

  test('"Sign Out" in the overlay signs out every window', async () => {
    const settingsWindow = await session.getWindowHandle();
    await session.switchTo().window(overlay);
    await openQuickSettings();
    await click(await button('Sign Out'));
    await footerReads('Welcome, Guest');
    assert.ok(await button('Sign Up'));

    await session.switchTo().window(settingsWindow);
    await withText('section[aria-label="Profile"] p', 'Please sign in to view your profile.');
    await session.switchTo().window(overlay);
    await closeWindow(SETTINGS_TITLE);
    assert.ok(backend.requests.some(({ path }) => path === '/auth/v1/logout'));
  });
});
