import { Camera } from 'lucide-react';
import { memo, useState } from 'react';

import { captureScreen, type ScreenCapture } from '../../core/commands';
import { whileFocusHeld } from '../../core/focusHold';
import { IconButton } from '../ui/IconButton';

interface CaptureButtonProps {
  disabled: boolean;
  /** The capture as an image file, to attach like a chosen one. */
  onCapture: (file: File) => void;
  onError: (message: string) => void;
}

const two = (n: number) => String(n).padStart(2, '0');

export function captureFile(capture: ScreenCapture, at: Date = new Date()): File {
  const binary = atob(capture.base64);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  const time = `${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
  return new File([bytes], `screen-capture-${time}.png`, { type: capture.type });
}

/**
 * Captures the screen under the overlay and attaches it. The host hides the
 * overlay meanwhile, which takes its focus: that must not close its panels.
 */
export const CaptureButton = memo(function CaptureButton({
  disabled,
  onCapture,
  onError,
}: CaptureButtonProps) {
  const [capturing, setCapturing] = useState(false);

  const capture = async () => {
    setCapturing(true);
    try {
      onCapture(captureFile(await whileFocusHeld(captureScreen)));
    } catch (error) {
      const message = error instanceof Error ? error.message : String(error);
      console.warn('[ui] Screen capture failed:', message);
      onError(message);
    } finally {
      setCapturing(false);
    }
  };

  return (
    <IconButton
      label="Capture screen"
      disabled={disabled || capturing}
      aria-busy={capturing || undefined}
      onClick={() => void capture()}
    >
      <Camera size={18} />
    </IconButton>
  );
});
