import * as Select from '@radix-ui/react-select';
import { Check, ChevronDown } from 'lucide-react';

import { getPlaceholder, getProviderById } from '../../core/settings';
import { Spinner } from '../ui/Spinner';

interface ModelSelectionProps {
  provider: string;
  selectedModel: string;
  customModel: string;
  onModelChange: (id: string) => void;
  onCustomModelChange: (text: string) => void;
  disabled?: boolean;
  availableModels?: string[];
  isLoadingModels?: boolean;
  modelsFetchError?: string | null;
}

const shownId = (id: string) => id.replace('models/', '');

/** The listed models to pick from, or a field to type a model id. */
export function ModelSelection({
  provider,
  selectedModel,
  customModel,
  onModelChange,
  onCustomModelChange,
  disabled = false,
  availableModels = [],
  isLoadingModels = false,
  modelsFetchError = null,
}: ModelSelectionProps) {
  const hasList = availableModels.length > 0 && !modelsFetchError;
  const locked = disabled || isLoadingModels;
  // The stored choice has no "models/"; the items keep it.
  const chosenItem =
    availableModels.find((id) => id === selectedModel || shownId(id) === selectedModel) ?? '';
  const custom = getProviderById(provider);
  const typed =
    custom?.isCustom && custom.defaultModel && customModel === ''
      ? custom.defaultModel
      : customModel;

  return (
    <section className="settings-block">
      <h3 className="settings-block__title">
        AI Model
        {isLoadingModels && <Spinner size={13} label="Loading models" />}
      </h3>
      <p className="settings-block__text">
        {hasList
          ? 'Select models that support both text and image as input, and best fits your needs. '
          : 'Enter the model name/ID for your selected provider (e.g., claude-3-sonnet, gemini-pro).'}
      </p>
      {modelsFetchError && (
        <div className="error-note" role="alert">
          {'⚠️ '}
          {modelsFetchError}
        </div>
      )}
      {hasList ? (
        <Select.Root value={chosenItem} onValueChange={onModelChange} disabled={locked}>
          <Select.Trigger className="select__trigger" aria-label="AI Model">
            <Select.Value placeholder="Select your preferred model">
              {selectedModel || undefined}
            </Select.Value>
            <Select.Icon>
              <ChevronDown size={15} aria-hidden />
            </Select.Icon>
          </Select.Trigger>
          <Select.Portal>
            <Select.Content className="select__content" position="popper" sideOffset={4}>
              <Select.Viewport className="select__viewport select__viewport--tall">
                {availableModels.map((id, index) => (
                  // Listings may repeat an id.
                  <Select.Item key={`${id}-${index}`} value={id} className="select__item">
                    <Select.ItemText>{shownId(id)}</Select.ItemText>
                    <Select.ItemIndicator className="select__check">
                      <Check size={14} aria-hidden />
                    </Select.ItemIndicator>
                  </Select.Item>
                ))}
              </Select.Viewport>
            </Select.Content>
          </Select.Portal>
        </Select.Root>
      ) : (
        <>
          <input
            type="text"
            className="text-input"
            aria-label="AI Model"
            placeholder={getPlaceholder(provider)}
            value={typed}
            disabled={locked}
            onChange={(event) => onCustomModelChange(event.target.value)}
            spellCheck={false}
          />
          <p className="settings-block__hint">
            💡 Tip: Check your provider&apos;s documentation for best available models.
          </p>
          {provider === 'openai' && modelsFetchError && (
            <p className="settings-block__hint settings-block__hint--error">
              Unable to fetch models automatically. Please enter manually.
            </p>
          )}
        </>
      )}
    </section>
  );
}
