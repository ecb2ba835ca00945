import { render, screen } from '@testing-library/react';

import { Markdown } from './LazyMarkdown';

describe('Markdown loaded on demand', () => {
  it('shows the text at once and the rendered Markdown once the renderer has loaded', async () => {
    const { container } = render(<Markdown text={'# Plan\n\n- **one**'} className="answer-text" />);
    expect(container.querySelector('.markdown.answer-text')).toHaveTextContent('# Plan');
    // The first import of the renderer is slow under the test runner's transform.
    const heading = await screen.findByRole('heading', { name: 'Plan' }, { timeout: 10_000 });
    expect(heading).toBeInTheDocument();
    expect(container.querySelector('.markdown.answer-text strong')).toHaveTextContent('one');
  });
});
