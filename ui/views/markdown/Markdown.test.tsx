import { render, screen } from '@testing-library/react';
import ReactMarkdown from 'react-markdown';

import { installFakeHost, removeFakeHost } from '../../core/hostTesting';
import { Markdown } from './Markdown';

vi.mock('react-markdown', async (importOriginal) => {
  const actual = await importOriginal<typeof import('react-markdown')>();
  return { ...actual, default: vi.fn(actual.default) };
});

const renders = vi.mocked(ReactMarkdown);

afterEach(() => renders.mockClear());

describe('Markdown', () => {
  it('renders GitHub-flavoured Markdown: headings, lists, code blocks and tables', () => {
    const text =
      '## Title\n\n- a\n- b\n\n```js\nconst x = 1;\n```\n\n| h1 | h2 |\n| -- | -- |\n| c1 | c2 |\n\n~~gone~~';
    const { container } = render(<Markdown text={text} />);
    expect(screen.getByRole('heading', { level: 2, name: 'Title' })).toBeInTheDocument();
    expect(screen.getAllByRole('listitem').map((item) => item.textContent)).toEqual(['a', 'b']);
    expect(container.querySelector('pre code')).toHaveTextContent('const x = 1;');
    expect(screen.getByRole('table')).toHaveTextContent('h1h2c1c2');
    expect(container.querySelector('del')).toHaveTextContent('gone');
  });

  it('renders only the growing last block again as text streams in', () => {
    const { rerender, container } = render(<Markdown text={'# Head\n\nFirst para.\n\nSecond'} />);
    expect(renders).toHaveBeenCalledTimes(3);
    renders.mockClear();

    rerender(<Markdown text={'# Head\n\nFirst para.\n\nSecond para'} />);
    expect(renders).toHaveBeenCalledTimes(1);
    expect(renders.mock.calls[0][0].children).toBe('Second para');
    expect(container).toHaveTextContent('HeadFirst para.Second para');
  });

  it('opens links through the host instead of leaving the page', async () => {
    const invoke = vi.fn(async () => null);
    installFakeHost(invoke);
    try {
      render(<Markdown text="[site](https://example.com/a) and [local](javascript:alert(1))" />);
      const link = screen.getByRole('link', { name: 'site' });
      const event = new MouseEvent('click', { bubbles: true, cancelable: true });
      link.dispatchEvent(event);
      expect(event.defaultPrevented).toBe(true);
      expect(invoke).toHaveBeenCalledWith('opener.open_url', { url: 'https://example.com/a' });
    } finally {
      removeFakeHost();
    }
  });
});
