// What the tests that drive the desktop host through WebKitWebDriver share:
// the driver's HTTP calls, each with its own timeout so a stuck request fails
// instead of hanging the run, and polling until something shows.
// Plain Node: host/tests/webdriver_smoke.mjs runs it without ui/node_modules.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Calls of one WebKitWebDriver at `base`; a call gives up after `timeoutMs` (or its own `ms`). */
export function driverClient(base, { timeoutMs = 120000 } = {}) {
  return async function call(method, path, body, ms = timeoutMs) {
    let response;
    try {
      response = await fetch(base + path, {
        method,
        headers: { 'content-type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(ms),
      });
    } catch (e) {
      if (e.name === 'TimeoutError') throw new Error(`${method} ${path}: no answer within ${ms} ms`, { cause: e });
      throw e;
    }
    const json = await response.json();
    if (!response.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`);
    return json.value;
  };
}

/** Polls `probe` until it gives something truthy; throws after `ms`, naming the probe's last error if any. */
export async function until(what, probe, ms = 30000, step = 100) {
  const end = Date.now() + ms;
  for (;;) {
    let failure = null;
    const value = await probe().catch((e) => {
      failure = e;
      return null;
    });
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}${failure ? `: ${failure.message}` : ''}`);
    await sleep(step);
  }
}

/** Whether a command is on the PATH. */
export const has = (cmd) => spawnSync('sh', ['-c', `command -v ${cmd}`]).status === 0;

/** Why the suites that drive the host at `app` cannot run here, or null when they can. */
export function whyNoHost(app) {
  if (!existsSync(app)) return `no automation build of the host at ${app}`;
  if (!has('WebKitWebDriver')) return 'WebKitWebDriver is not installed';
  if (!process.env.DISPLAY && !has('xvfb-run')) return 'no display and no xvfb-run';
  return null;
}

/** A free-looking port for a driver of this run. */
export const driverPort = () => 20000 + Math.floor(Math.random() * 20000);

/**
 * Starts WebKitWebDriver (under xvfb-run when there is no display) with a fresh
 * home in `home` and `env` added; resolves with its `call` and `stop` once it is ready.
 */
export async function startDriver(home, env = {}) {
  const port = driverPort();
  const call = driverClient(`http://127.0.0.1:${port}`);
  const command = process.env.DISPLAY
    ? ['WebKitWebDriver', [`--port=${port}`]]
    : ['xvfb-run', ['-a', '-s', '-screen 0 1280x900x24', 'WebKitWebDriver', `--port=${port}`]];
  // Fresh storage: the host keeps web storage under the XDG data folder.
  const child = spawn(command[0], command[1], {
    detached: true,
    stdio: 'ignore',
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      NO_AT_BRIDGE: '1',
      ...env,
    },
  });
  const stop = () => {
    try {
      process.kill(-child.pid);
    } catch {
      // already gone
    }
  };
  try {
    await until('the driver', () => call('GET', '/status').then((v) => v.ready), 20000);
  } catch (e) {
    stop();
    throw e;
  }
  return { call, stop };
}
