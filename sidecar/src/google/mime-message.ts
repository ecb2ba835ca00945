/**
 * Builds the RFC 2822 message that Gmail's draft and send calls take (as
 * base64url "raw"). Header values come from the model, so a line break in one
 * would let it add headers of its own (extra recipients): those are refused.
 */
export interface OutgoingMail {
  to: string[];
  cc?: string[] | undefined;
  bcc?: string[] | undefined;
  subject: string;
  body: string;
}

export function buildRawMessage(mail: OutgoingMail): string {
  const headers: string[] = [];
  headers.push(`To: ${addressList('To', mail.to)}`);
  if (mail.cc?.length) headers.push(`Cc: ${addressList('Cc', mail.cc)}`);
  if (mail.bcc?.length) headers.push(`Bcc: ${addressList('Bcc', mail.bcc)}`);
  headers.push(`Subject: ${encodeHeaderText(singleLine('Subject', mail.subject))}`);
  headers.push('MIME-Version: 1.0');
  headers.push('Content-Type: text/plain; charset=UTF-8');
  headers.push('Content-Transfer-Encoding: base64');
  const body = wrap(Buffer.from(mail.body, 'utf8').toString('base64'), 76);
  return Buffer.from(`${headers.join('\r\n')}\r\n\r\n${body}\r\n`, 'utf8').toString('base64url');
}

function addressList(header: string, addresses: string[]): string {
  if (addresses.length === 0) throw new Error(`${header} needs at least one address`);
  return addresses.map((address) => singleLine(header, address.trim())).join(', ');
}

function singleLine(header: string, value: string): string {
  if (/[\r\n\0]/.test(value)) throw new Error(`${header} must not contain line breaks`);
  return value;
}

/** RFC 2047 encoded-word for non-ASCII subjects. */
function encodeHeaderText(text: string): string {
  if (/^[\x20-\x7e]*$/.test(text)) return text;
  return `=?UTF-8?B?${Buffer.from(text, 'utf8').toString('base64')}?=`;
}

function wrap(text: string, width: number): string {
  const lines: string[] = [];
  for (let i = 0; i < text.length; i += width) lines.push(text.slice(i, i + width));
  return lines.join('\r\n');
}
