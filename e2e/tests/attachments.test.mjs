import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { Key } from 'selenium-webdriver';

import {
  cleanUp,
  OVERLAY_TITLE,
  launchApp,
  startTextProvider,
  waitUntil,
  windowGeometry,
} from '../harness.mjs';
import { OPENAI_TEST_SETTINGS, pageTools } from '../overlayPage.mjs';

// Follow-ups, attached images and screen captures reaching the model: the
// real app and the real sidecar, with an OpenAI-compatible provider faked on
// loopback that records what it is sent.

// A 2 x 2 PNG, red.
const RED_PNG =
  'iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEElEQVR4nGP4z8AARAwQCgAf7gP9i18U1AAAAABJRU5ErkJggg==';
// What xcompmgr paints where no window is: the root's own pixmap is taken
// only from _XROOTPMAP_ID/_XSETROOT_ID, which no tool of the test display
// sets, so the root it composites is its fixed grey (0x8080 per channel).
const ROOT_GREY = [128, 128, 128];

/** The images (data addresses) of the last user message of a provider request's body. */
function imagesOf(request) {
  const question = [...request.messages].reverse().find((m) => m.role === 'user');
  return [
    ...JSON.stringify(question).matchAll(/data:(image\/[a-z]+);base64,([A-Za-z0-9+/=]+)/g),
  ].map(([, type, base64]) => ({ type, base64 }));
}

describe('attachments, follow-ups and screen capture', { timeout: 180_000 }, () => {
  let provider;
  let app;
  let page;
  let find;
  let findAll;
  const questionBox = () => find('textarea[placeholder="Ask me anything..."]');
  const ask = async (question) => {
    const asked = provider.requests.length;
    await (await questionBox()).sendKeys(question, Key.ENTER);
    await waitUntil(async () => provider.requests.length === asked + 1, {
      what: `"${question}" to reach the provider`,
      timeout: 20000,
    });
    await waitUntil(
      async () =>
        (await findAll('.generating')).length === 0 && (await (await questionBox()).isEnabled()),
      { what: 'the answer to end', timeout: 20000 },
    );
    return provider.requests.at(-1).body;
  };
  const attachedCount = async () => {
    const [badge] = await findAll('.attach__badge');
    return badge ? Number(await badge.getText()) : 0;
  };

  before(async () => {
    provider = await startTextProvider();
    app = await launchApp({ env: { OPENAI_BASE_URL: provider.url } });
    await app.sidecarReady();
    ({ page, find, findAll } = pageTools(app));
    await waitUntil(async () => (await findAll('textarea')).length === 1, { what: 'the bar' });
    await page(`localStorage.setItem('settings', arguments[0])`, OPENAI_TEST_SETTINGS);
  });

  after(() => cleanUp(app?.quit, provider?.close));

  test('a follow-up question carries the turn before it', async () => {
    const first = await ask('Name a river in Paris');
    assert.deepEqual(
      first.messages.filter((m) => m.role !== 'system').map((m) => m.role),
      ['user'],
    );
    const second = await ask('How long is it?');
    const turns = second.messages
      .filter((m) => m.role !== 'system')
      .map((m) => [m.role, typeof m.content === 'string' ? m.content : JSON.stringify(m.content)]);
    assert.equal(turns.length, 3);
    assert.deepEqual(turns[1], ['assistant', 'You asked: Name a river in Paris']);
    assert.match(turns[0][1], /Name a river in Paris/);
    assert.match(turns[2][1], /How long is it\?/);
  });

  test('an attached image reaches the provider with the question', async () => {
    await page(
      `const [base64] = arguments;
       const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
       const input = document.querySelector('[data-testid="attach-input"]');
       const files = new DataTransfer();
       files.items.add(new File([bytes], 'red.png', { type: 'image/png' }));
       input.files = files.files;
       input.dispatchEvent(new Event('change', { bubbles: true }));`,
      RED_PNG,
    );
    await waitUntil(async () => (await attachedCount()) === 1, {
      what: 'the attached image',
    });
    const request = await ask('What colour is this?');
    assert.deepEqual(imagesOf(request), [{ type: 'image/png', base64: RED_PNG }]);
    assert.equal(await attachedCount(), 0);
  });

  test('"Capture screen" sends a PNG of the screen with the overlay hidden from it', async () => {
    const before = await windowGeometry(OVERLAY_TITLE);
    const button = await find('button[aria-label="Capture screen"]');
    assert.equal(await button.getAttribute('title'), 'Capture screen');
    await button.click();
    await waitUntil(async () => (await attachedCount()) === 1, {
      what: 'the capture to be attached',
      timeout: 20000,
    });
    // The overlay is back where it was.
    assert.deepEqual(await windowGeometry(OVERLAY_TITLE), before);

    const request = await ask('What is on my screen?');
    const [image] = imagesOf(request);
    assert.equal(image?.type, 'image/png');
    // Decoded by the page; sampled across where the overlay's bar was (its
    // panels may leave parts of the window transparent), in the capture's
    // scale (2880 x 1800 fits into 2048 x 1280).
    const bar = await (await find('.bar')).getRect();
    const scale = 2048 / 2880;
    const points = [0.15, 0.5, 0.85].map((fraction) => [
      Math.round((before.x + bar.x + bar.width * fraction) * scale),
      Math.round((before.y + bar.y + bar.height / 2) * scale),
    ]);
    const decoded = await page(
      `const [base64, points] = arguments;
       const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
       const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
       const canvas = document.createElement('canvas');
       canvas.width = bitmap.width;
       canvas.height = bitmap.height;
       const context = canvas.getContext('2d');
       context.drawImage(bitmap, 0, 0);
       const pixels = points.map(([x, y]) => [...context.getImageData(x, y, 1, 1).data.slice(0, 3)]);
       return { width: bitmap.width, height: bitmap.height, pixels };`,
      image.base64,
      points,
    );
    assert.deepEqual([decoded.width, decoded.height], [2048, 1280]);
    for (const [index, pixel] of decoded.pixels.entries()) {
      for (const [channel, value] of pixel.entries()) {
        assert.ok(
          Math.abs(value - ROOT_GREY[channel]) <= 3,
          `pixel ${points[index]} is ${pixel}, not the root's ${ROOT_GREY}`,
        );
      }
    }
  });
});
