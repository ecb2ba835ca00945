import * as Select from '@radix-ui/react-select';
import { Check, ChevronDown } from 'lucide-react';
import { useMemo } from 'react';

import { loadCustomProvidersFromStorage, providers } from '../../core/settings';

interface ProviderSelectionProps {
  value: string;
  onChange: (id: string) => void;
  /** A new value reads the custom providers again. */
  refreshKey?: unknown;
}

const builtIns = providers.filter((provider) => provider.id !== 'custom');

function Item({ value, children }: { value: string; children: string }) {
  return (
    <Select.Item value={value} className="select__item">
      <Select.ItemText>{children}</Select.ItemText>
      <Select.ItemIndicator className="select__check">
        <Check size={14} aria-hidden />
      </Select.ItemIndicator>
    </Select.Item>
  );
}

/** The provider drop-down: the built-ins, then any custom providers. */
export function ProviderSelection({ value, onChange, refreshKey }: ProviderSelectionProps) {
  // Read when first shown and whenever refreshKey changes.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const custom = useMemo(() => loadCustomProvidersFromStorage(), [refreshKey]);
  return (
    <section className="settings-block">
      <h3 className="settings-block__title">AI Provider</h3>
      <p className="settings-block__text">
        Select your preferred AI service provider to get started.
      </p>
      <Select.Root value={value} onValueChange={onChange}>
        <Select.Trigger className="select__trigger" aria-label="AI Provider">
          <Select.Value placeholder="Choose your AI provider" />
          <Select.Icon>
            <ChevronDown size={15} aria-hidden />
          </Select.Icon>
        </Select.Trigger>
        <Select.Portal>
          <Select.Content className="select__content" position="popper" sideOffset={4}>
            <Select.Viewport className="select__viewport">
              {builtIns.map((provider) => (
                <Item key={provider.id} value={provider.id}>
                  {provider.name}
                </Item>
              ))}
              {custom.length > 0 && (
                <>
                  <Select.Separator className="select__separator" />
                  <Select.Group>
                    <Select.Label className="select__label">Custom Providers</Select.Label>
                    {custom.map((provider) => (
                      <Item key={provider.id} value={provider.id}>
                        {provider.name}
                      </Item>
                    ))}
                  </Select.Group>
                </>
              )}
            </Select.Viewport>
          </Select.Content>
        </Select.Portal>
      </Select.Root>
    </section>
  );
}
