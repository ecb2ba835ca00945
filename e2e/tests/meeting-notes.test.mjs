import assert from 'node:assert/strict';
import { mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { By } from 'selenium-webdriver';

import { startFakeProvider } from '../../testing/fake-services/index.js';
import { longMeeting, PLANTED_DECISION } from '../../testing/fixtures/meeting.js';
import { cleanUp, launchApp, waitFor, waitUntil } from '../harness.mjs';
import { pageTools } from '../overlayPage.mjs';

// Notes of a 90-minute meeting through the real sidecar with a scripted
// provider: every part of the transcript reaches the provider, the decision
// said in the middle survives the merge into the notes shown, the notes are
// exported as Markdown, and a cancel leaves no file behind.

const MEETING_ID = 'meet_1772442000000_e2enotes';
const TITLE = 'Launch review';

/** The last user message of a chat completions request. */
const lastMessage = (body) => body?.messages?.findLast((m) => m.role === 'user')?.content ?? '';

/** Notes the provider writes: each part says which it was and what it decided; a merge joins them. */
function writeNotes(request) {
  const message = lastMessage(request.body);
  const part = /Part (\d+) of (\d+)/.exec(message);
  if (part) {
    const decided = message.includes(PLANTED_DECISION) ? `- ${PLANTED_DECISION}` : 'None.';
    return { text: [`## Summary\nPart ${part[1]} discussed.\n`, `## Decisions\n${decided}\n`] };
  }
  const partials = [...message.matchAll(/<part_notes[^>]*>\n([\s\S]*?)\n<\/part_notes>/g)];
  if (partials.length > 0) {
    const decisions = partials.flatMap(([, notes]) => notes.match(/^- .*$/gm) ?? []);
    return {
      text: [
        '## Summary\nThe meeting went through the launch.\n',
        `## Decisions\n${decisions.join('\n') || 'None.'}\n`,
        '## Action items\n- [ ] Migrate the data — Priya\n',
        '## Open questions\nNone.\n',
      ],
    };
  }
  return { text: ['## Summary\nOne part.\n'] };
}

describe('meeting notes from a whole transcript', { timeout: 240_000 }, () => {
  let provider;
  let app;
  let documents;
  let tools;
  const notesRequests = () =>
    provider.requests.filter((r) => /meeting notes/.test(r.body?.messages?.[0]?.content ?? ''));
  const exportFolder = () => path.join(documents, 'Quenvar');
  const exported = async () => readdir(exportFolder()).catch(() => []);

  before(async () => {
    documents = await mkdtemp(path.join(os.tmpdir(), 'quenvar-notes-'));
    provider = await startFakeProvider({ respond: writeNotes });
    app = await launchApp({
      env: { OPENAI_BASE_URL: provider.url, XDG_DOCUMENTS_DIR: documents },
    });
    await app.sidecarReady();
    tools = pageTools(app);
    await waitUntil(async () => (await tools.findAll('textarea')).length >= 1, { what: 'the bar' });
    await tools.page(
      `localStorage.setItem('settings', arguments[0])`,
      JSON.stringify({
        selectedProvider: 'openai',
        apiKey: 'sk-e2e',
        selectedModel: 'gpt-4o-mini',
        isApiKeySubmitted: true,
        meetingNotesChunkChars: 20_000,
      }),
    );
    const lines = longMeeting().map((line, i) => ({ id: i + 1, ...line }));
    const saved = await app.invoke('save_meeting_record', {
      meetingId: MEETING_ID,
      record: {
        id: MEETING_ID,
        title: TITLE,
        startedAt: lines[0].at,
        endedAt: lines.at(-1).at,
        conversationId: null,
        lines,
        userNotes: 'Watch for the launch date',
        notes: null,
      },
    });
    assert.ok(saved.ok, saved.error);
  });

  after(() =>
    cleanUp(app?.quit, provider?.close, () => rm(documents, { recursive: true, force: true })),
  );

  const openMeeting = async () => {
    const { click, one, panel } = tools;
    await click(await one('[aria-label="View All Chat History"]'));
    const recent = await panel('Recent Conversations');
    await click(await recent.findElement(By.css('[title="View all conversations"]')));
    await panel('Conversation History');
    await click(await one('.meetings-strip__meeting'));
    return panel('Meeting Notes');
  };

  test('every part reaches the provider and the merged notes keep the decision from the middle', async () => {
    const { click, withText, textOf } = tools;
    const notes = await openMeeting();
    await click(await withText('.notes-panel button', 'Write meeting notes'));
    const editor = await notes.findElement(By.css('textarea[aria-label="Notes"]'));
    await waitUntil(
      async () => (await editor.getAttribute('value')).includes('## Open questions'),
      {
        what: 'the merged notes',
        timeout: 60_000,
      },
    );
    const requests = notesRequests();
    const parts = requests
      .map((r) => /Part (\d+) of (\d+)/.exec(lastMessage(r.body)))
      .filter(Boolean);
    const count = Number(parts[0][2]);
    assert.ok(count >= 3, `${count} parts`);
    assert.deepEqual(
      parts.map((p) => Number(p[1])),
      Array.from({ length: count }, (_, i) => i + 1),
    );
    // Every line went to the provider exactly once, the planted one in a middle part.
    const sent = parts.map((_, i) => lastMessage(requests[i].body));
    const planted = sent.findIndex((m) => m.includes(PLANTED_DECISION));
    assert.ok(planted > 0 && planted < count - 1, `planted in part ${planted + 1} of ${count}`);
    assert.equal(sent.join('\n').match(/\] (Them|Me): /g).length, longMeeting().length);
    assert.match(sent[0], /Watch for the launch date/);
    assert.equal(requests.length, count + 1);
    assert.ok(requests.every((r) => r.body.tools === undefined));
    assert.match(await editor.getAttribute('value'), new RegExp(PLANTED_DECISION));
    assert.doesNotMatch(await textOf(notes), /Summarising/);

    const stored = await app.invoke('load_meeting_record', { meetingId: MEETING_ID });
    assert.match(stored.value.notes.markdown, new RegExp(PLANTED_DECISION));
  });

  test('the notes are exported as Markdown named by date and title', async () => {
    const { click, one, withText } = tools;
    await click(await one('.notes-panel [aria-label="Export as Markdown"]'));
    await withText(
      '.notes-panel__status',
      `Exported to ${path.join(exportFolder(), `2026-03-02 ${TITLE}.md`)}`,
    );
    const text = await readFile(path.join(exportFolder(), `2026-03-02 ${TITLE}.md`), 'utf8');
    assert.match(text, new RegExp(`^# ${TITLE}\\n\\n_2026-03-02, \\d\\d:\\d\\d–\\d\\d:\\d\\d_\\n`));
    for (const section of [
      '## Summary',
      '## Decisions',
      '## Action items',
      '- [ ] ',
      '## Open questions',
    ]) {
      assert.ok(text.includes(section), section);
    }
    assert.ok(text.includes(PLANTED_DECISION));
  });

  test('a cancel mid-way keeps the notes there were and leaves no half file', async () => {
    const { click, one, withText, findAll } = tools;
    const before = await exported();
    const asked = notesRequests().length;
    provider.hold();
    try {
      await click(await withText('.notes-panel button', 'Write again'));
      await one('.notes-panel__progress');
      await waitFor(() => notesRequests().length > asked, { what: 'a part on its way' });
      await click(await withText('.notes-panel button', 'Cancel'));
      await withText('.notes-panel button', 'Continue');
    } finally {
      provider.release();
    }
    assert.deepEqual(await exported(), before);
    assert.equal((await findAll('.notes-panel__progress')).length, 0);
    const stored = await app.invoke('load_meeting_record', { meetingId: MEETING_ID });
    assert.match(stored.value.notes.markdown, new RegExp(PLANTED_DECISION));
    const files = await readdir(path.join(app.dataHome, 'com.orvadel.quenvar', 'meetings'));
    assert.deepEqual(files, [`${MEETING_ID}.json`]);
  });
});
