import './styles.css';

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';

import { preloadFonts } from './fonts';
import { Root } from './Root';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <Root />
  </StrictMode>,
);
// After the first frame, so the window shows first.
requestAnimationFrame(() => setTimeout(preloadFonts, 0));
