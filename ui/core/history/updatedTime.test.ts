import { updatedTime } from './updatedTime';

describe('updatedTime', () => {
  const now = new Date(2025, 2, 14, 15, 30).getTime();
  const ago = (hours: number) => now - hours * 3_600_000;
  const clock = { hour: '2-digit', minute: '2-digit' } as const;
  const timeOfDay = (t: number) => new Date(t).toLocaleTimeString([], clock);
  const weekdayAndTime = (t: number) =>
    new Date(t).toLocaleString([], { weekday: 'short', ...clock });
  const monthAndDay = (t: number) =>
    new Date(t).toLocaleDateString([], { month: 'short', day: 'numeric' });

  it.each([
    [0, timeOfDay],
    [23.9, timeOfDay],
    [24, weekdayAndTime],
    [167.9, weekdayAndTime],
    [168, monthAndDay],
  ])('%d hours ago is shown by hours elapsed, not by day', (hours, expected) => {
    expect(updatedTime(ago(hours), now)).toBe(expected(ago(hours)));
  });
});
