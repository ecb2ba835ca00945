import { Check, Copy } from 'lucide-react';
import { useEffect, useState } from 'react';

import { copyText } from './copyText';
import { IconButton } from './IconButton';

interface CopyButtonProps {
  text: string;
  label: string;
  /** The label for the moment after a copy; the same label when omitted. */
  copiedLabel?: string;
  iconSize: number;
  className?: string;
  disabled?: boolean;
}

/** Copies `text`, showing a check mark for a moment after it succeeded. */
export function CopyButton({
  text,
  label,
  copiedLabel = label,
  iconSize,
  className,
  disabled,
}: CopyButtonProps) {
  const [copied, setCopied] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const done = setTimeout(() => setCopied(false), 1500);
    return () => clearTimeout(done);
  }, [copied]);
  return (
    <IconButton
      variant="ghost"
      className={className}
      label={copied ? copiedLabel : label}
      disabled={disabled}
      onClick={() => void copyText(text).then(setCopied)}
    >
      {copied ? <Check size={iconSize} /> : <Copy size={iconSize} />}
    </IconButton>
  );
}
