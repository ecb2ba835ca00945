import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';

import { Root } from './Root';
import { ScreenErrorBoundary } from './ui/ScreenErrorBoundary';

vi.mock('./screens/Auth', () => ({
  Auth: () => {
    throw new Error('broken record');
  },
}));

afterEach(() => vi.restoreAllMocks());

describe('a screen that fails while rendering', () => {
  it('shows a short message and "Reload" instead of an empty window', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    render(<Root address={{ pathname: '/auth', hash: '' }} />);
    expect(await screen.findByRole('alert')).toHaveTextContent('Something went wrong');
    expect(screen.getByRole('button', { name: 'Reload' })).toBeInTheDocument();
    expect(error).toHaveBeenCalledWith('[ui] Screen failed:', expect.any(Error), expect.anything());
  });

  it('reloads the page from the button', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const reload = vi.fn();
    const Broken = () => {
      throw new Error('x');
    };
    render(
      <ScreenErrorBoundary reload={reload}>
        <Broken />
      </ScreenErrorBoundary>,
    );
    await userEvent.click(screen.getByRole('button', { name: 'Reload' }));
    expect(reload).toHaveBeenCalledTimes(1);
  });
});
