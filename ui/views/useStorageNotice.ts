// Problems with local storage, shown to the user: a write the web view refused,
// and what the desktop host found at start-up (a folder it cannot write, a
// damaged storage file it set aside).
import { useEffect, useState } from 'preact/hooks';
import { hostBridge } from '../platform/platform';
import { announceStorageProblem, STORAGE_ERROR_EVENT } from '../study/storage';

export const STORAGE_NOTICE_MS = 8000;

interface StorageStatus {
  writable: boolean;
  problem: string;
  setAside: string[];
}

const baseName = (path: string) => path.slice(path.lastIndexOf('/') + 1);

/** The host's start-up findings as texts for the user. */
export function storageMessages(status: StorageStatus): string[] {
  const out: string[] = [];
  if (status.setAside.length > 0)
    out.push(`本地数据文件已损坏，已另存为 ${status.setAside.map(baseName).join('、')}，现从空白数据开始`);
  if (!status.writable) out.push(`无法保存到本地（${status.problem}）：本次更改关闭后会丢失`);
  return out;
}

export function useStorageNotice(): [string, () => void] {
  const [text, setText] = useState('');
  useEffect(() => {
    const timers: number[] = [];
    const onProblem = (event: Event) => {
      setText(String((event as CustomEvent).detail ?? ''));
      timers.push(window.setTimeout(() => setText(''), STORAGE_NOTICE_MS));
    };
    window.addEventListener(STORAGE_ERROR_EVENT, onProblem);
    const host = hostBridge();
    host?.invoke('storage_status').then(
      (status) => storageMessages(status as StorageStatus).forEach(announceStorageProblem),
      () => undefined,
    );
    return () => {
      window.removeEventListener(STORAGE_ERROR_EVENT, onProblem);
      timers.forEach((t) => clearTimeout(t));
    };
  }, []);
  return [text, () => setText('')];
}
