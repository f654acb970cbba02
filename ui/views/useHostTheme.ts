// Inside the desktop host, the menu bar and the shell's dialogs follow the page's theme choice.
import { useEffect } from 'preact/hooks';
import { inDesktopHost } from '../platform/platform';

export function useHostTheme(choice: string): void {
  useEffect(() => {
    if (!inDesktopHost()) return;
    const theme = choice === 'dark' || choice === 'light' ? choice : 'auto';
    import('../platform/hostCall')
      .then(({ invoke }) => invoke('plugin:window|set_theme', { theme }))
      .catch(() => {
        // An older host without the command keeps its own look.
      });
  }, [choice]);
}
