import { afterEach, describe, expect, it, vi } from 'vitest';
import { downloadCsv } from './download';

describe('downloadCsv', () => {
  afterEach(() => vi.useRealTimers());

  it('downloads the UTF-8 bytes under the default name and releases the URL after 5 s', async () => {
    vi.useFakeTimers();
    const blobs: Blob[] = [];
    const create = vi.fn((blob: Blob) => {
      blobs.push(blob);
      return 'blob:csv';
    });
    const revoke = vi.fn();
    vi.stubGlobal('URL', { ...URL, createObjectURL: create, revokeObjectURL: revoke });
    const clicked: HTMLAnchorElement[] = [];
    const click = vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(function (this: HTMLAnchorElement) {
      clicked.push(this);
    });

    downloadCsv('\uFEFF表記\r\n"a"');
    expect(clicked).toHaveLength(1);
    expect(clicked[0].download).toBe('morvena-anki.csv');
    expect(clicked[0].isConnected).toBe(false);
    expect(blobs[0].type).toBe('text/csv;charset=utf-8');
    const bytes = new Uint8Array(await blobs[0].arrayBuffer());
    expect([...bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf]);

    vi.advanceTimersByTime(4999);
    expect(revoke).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(revoke).toHaveBeenCalledWith('blob:csv');
    click.mockRestore();
    vi.unstubAllGlobals();
  });
});
