// The row's two icons as masked boxes in the text colour: one element each,
// where an SVG icon is a tree of five or six that every opening of the
// browser would create, style and lay out for each row. Drawn as the
// calendar and trash icons of the icon set used elsewhere.
//
// The rules are rendered by the panel as a <style> that React hoists into
// the document head once (by its href), so the rows need no stylesheet
// import: the benchmarks load these views through Vite's module runner,
// which cannot transform CSS.

/** Rendered once per panel: `<style href={ROW_ICONS_HREF} precedence="default">`. */
export const ROW_ICONS_HREF = 'history-row-icons';

export const ROW_ICONS_CSS = `
.history-icon {
  flex: none;
  display: inline-block;
  width: 12px;
  height: 12px;
  background-color: currentColor;
  -webkit-mask: var(--history-icon) center / contain no-repeat;
  mask: var(--history-icon) center / contain no-repeat;
}

.history-icon--calendar {
  --history-icon: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'%3E%3Cpath d='M8 2v3'/%3E%3Cpath d='M16 2v3'/%3E%3Crect x='3' y='3' width='18' height='18' rx='2'/%3E%3Cpath d='M3 9h18'/%3E%3C/svg%3E");
}

.history-icon--delete {
  width: 14px;
  height: 14px;
  --history-icon: url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24' fill='none' stroke='black' stroke-width='2' stroke-linecap='round' stroke-linejoin='round'%3E%3Cpath d='M10 11v6'/%3E%3Cpath d='M14 11v6'/%3E%3Cpath d='M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6'/%3E%3Cpath d='M3 6h18'/%3E%3Cpath d='M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2'/%3E%3C/svg%3E");
}
`;
