// The Anki export: through the desktop host's save dialog, or as a browser download.
import { downloadCsv } from '../study/download';
import { inDesktopHost } from '../platform/platform';

/** veltori-favorites-YYYY-MM-DD.csv, by the local calendar date. */
export function exportFileName(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `veltori-favorites-${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}.csv`;
}

interface SaveAnswer {
  path?: string;
  cancelled?: boolean;
}

/** Saves the CSV and returns what to tell the user; "" when the user backed out. */
export async function exportCsv(text: string, count: number, now: Date = new Date()): Promise<string> {
  const name = exportFileName(now);
  if (!inDesktopHost()) {
    downloadCsv(text, name);
    return `已导出 ${count} 条：${name}（浏览器下载文件夹）`;
  }
  try {
    const { invoke } = await import('../platform/hostCall');
    const answer = await invoke<SaveAnswer>('plugin:dialog|save_text', { name, text });
    if (answer?.cancelled) return '';
    if (typeof answer?.path !== 'string') return '导出失败';
    return `已导出 ${count} 条：${answer.path}`;
  } catch (error) {
    const reason = error instanceof Error ? error.message : String(error);
    return reason ? `导出失败：${reason}` : '导出失败';
  }
}
