import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The module caches its voice and its subscription, so each test loads it afresh.
async function platform() {
  vi.resetModules();
  return import('./platform');
}

class FakeUtterance {
  voice: unknown = null;
  lang = '';
  rate = 1;
  onerror: (() => void) | null = null;
  constructor(public text: string) {}
}

function fakeSpeech(voices: { lang: string; name: string }[]) {
  const listeners: (() => void)[] = [];
  const speech = {
    voices,
    paused: false,
    spoken: [] as FakeUtterance[],
    cancel: vi.fn(),
    resume: vi.fn(),
    speak: vi.fn((u: FakeUtterance) => speech.spoken.push(u)),
    getVoices: () => speech.voices,
    addEventListener: (_: string, fn: () => void) => listeners.push(fn),
    removeEventListener: (_: string, fn: () => void) => {
      const at = listeners.indexOf(fn);
      if (at >= 0) listeners.splice(at, 1);
    },
    changeVoices(next: { lang: string; name: string }[]) {
      speech.voices = next;
      listeners.forEach((fn) => fn());
    },
  };
  vi.stubGlobal('speechSynthesis', speech);
  vi.stubGlobal('SpeechSynthesisUtterance', FakeUtterance);
  return speech;
}

const announced: string[] = [];
const onError = (e: Event) => announced.push((e as CustomEvent).detail);
beforeEach(() => window.addEventListener('tavro-tts-error', onError));
afterEach(() => {
  window.removeEventListener('tavro-tts-error', onError);
  announced.length = 0;
  vi.unstubAllGlobals();
  delete window.__VELTORI__;
});

describe('speak', () => {
  it('speaks Japanese at 0.9, cancelling what was playing', async () => {
    const speech = fakeSpeech([
      { lang: 'en-US', name: 'en' },
      { lang: 'JA-jp', name: 'ja' },
    ]);
    const { speak } = await platform();
    speak('食べる');
    speak('たべる');
    expect(speech.cancel).toHaveBeenCalledTimes(2);
    expect(speech.spoken.map((u) => [u.text, u.lang, u.rate, (u.voice as { name: string }).name])).toEqual([
      ['食べる', 'ja-JP', 0.9, 'ja'],
      ['たべる', 'ja-JP', 0.9, 'ja'],
    ]);
  });

  it('waits briefly for a voice list that arrives late', async () => {
    vi.useFakeTimers();
    const speech = fakeSpeech([]);
    const { speak } = await platform();
    speak('一');
    expect(speech.spoken).toHaveLength(0);
    speech.changeVoices([{ lang: 'ja-JP', name: 'late' }]);
    await vi.runAllTimersAsync();
    expect((speech.spoken[0].voice as { name: string }).name).toBe('late');
    expect(announced).toEqual([]);
    vi.useRealTimers();
  });

  it.each([
    ['voices, none Japanese', [{ lang: 'en-US', name: 'flite' }], 0],
    ['no voices at all, after the wait', [], 1000],
  ])('tells the user instead of speaking with %s', async (_, voices, wait) => {
    vi.useFakeTimers();
    const speech = fakeSpeech(voices);
    const { speak, NO_JA_VOICE } = await platform();
    speak('一');
    await vi.advanceTimersByTimeAsync(wait);
    expect(speech.spoken).toHaveLength(0);
    expect(announced).toEqual([NO_JA_VOICE]);
    vi.useRealTimers();
  });

  it('only the latest of two waiting calls speaks', async () => {
    vi.useFakeTimers();
    const speech = fakeSpeech([]);
    const { speak } = await platform();
    speak('一');
    speak('二');
    speech.changeVoices([{ lang: 'ja', name: 'ja' }]);
    await vi.runAllTimersAsync();
    expect(speech.spoken.map((u) => u.text)).toEqual(['二']);
    vi.useRealTimers();
  });

  it.each([
    ['no speech synthesis', false, '食', '当前浏览器不支持语音朗读'],
    ['an empty text', true, '', '当前浏览器不支持语音朗读'],
  ])('announces %s', async (_, available, text, message) => {
    if (available) fakeSpeech([]);
    const { speak, ttsReady } = await platform();
    expect(ttsReady()).toBe(available);
    speak(text);
    expect(announced).toEqual([message]);
  });

  it('announces a failed utterance and a throwing service', async () => {
    const speech = fakeSpeech([{ lang: 'ja-JP', name: 'ja' }]);
    const { speak } = await platform();
    speak('一');
    speech.spoken[0].onerror?.();
    expect(announced[0]).toBe('朗读失败');
    speech.speak.mockImplementation(() => {
      throw new Error('boom');
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    speak('二');
    expect(announced[1]).toBe('朗读失败');
    expect(warn).toHaveBeenCalledWith('speak error', expect.any(Error));
  });
});

describe('clipboard and host', () => {
  it.each([
    [() => Promise.resolve(), true],
    [() => Promise.reject(new Error('denied')), false],
  ])('copyText reports the outcome (%#)', async (writeText, ok) => {
    vi.stubGlobal('navigator', { clipboard: { writeText } });
    const { copyText } = await platform();
    expect(await copyText('x')).toBe(ok);
  });

  it('answers no metadata outside the host, without a call', async () => {
    const { appMeta, inDesktopHost } = await platform();
    expect(inDesktopHost()).toBe(false);
    expect(await appMeta()).toBeNull();
  });

  it('asks the host for app_meta and turns a failure into none', async () => {
    const invoke = vi.fn().mockResolvedValueOnce({ os: 'linux', arch: 'x86_64', version: '1.0.2' });
    invoke.mockRejectedValueOnce(new Error('command app_meta not found'));
    window.__VELTORI__ = { invoke };
    const { appMeta, inDesktopHost } = await platform();
    expect(inDesktopHost()).toBe(true);
    expect(await appMeta()).toEqual({ os: 'linux', arch: 'x86_64', version: '1.0.2' });
    expect(invoke).toHaveBeenCalledWith('app_meta', {}, undefined);
    expect(await appMeta()).toBeNull();
  });
});

describe('speak inside the desktop host', () => {
  const invoke = vi.fn();
  beforeEach(() => {
    invoke.mockReset();
    window.__VELTORI__ = { invoke };
  });

  it.each([
    ['a word, by its reading', '食べる', 'たべる', 'たべる'],
    ['a sentence without a reading, as written', 'とても寒い。', undefined, 'とても寒い。'],
  ])('without a Japanese voice the host reads %s', async (_, text, kana, sent) => {
    const speech = fakeSpeech([{ lang: 'en-US', name: 'English' }]);
    invoke.mockResolvedValue(true);
    const { speak } = await platform();
    speak(text, kana);
    expect(invoke).toHaveBeenCalledWith('speak', { text: sent });
    expect(speech.spoken).toHaveLength(0);
  });

  it('uses a Japanese voice of the web view when there is one', async () => {
    const speech = fakeSpeech([{ lang: 'ja-JP', name: 'Kyoko' }]);
    const { speak } = await platform();
    speak('食べる', 'たべる');
    expect(invoke).not.toHaveBeenCalled();
    expect(speech.spoken[0].text).toBe('食べる');
  });

  it('shows the speech error when the host cannot speak', async () => {
    fakeSpeech([]);
    invoke.mockRejectedValue(new Error('espeak-ng is not installed'));
    const { speak } = await platform();
    speak('食べる', 'たべる');
    await vi.waitFor(() => expect(announced).toHaveLength(1));
    expect(announced[0]).toMatch(/^朗读失败/);
  });
});
