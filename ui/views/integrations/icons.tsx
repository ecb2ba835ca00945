import { Calendar, FileText, Mail, Presentation, Sheet } from 'lucide-react';
import type { ReactNode } from 'react';

// 20 × 20 glyphs of the integration cards. The icon set has no brand logos;
// these are simple marks in each service's colour. Black marks follow the
// theme's foreground so that they stay visible in the dark theme.

export const GOOGLE_BRAND_COLOR = '#4285F4';
const FOREGROUND = 'var(--foreground)';

const SIZE = 20;

function Mark({ color, children }: { color: string; children: ReactNode }) {
  return (
    <svg
      width={SIZE}
      height={SIZE}
      viewBox="0 0 24 24"
      fill="none"
      stroke={color}
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden
    >
      {children}
    </svg>
  );
}

export const GoogleIcon = () => (
  <Mark color={GOOGLE_BRAND_COLOR}>
    <path d="M20.5 12.2c0-.6-.1-1.2-.2-1.7H12v3.4h4.8a4.6 4.6 0 0 1-2 3 6 6 0 1 1 1.4-9.3" />
  </Mark>
);

export const SlackIcon = () => (
  <Mark color="#611f69">
    <path d="M9 3v12M15 9v12M3 15h12M9 9h12" />
  </Mark>
);

export const NotionIcon = () => (
  <Mark color={FOREGROUND}>
    <rect x="4" y="3" width="16" height="18" rx="2" />
    <path d="M9 16V8l6 8V8" />
  </Mark>
);

export const LinearIcon = ({ color = '#5E6AD2' }: { color?: string }) => (
  <Mark color={color}>
    <circle cx="12" cy="12" r="9" />
    <path d="M5 15.5 8.5 19M3.5 11.5l9 9M4.5 7.5l12 12" />
  </Mark>
);

export const GitHubIcon = () => (
  <Mark color={FOREGROUND}>
    <path d="M9 19c-4 1.3-4-2-6-2.5m12 5v-3.5a3 3 0 0 0-.9-2.4c3-.3 6-1.4 6-6.5a5 5 0 0 0-1.4-3.5 4.6 4.6 0 0 0-.1-3.5s-1.1-.3-3.6 1.4a12.3 12.3 0 0 0-6.5 0C6.1 1.8 5 2.1 5 2.1a4.6 4.6 0 0 0-.1 3.5A5 5 0 0 0 3.5 9.1c0 5 3 6.2 6 6.5a3 3 0 0 0-.9 2.4V21.5" />
  </Mark>
);

const tinted = (Icon: typeof Mail, color: string) =>
  function TintedIcon() {
    return <Icon size={SIZE} color={color} aria-hidden />;
  };

export const OutlookIcon = tinted(Mail, '#0078D4');
export const GmailIcon = tinted(Mail, '#EA4335');
export const GoogleCalendarIcon = tinted(Calendar, '#4285F4');
export const GoogleDocsIcon = tinted(FileText, '#4285F4');
export const GoogleSlidesIcon = tinted(Presentation, '#FBBC04');
export const GoogleSheetsIcon = tinted(Sheet, '#34A853');
