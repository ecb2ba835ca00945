import { Paperclip } from 'lucide-react';
import { memo, useRef, type ChangeEvent } from 'react';

import { IconButton } from '../ui/IconButton';

interface AttachButtonProps {
  count: number;
  disabled: boolean;
  onFile: (file: File) => void;
}

/** Opens the file picker for images; a badge counts the attached ones. */
export const AttachButton = memo(function AttachButton({
  count,
  disabled,
  onFile,
}: AttachButtonProps) {
  const picker = useRef<HTMLInputElement>(null);

  const picked = (event: ChangeEvent<HTMLInputElement>) => {
    for (const file of Array.from(event.target.files ?? [])) {
      if (file.type.startsWith('image/')) onFile(file);
    }
    // Cleared so that choosing the same file again is reported again.
    event.target.value = '';
  };

  return (
    <div className="attach">
      <IconButton label="Attach images" disabled={disabled} onClick={() => picker.current?.click()}>
        <Paperclip size={18} />
      </IconButton>
      {count > 0 && (
        <span className="attach__badge" aria-label={`${count} attached`}>
          {count}
        </span>
      )}
      <input
        ref={picker}
        type="file"
        accept="image/*"
        multiple
        hidden
        tabIndex={-1}
        onChange={picked}
        data-testid="attach-input"
      />
    </div>
  );
});
