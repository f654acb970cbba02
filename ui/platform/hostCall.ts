// The host bridge's call module, loaded only inside the desktop host.

declare global {
  interface Window {
    __VELTORI__?: {
      invoke(command: string, args?: unknown, options?: unknown): Promise<unknown>;
      /** Set by a host that holds the dictionary natively. */
      readonly dictionary?: boolean;
    };
  }
}

export function invoke<T>(command: string, args: Record<string, unknown> = {}, options?: unknown): Promise<T> {
  const bridge = window.__VELTORI__;
  if (!bridge) return Promise.reject(new Error('no desktop host bridge'));
  return bridge.invoke(command, args, options) as Promise<T>;
}
