/** How a tool's input, output or error is shown. */
export interface ShownValue {
  text: string;
  /** JSON is shown on a shaded background, plain text on a clear one. */
  isJson: boolean;
}

const pretty = (value: unknown) => JSON.stringify(value, null, 2) ?? String(value);

/**
 * A text that parses as JSON is shown as that JSON pretty-printed; any other
 * text as it is; any other value pretty-printed as JSON.
 */
export function showToolValue(value: unknown): ShownValue {
  if (typeof value !== 'string') return { text: pretty(value), isJson: true };
  try {
    return { text: pretty(JSON.parse(value)), isJson: true };
  } catch {
    return { text: value, isJson: false };
  }
}

const isPresent = (value: unknown) => value !== null && value !== undefined;

/** The sections of an opened tool row, for the values present, in order. */
export function toolSections(activity: { input: unknown; output: unknown; error: string | null }) {
  const sections: { label: 'Input' | 'Output' | 'Error'; value: unknown }[] = [];
  if (isPresent(activity.input)) sections.push({ label: 'Input', value: activity.input });
  if (isPresent(activity.output)) sections.push({ label: 'Output', value: activity.output });
  if (activity.error) sections.push({ label: 'Error', value: activity.error });
  return sections;
}
