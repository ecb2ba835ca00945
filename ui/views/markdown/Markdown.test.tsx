import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import ReactMarkdown from 'react-markdown';

import { installFakeHost, removeFakeHost } from '../../core/hostTesting';
import { highlight } from './highlighter';
import { Markdown } from './Markdown';

vi.mock('react-markdown', async (importOriginal) => {
  const actual = await importOriginal<typeof import('react-markdown')>();
  return { ...actual, default: vi.fn(actual.default) };
});

vi.mock('./highlighter', async (importOriginal) => {
  const actual = await importOriginal<typeof import('./highlighter')>();
  return { highlight: vi.fn(actual.highlight) };
});

const renders = vi.mocked(ReactMarkdown);
const highlights = vi.mocked(highlight);

afterEach(() => {
  renders.mockClear();
  highlights.mockClear();
});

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

  it('drops raw HTML and leaves javascript: links dead', async () => {
    const invoke = vi.fn(async () => null);
    installFakeHost(invoke);
    try {
      const { container } = render(
        <Markdown
          text={
            '<img src=x onerror="alert(1)"><script>alert(2)</script>\n\n[go](javascript:alert(3))'
          }
        />,
      );
      expect(container.querySelector('script, img')).toBeNull();
      const link = screen.getByText('go');
      expect(link.getAttribute('href') ?? '').not.toMatch(/javascript/i);
      await userEvent.click(link);
      expect(invoke).not.toHaveBeenCalled();
    } finally {
      removeFakeHost();
    }
  });

  it("shows remote images as a link to their host and loads only the app's own or embedded ones", async () => {
    const invoke = vi.fn(async () => null);
    installFakeHost(invoke);
    try {
      const pixel = 'data:image/png;base64,iVBORw0KGgo=';
      const { container } = render(
        <Markdown
          text={`![chart](https://evil.example:8443/leak?q=secret) ![rel](//cdn.example/x.png) ![own](/icons/a.png) ![inline](${pixel})`}
        />,
      );
      const images = [...container.querySelectorAll('img')].map((img) => img.getAttribute('src'));
      expect(images).toEqual(['/icons/a.png', pixel]);
      const remote = screen.getByRole('link', { name: 'Image from evil.example:8443' });
      expect(remote).toHaveTextContent('evil.example:8443');
      expect(screen.getByRole('link', { name: 'Image from cdn.example' })).toBeInTheDocument();

      await userEvent.click(remote);
      expect(invoke).toHaveBeenCalledWith('opener.open_url', {
        url: 'https://evil.example:8443/leak?q=secret',
      });
    } finally {
      removeFakeHost();
    }
  });

  it('highlights a finished code block once, and copies its code', async () => {
    const writeText = vi.fn(async () => {});
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    try {
      const code = '```ts\nconst answer: number = 42;\n```\n\n';
      const { rerender, container } = render(<Markdown text={`${code}Why`} />);
      await waitFor(() =>
        expect(container.querySelector('.hljs-keyword')).toHaveTextContent('const'),
      );
      rerender(<Markdown text={`${code}Why it is`} />);
      rerender(<Markdown text={`${code}Why it is so`} />);
      expect(highlights).toHaveBeenCalledTimes(1);

      await userEvent.click(screen.getByRole('button', { name: 'Copy code' }));
      expect(writeText).toHaveBeenCalledWith('const answer: number = 42;');
      expect(screen.getByRole('button', { name: 'Copied' })).toBeInTheDocument();
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('leaves a code block plain while its fence is still open', async () => {
    const { rerender, container } = render(<Markdown text={'Intro\n\n```python\ndef f('} />);
    rerender(<Markdown text={'Intro\n\n```python\ndef f(x):\n    return x'} />);
    await act(async () => {});
    expect(container.querySelector('pre code')).toHaveTextContent('def f(x):');
    expect(container.querySelector('.hljs-keyword')).toBeNull();
    expect(highlights).not.toHaveBeenCalled();

    rerender(<Markdown text={'Intro\n\n```python\ndef f(x):\n    return x\n```'} />);
    await waitFor(() => expect(container.querySelector('.hljs-keyword')).toHaveTextContent('def'));
    expect(highlights).toHaveBeenCalledTimes(1);
  });
});
