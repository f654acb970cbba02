// The platform services views use: speech, clipboard and the desktop host.

export const TTS_ERROR_EVENT = 'tavro-tts-error';

export interface AppMeta {
  os: string;
  arch: string;
  version: string;
}

let cachedVoice: SpeechSynthesisVoice | null = null;
let watchingVoices = false;

function synth(): SpeechSynthesis | null {
  return typeof window !== 'undefined' && 'speechSynthesis' in window ? window.speechSynthesis : null;
}

function announce(message: string): void {
  try {
    window.dispatchEvent(new CustomEvent(TTS_ERROR_EVENT, { detail: message }));
  } catch {
    // Nobody to tell.
  }
}

export function ttsReady(): boolean {
  return synth() !== null;
}

/** The first voice whose language tag starts with "ja", cached until the voice list changes. */
export function jaVoice(): SpeechSynthesisVoice | null {
  const speech = synth();
  if (!speech) return null;
  if (!watchingVoices) {
    watchingVoices = true;
    try {
      // Voice lists often arrive after the first call.
      speech.addEventListener('voiceschanged', () => {
        cachedVoice = null;
        jaVoice();
      });
    } catch {
      // No change notices: the current list is all there is.
    }
  }
  if (cachedVoice) return cachedVoice;
  const voice = speech.getVoices().find((v) => v.lang.toLowerCase().startsWith('ja')) ?? null;
  if (voice) cachedVoice = voice;
  return voice;
}

/** How long a first call waits for a voice list that has not arrived yet. */
export const VOICE_WAIT_MS = 1000;
export const NO_JA_VOICE = '朗读失败：未找到日语语音，请在系统中安装日语语音后重试';

let lastRequest = 0;

function waitForVoices(speech: SpeechSynthesis): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(done, VOICE_WAIT_MS);
    function done() {
      clearTimeout(timer);
      try {
        speech.removeEventListener?.('voiceschanged', done);
      } catch {
        // Nothing to unsubscribe.
      }
      resolve();
    }
    try {
      speech.addEventListener('voiceschanged', done);
    } catch {
      // No change notices: the timer decides.
    }
  });
}

function say(speech: SpeechSynthesis, text: string, voice: SpeechSynthesisVoice): void {
  try {
    if (speech.paused) speech.resume();
    const utterance = new SpeechSynthesisUtterance(text);
    utterance.voice = voice;
    utterance.lang = 'ja-JP';
    utterance.rate = 0.9;
    utterance.onerror = () => announce('朗读失败');
    speech.speak(utterance);
  } catch (error) {
    announce('朗读失败');
    console.warn('speak error', error);
  }
}

/**
 * Reads Japanese text aloud with a Japanese voice; without one the user is told instead of
 * hearing nothing. `kana`, the text's reading, is what the desktop host's own speech reads
 * when the web view has no Japanese voice (it cannot read kanji).
 */
export function speak(text: string, kana?: string): void {
  const speech = synth();
  const host = hostBridge();
  if (host && text && !jaVoice()) {
    speech?.cancel();
    host.invoke('speak', { text: kana || text }).catch(() => announce(NO_JA_VOICE));
    return;
  }
  if (!speech || !text) {
    announce('当前浏览器不支持语音朗读');
    return;
  }
  const request = ++lastRequest;
  try {
    speech.cancel();
  } catch (error) {
    announce('朗读失败');
    console.warn('speak error', error);
    return;
  }
  const voice = jaVoice();
  if (voice) {
    say(speech, text, voice);
    return;
  }
  let known = 0;
  try {
    known = speech.getVoices().length;
  } catch {
    // Unknown: wait as for a late list.
  }
  if (known > 0) {
    announce(NO_JA_VOICE);
    return;
  }
  // Voice lists often arrive after the first call.
  void waitForVoices(speech).then(() => {
    if (request !== lastRequest) return;
    const late = jaVoice();
    if (late) say(speech, text, late);
    else announce(NO_JA_VOICE);
  });
}

export async function copyText(text: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

/** The desktop host's bridge, or null in a plain browser. */
export function hostBridge(): Window['__VELTORI__'] | null {
  return typeof window !== 'undefined' ? (window.__VELTORI__ ?? null) : null;
}

export function inDesktopHost(): boolean {
  return hostBridge() !== null;
}

export async function appMeta(): Promise<AppMeta | null> {
  if (!inDesktopHost()) return null;
  try {
    const { invoke } = await import('./hostCall');
    return await invoke<AppMeta>('app_meta');
  } catch {
    return null;
  }
}
