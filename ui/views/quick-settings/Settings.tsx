import * as Popover from '@radix-ui/react-popover';
import { Database, FileText, Plug, Settings as Gear, Sparkles, UserRound } from 'lucide-react';
import {
  memo,
  useCallback,
  useEffect,
  useState,
  type KeyboardEvent,
  type ReactNode,
  type RefObject,
} from 'react';

import { isGoogleConnected } from '../../core/commands';
import { loadPageSettings, type PageSettings } from '../../core/runtimeSettings';
import {
  chooseProvider,
  findPersonaById,
  getProviderById,
  listChosenCustomModels,
  loadCustomProvidersFromStorage,
  loadSettingsFromStorage,
  modelChosen,
  modelTyped,
  removeApiKey,
  removeOpenAiKey,
  removeProvider,
  saveProviderDraft,
  STORAGE_KEYS,
  submitApiKey,
  submitOpenAiKey,
  updateSettings,
  type AppSettings,
  type SettingsChange,
} from '../../core/settings';
import { AccountFooter } from '../account/AccountFooter';
import { FileUploadControl } from '../documents/FileUploadControl';
import type { SettingsSectionKey } from '../settings/sectionRequest';
import { FileUploadSettings } from '../documents/FileUploadSettings';
import { NeverSuggestedCalls } from '../meeting/NeverSuggestedCalls';
import { ThemeToggle } from '../theme/ThemeToggle';
import { IconButton } from '../ui/IconButton';
import { Panel, PanelHeader } from '../ui/Panel';
import { ScrollArea } from '../ui/ScrollArea';
import { ApiKeyInput, SpeechKeyInput } from './ApiKeyInput';
import { CustomProviders } from './CustomProviders';
import { Disclaimer } from './Disclaimer';
import { KeyNotices } from './KeyNotices';
import { openInBrowser, openSettings } from './links';
import { ModelSelection } from './ModelSelection';
import { ProviderSelection } from './ProviderSelection';
import { TranscriptionChoice } from './TranscriptionChoice';
import { useStoredKeys } from './useStoredKeys';

interface SettingsProps {
  anchor: RefObject<HTMLElement | null>;
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onOpenIntegrations: () => void;
}

const onEnter = (action: () => void) => (event: KeyboardEvent<HTMLInputElement>) => {
  if (event.key === 'Enter') {
    event.preventDefault();
    action();
  }
};

function logGoogleStatus() {
  console.log('[Settings][Google] Checking connection status...');
  isGoogleConnected().then(
    (answer) => console.log('[Settings][Google] Status response:', answer),
    (error: unknown) =>
      console.error('[Settings][Google] Failed to check connection status:', error),
  );
}

/** The run-time links, once the host has answered. */
function usePageSettings(): PageSettings | null {
  const [settings, setSettings] = useState<PageSettings | null>(null);
  useEffect(() => {
    let live = true;
    void loadPageSettings().then((answer) => live && setSettings(answer));
    return () => {
      live = false;
    };
  }, []);
  return settings;
}

interface CardProps {
  icon: ReactNode;
  title: string;
  text: string;
  action: string;
  onAction: () => void;
}

function ActionCard({ icon, title, text, action, onAction }: CardProps) {
  return (
    <div className="settings-card spot">
      <span className="settings-card__icon">{icon}</span>
      <div className="settings-card__text">
        <span className="settings-card__title">{title}</span>
        <span className="settings-card__detail">{text}</span>
      </div>
      <button type="button" className="button button--small" onClick={onAction}>
        {action}
      </button>
    </div>
  );
}

/**
 * The settings button and the quick settings panel. The settings record is
 * read again when the panel opens and when another window saves it; every
 * change is saved at once.
 */
