// What the suites that drive the app's pages share: reading and clicking a
// page that re-renders under the driver, and the settings a user has after
// choosing OpenAI.
import assert from 'node:assert/strict';

import { By, Key } from 'selenium-webdriver';

import { OVERLAY_TITLE, waitFor, waitUntil, windowGeometry } from './harness.mjs';

/** Page helpers bound to one launched app (see launchApp). */
export function pageTools(app) {
  const { session } = app;
  const findAll = (css) => session.findElements(By.css(css));
  const find = (css) => session.findElement(By.css(css));
  // The text as in the document (WebDriver's visible text leaves out lines cut with an ellipsis).
  const textOf = (element) => element.getAttribute('textContent');
  /** Runs a script in the current page; answers its value, fails the test on its error. */
  const page = async (body, ...args) => {
    const result = await app.evaluate(body, ...args);
    assert.ok(result.ok, result.error);
    return result.value;
  };
  /** The first element matching `css`, once there is one. */
  const one = (css, what = css) =>
    waitUntil(async () => (await findAll(css))[0], { what, timeout: 15000 });
  // Panels fade in and re-render: a click that lands too early is tried again.
  const click = (element) =>
    waitFor(
      () =>
        element.click().then(
          () => true,
          (error) => {
            if (['ElementNotInteractableError', 'StaleElementReferenceError'].includes(error.name))
              return false;
            throw error;
          },
        ),
      { what: 'a clickable control', timeout: 5000 },
    );
  /** The first element matching `css` whose trimmed text is `text`. */
  const withText = (css, text) =>
    waitUntil(
      async () => {
        for (const element of await findAll(css))
          if ((await textOf(element)).trim() === text) return element;
        return false;
      },
      { what: `"${text}"`, timeout: 15000 },
    );
  /**
   * Opens the drop-down `combobox` (css) and picks its option `name`. A click
   * that lands while the panel still fades in or grows opens nothing and is
   * tried again; the list re-renders as it opens, so the option is found and
   * clicked in one try.
   */
  const chooseOption = async (combobox, name) => {
    for (let attempt = 0; ; attempt++) {
      await click(await one(combobox));
      try {
        return await waitUntil(
          async () => {
            for (const item of await findAll('[role="option"]'))
              if ((await textOf(item)) === name) return item.click().then(() => true);
            return false;
          },
          { what: `the option "${name}"`, timeout: 3000 },
        );
      } catch (error) {
        if (attempt === 2) throw error;
      }
    }
  };
  // A panel once it has faded in (WebDriver reads no text from an invisible one).
  const panel = (name) =>
    waitUntil(
      async () => {
        const [found] = await findAll(`[role="dialog"][aria-label="${name}"]`);
        return found && (await found.getText()) !== '' && found;
      },
      { what: `the "${name}" panel` },
    );
  const panelGone = (name) =>
    waitUntil(async () => (await findAll(`[role="dialog"][aria-label="${name}"]`)).length === 0, {
      what: `"${name}" to close`,
    });
  /**
   * Waits for the question box to say the assistant cannot start, asks, and
   * answers the text of the error shown.
   */
  const askWhyItCannotStart = async () => {
    const box = await waitUntil(
      async () =>
        (
          await findAll(
            'textarea[placeholder="The assistant cannot start. Ask anything to see why."]',
          )
        )[0],
      { what: 'the question box to say the assistant cannot start' },
    );
    await box.sendKeys('Are you there?', Key.ENTER);
    const alert = await waitUntil(async () => (await findAll('[role="alert"]'))[0], {
      what: 'the error box',
    });
    return textOf(alert);
  };
  return {
    findAll,
    find,
    textOf,
    page,
    one,
    click,
    withText,
    chooseOption,
    panel,
    panelGone,
    askWhyItCannotStart,
  };
}

/** Waits for the overlay window to be `height` pixels high. */
export const overlayHeightSettles = (height) =>
  waitUntil(async () => (await windowGeometry(OVERLAY_TITLE)).height === height, {
    what: `the overlay at ${height} px high`,
  });

/** Settings that send questions to OpenAI with a test key, as a user would have them. */
export const OPENAI_TEST_SETTINGS = JSON.stringify({
  selectedProvider: 'openai',
  apiKey: 'sk-e2e',
  selectedModel: 'gpt-4o-mini',
  isApiKeySubmitted: true,
});
