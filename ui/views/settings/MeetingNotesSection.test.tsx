import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import { installFakeHost, removeFakeHost, type InvokeFn } from '../../core/hostTesting';
import { loadSettingsFromStorage } from '../../core/settings';
import { MeetingNotesSection } from './MeetingNotesSection';

beforeEach(() => {
  localStorage.clear();
  installFakeHost(
    vi.fn<InvokeFn>(async (command) =>
      command === 'default_notes_folder' ? '/home/ada/Documents/Quenvar' : null,
    ),
  );
});

afterEach(() => removeFakeHost());

describe('the meeting notes settings', () => {
  it('keeps transcripts forever only once the user confirms it', async () => {
    const user = userEvent.setup();
    render(<MeetingNotesSection />);
    const retention = screen.getByRole('combobox', { name: 'Transcripts' });
    expect(retention).toHaveValue('days30');

    await user.selectOptions(retention, 'forever');
    const ask = screen.getByRole('group', { name: 'Keep transcripts forever' });
    expect(loadSettingsFromStorage().meetingRetention).toBeUndefined();
    await user.click(within(ask).getByRole('button', { name: 'Cancel' }));
    expect(retention).toHaveValue('days30');
    expect(loadSettingsFromStorage().meetingRetention).toBeUndefined();

    await user.selectOptions(retention, 'forever');
    await user.click(screen.getByRole('button', { name: 'Keep forever' }));
    expect(loadSettingsFromStorage().meetingRetention).toBe('forever');
    await user.selectOptions(retention, 'afterNotes');
    expect(loadSettingsFromStorage().meetingRetention).toBe('afterNotes');
  });

  it("adds the user's own template, chooses it, and falls back to the default once it is deleted", async () => {
    const user = userEvent.setup();
    render(<MeetingNotesSection />);
    expect(await screen.findByPlaceholderText('/home/ada/Documents/Quenvar')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'New Template' }));
    const form = screen.getByRole('form', { name: 'New template' });
    await user.type(within(form).getByRole('textbox', { name: 'Name' }), 'Standup');
    const body = within(form).getByRole('textbox', { name: /Sections as Markdown headings/ });
    await user.clear(body);
    await user.type(body, '## Yesterday{enter}## Today');
    await user.click(within(form).getByRole('button', { name: 'Save Template' }));

    const stored = loadSettingsFromStorage();
    expect(stored.meetingNotesTemplates).toEqual([
      { id: stored.meetingNotesTemplate, name: 'Standup', body: '## Yesterday\n## Today' },
    ]);
    expect(screen.getByRole('radio', { name: /Standup/ })).toBeChecked();

    await user.click(screen.getByRole('button', { name: 'Delete Standup' }));
    expect(loadSettingsFromStorage().meetingNotesTemplates).toEqual([]);
    expect(screen.getByRole('radio', { name: /^Meeting/ })).toBeChecked();
  });
});