export const Settings = memo(function Settings({
  anchor,
  open,
  onOpenChange,
  onOpenIntegrations,
}: SettingsProps) {
  const [settings, setSettings] = useState<AppSettings>(loadSettingsFromStorage);
  const pageSettings = usePageSettings();

  const apply = useCallback((change: SettingsChange) => {
    const next = updateSettings(change);
    setSettings(next);
    return next;
  }, []);

  useEffect(logGoogleStatus, [open]);

  // The settings window and the overlay itself (a profile copied at sign-in)
  // change the stored record too; the panel shows it as it stands.
  useEffect(() => {
    const onStorage = (event: StorageEvent) => {
      if (event.key === STORAGE_KEYS.SETTINGS) setSettings(loadSettingsFromStorage());
    };
    window.addEventListener('storage', onStorage);
    return () => window.removeEventListener('storage', onStorage);
  }, []);
  const keyProblems = useStoredKeys(setSettings);
  // What the host said when it could not take or forget a key, until the next try.
  const [keyFailure, setKeyFailure] = useState<string | null>(null);
  const report = (work: Promise<string | null>) => void work.then(setKeyFailure);

  const [customProviders, setCustomProviders] = useState(loadCustomProvidersFromStorage);
  const rereadCustom = () => setCustomProviders(loadCustomProvidersFromStorage());

  const openChanged = (next: boolean) => {
    if (next) {
      setSettings(loadSettingsFromStorage());
      rereadCustom();
    }
    onOpenChange(next);
  };

  const close = () => onOpenChange(false);
  const toSettingsWindow = (section?: SettingsSectionKey) => () => {
    close();
    void openSettings(section);
  };

  const provider = getProviderById(settings.selectedProvider);
  // A saved server of the user's own: its key (if any) was given with it, so
  // there is no key to submit here, and its models are listed at once.
  const ownServer = customProviders.some((p) => p.id === settings.selectedProvider);
  const choose = (id: string) => {
    report(chooseProvider(settings, id, apply));
    if (customProviders.some((p) => p.id === id)) void listChosenCustomModels(apply);
  };
  const persona = findPersonaById(settings.personas, settings.currentPersonaId);
  const submitKey = () => report(submitApiKey(settings, apply));
  const submitVoiceKey = () => report(submitOpenAiKey(settings, apply));

  return (
    <Popover.Root open={open} onOpenChange={openChanged}>
      <Popover.Trigger asChild>
        <IconButton label="Open Settings">
          <Gear size={18} />
        </IconButton>
      </Popover.Trigger>
      <Panel anchor={anchor} className="settings-panel" aria-label="AI Configuration">
        <ScrollArea className="settings-panel__scroll">
          <div className="settings-panel__body">
            <PanelHeader
              title={<span className="gradient-text header__title--large">AI Configuration</span>}
              subtitle="Configure your AI provider, authentication, and model preferences for the best experience."
            />
            <ActionCard
              icon={<Plug size={16} />}
              title="Integrations"
              text="Manage your third-party integrations"
              action="Open Integrations"
              onAction={() => {
                close();
                onOpenIntegrations();
              }}
            />
            <ActionCard
              icon={<Database size={16} />}
              title="Manage Data"
              text="Manage your uploaded files and chat history"
              action="View Data"
              onAction={toSettingsWindow('manage-data')}
            />
            <ThemeToggle />
            <ProviderSelection
              value={settings.selectedProvider}
              onChange={choose}
              refreshKey={customProviders}
            />
            <CustomProviders
              providers={customProviders}
              onSave={async (draft, id) => {
                try {
                  await saveProviderDraft(draft, id, apply);
                } finally {
                  rereadCustom();
                }
              }}
              onRemove={(id) =>
                void removeProvider(id, apply).then(rereadCustom, (error: unknown) =>
                  console.error('[Settings] Failed to remove a provider:', error),
                )
              }
            />
            <KeyNotices problems={[keyProblems.migration, keyProblems.reading, keyFailure]} />
            {!ownServer && (
              <ApiKeyInput
                providerName={provider?.name ?? ''}
                value={settings.apiKey}
                onChange={(apiKey) => apply({ apiKey })}
                onSubmit={submitKey}
                onDelete={() => report(removeApiKey(settings, apply))}
                onKeyPress={onEnter(submitKey)}
                isSubmitted={settings.isApiKeySubmitted}
              />
            )}
            <ModelSelection
              provider={settings.selectedProvider}
              selectedModel={settings.selectedModel}
              customModel={settings.customModel}
              onModelChange={(id) => apply(modelChosen(id))}
              onCustomModelChange={(text) => apply(modelTyped(text))}
              disabled={!settings.isApiKeySubmitted && !ownServer}
              availableModels={settings.availableModels}
              isLoadingModels={settings.isLoadingModels}
              modelsFetchError={settings.modelsFetchError}
            />
            {customProviders.length > 0 && (
              <TranscriptionChoice
                providers={customProviders}
                value={settings.transcriptionProvider ?? ''}
                model={settings.transcriptionModel ?? ''}
                onChange={(transcriptionProvider) => apply({ transcriptionProvider })}
                onModelChange={(transcriptionModel) => apply({ transcriptionModel })}
              />
            )}
            {settings.selectedProvider !== '' &&
              settings.selectedProvider !== 'openai' &&
              !customProviders.some((p) => p.id === settings.transcriptionProvider) && (
                <SpeechKeyInput
                  value={settings.openAiApiKey}
                  onChange={(openAiApiKey) => apply({ openAiApiKey })}
                  onSubmit={submitVoiceKey}
                  onDelete={() => report(removeOpenAiKey(apply))}
                  onKeyPress={onEnter(submitVoiceKey)}
                  isSubmitted={settings.isOpenAiApiKeySubmitted}
                />
              )}

            <NeverSuggestedCalls />

            <section className="settings-block">
              <h3 className="settings-block__title">Profile &amp; Account</h3>
              <p className="settings-block__text">
                Manage your personal information and account settings.
              </p>
              <div className="settings-card spot">
                <span className="avatar" aria-hidden>
                  U
                </span>
                <div className="settings-card__text">
                  <span className="settings-card__title">User Profile</span>
                  <span className="settings-card__detail">
                    View and edit your personal information
                  </span>
                </div>
                <button
                  type="button"
                  className="button button--small"
                  onClick={toSettingsWindow('profile')}
                >
                  <UserRound size={13} aria-hidden />
                  View Personal Information
                </button>
              </div>
            </section>

            <section className="settings-block">
              <h3 className="settings-block__title">Quen Persona</h3>
              <p className="settings-block__text">Current AI personality and behavior style.</p>
              {persona ? (
                <div className="settings-card spot">
                  <span className="settings-card__icon">
                    <Sparkles size={16} />
                  </span>
                  <div className="settings-card__text">
                    <span className="settings-card__title">{persona.name}</span>
                    <span className="settings-card__detail">{persona.summary}</span>
                  </div>
                  <button
                    type="button"
                    className="button button--small"
                    onClick={toSettingsWindow('quen-profiles')}
                  >
                    Manage Personas
                  </button>
                </div>
              ) : (
                <p className="settings-card settings-card--empty">No persona selected</p>
              )}
            </section>

            <section className="settings-block">
              <h3 className="settings-block__title">
                <FileText size={14} aria-hidden />
                Your Documents
              </h3>
              <p className="settings-block__text">
                Upload documents to provide context for AI conversations. Documents are
                automatically summarized and included in every conversation.
              </p>
              <FileUploadControl />
              <FileUploadSettings showHeader={false} />
            </section>

            <nav className="settings-links">
              <button type="button" className="link-button" onClick={toSettingsWindow()}>
                Advanced Settings
              </button>
              {pageSettings?.productSiteUrl && (
                <button
                  type="button"
                  className="link-button"
                  onClick={() => void openInBrowser(pageSettings.productSiteUrl!)}
                >
                  Quenvar
                </button>
              )}
            </nav>
          </div>
        </ScrollArea>
        <footer className="settings-footer">
          <AccountFooter />
          <Disclaimer sourceUrl={pageSettings?.sourceUrl ?? null} />
        </footer>
      </Panel>
    </Popover.Root>
  );
});
