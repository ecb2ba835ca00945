import { getSettings } from '../settings/store';
import {
  callSuggestionText,
  neverSuggest,
  neverSuggested,
  stillInCall,
  suggestAgain,
  suggestedCall,
} from './callSuggestion';

const calls = (...names: string[]) => names.map((application) => ({ application }));

describe('the suggestion to listen to a call', () => {
  beforeEach(() => localStorage.clear());

  it('names the first application in a call that was not put away', () => {
    const none = { listening: false, notNow: new Set<string>(), never: [] };
    expect(suggestedCall(calls('Zoom', 'Firefox'), none)).toBe('Zoom');
    expect(suggestedCall(calls('Zoom', 'Firefox'), { ...none, notNow: new Set(['Zoom']) })).toBe(
      'Firefox',
    );
    expect(suggestedCall(calls('Zoom'), { ...none, never: ['Zoom'] })).toBeNull();
    expect(suggestedCall(calls('Zoom'), { ...none, listening: true })).toBeNull();
    expect(suggestedCall([], none)).toBeNull();
    expect(callSuggestionText('Zoom')).toBe(
      'A call seems to be on in Zoom. Listen to the meeting?',
    );
  });

  it('keeps "Not now" for as long as that call lasts', () => {
    expect([...stillInCall(new Set(['Zoom', 'Teams']), calls('Zoom', 'Firefox'))]).toEqual([
      'Zoom',
    ]);
  });

  it('stores "Never for this app" with the settings, once per application, until taken back', () => {
    expect(neverSuggested()).toEqual([]);
    neverSuggest('Zoom');
    neverSuggest('Zoom');
    neverSuggest('Firefox');
    expect(neverSuggested()).toEqual(['Zoom', 'Firefox']);
    expect(getSettings()?.meetingCallsNeverSuggested).toEqual(['Zoom', 'Firefox']);
    expect(suggestAgain('Zoom')).toEqual(['Firefox']);
    expect(neverSuggested()).toEqual(['Firefox']);
  });
});
