import type { ReactNode } from 'react';

import { connectGoogleSuite, disconnectGoogleSuite, isGoogleConnected } from '../../core/commands';
import {
  GitHubIcon,
  GmailIcon,
  GoogleCalendarIcon,
  GoogleDocsIcon,
  GoogleIcon,
  GoogleSheetsIcon,
  GoogleSlidesIcon,
  LinearIcon,
  NotionIcon,
  OutlookIcon,
  SlackIcon,
} from './icons';

// The integration cards both views show: Google Suite, which works, and the
// services still to come.

export interface Integration {
  id: string;
  name: string;
  description: string;
  icon: ReactNode;
  isAvailable: boolean;
  isConnected: boolean;
  isConnecting: boolean;
  connectMessage: string | null;
  connect: () => Promise<void>;
  disconnect: () => Promise<void>;
}

export function createGoogleSuiteIntegration(): Integration {
  return {
    id: 'google-suite',
    name: 'Google Suite',
    description: 'Authorize access to your Gmail and Calendar',
    icon: <GoogleIcon />,
    isAvailable: true,
    isConnected: false,
    isConnecting: false,
    connectMessage: null,
    async connect() {
      try {
        await connectGoogleSuite();
        console.log('[Integrations][Google] Connect successful');
      } catch (error) {
        console.error('[Integrations][Google] Connect error:', error);
        throw error;
      }
    },
    async disconnect() {
      try {
        await disconnectGoogleSuite();
        console.log('[Integrations][Google] Disconnect successful');
      } catch (error) {
        console.error('[Integrations][Google] Disconnect error:', error);
        throw error;
      }
    },
  };
}

export function createStubIntegration(
  id: string,
  name: string,
  description: string,
  icon: ReactNode,
): Integration {
  return {
    id,
    name,
    description,
    icon,
    isAvailable: false,
    isConnected: false,
    isConnecting: false,
    connectMessage: 'Coming soon',
    connect: () => Promise.reject(new Error('Coming soon')),
    disconnect: () => Promise.resolve(),
  };
}

export async function checkGoogleConnectionStatus(): Promise<boolean> {
  try {
    return Boolean(await isGoogleConnected());
  } catch (error) {
    console.error('[Integrations][Google] Failed to check connection status:', error);
    return false;
  }
}

const STUBS: [string, string, string, ReactNode][] = [
  ['slack', 'Slack', 'Connect your Slack workspace', <SlackIcon key="slack" />],
  ['notion', 'Notion', 'Connect your Notion workspace', <NotionIcon key="notion" />],
  ['outlook', 'Outlook', 'Connect your Outlook account', <OutlookIcon key="outlook" />],
  ['gmail', 'Gmail', 'Connect your Gmail account', <GmailIcon key="gmail" />],
  [
    'google-calendar',
    'Google Calendar',
    'Connect your Google Calendar',
    <GoogleCalendarIcon key="calendar" />,
  ],
  ['linear', 'Linear', 'Connect your Linear workspace', <LinearIcon key="linear" />],
  ['github', 'GitHub', 'Connect your GitHub repositories', <GitHubIcon key="github" />],
  ['loops', 'Loops', 'Connect your Loops account', <LinearIcon key="loops" color="#6E56CF" />],
  ['google-docs', 'Google Docs', 'Connect your Google Docs', <GoogleDocsIcon key="docs" />],
  [
    'google-slides',
    'Google Slides',
    'Connect your Google Slides',
    <GoogleSlidesIcon key="slides" />,
  ],
  [
    'google-sheets',
    'Google Sheets',
    'Connect your Google Sheets',
    <GoogleSheetsIcon key="sheets" />,
  ],
];

/** Google Suite (with its state read from the host) and then the stubs. */
export async function getAvailableIntegrations(): Promise<Integration[]> {
  const google = createGoogleSuiteIntegration();
  google.isConnected = await checkGoogleConnectionStatus();
  return [google, ...STUBS.map((stub) => createStubIntegration(...stub))];
}

/** How the overlay panel groups the cards. */
export const INTEGRATION_GROUPS = [
  {
    title: 'Communication',
    subtitle: 'Email and messaging tools to stay in sync',
    ids: ['slack', 'outlook', 'gmail'],
  },
  {
    title: 'Productivity',
    subtitle: 'Docs, calendars, notes and more',
    ids: [
      'google-suite',
      'notion',
      'google-calendar',
      'google-docs',
      'google-slides',
      'google-sheets',
    ],
  },
  { title: 'Dev', subtitle: 'Developer tools and issue tracking', ids: ['linear', 'github'] },
  {
    title: 'Other',
    subtitle: 'Additional integrations to extend your workflow',
    ids: ['loops'],
  },
] as const;
