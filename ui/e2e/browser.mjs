// Debian's chromium driven by playwright-core, and the static server around the built UI.
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { startServer } from './server.mjs';

export const UI = join(dirname(fileURLToPath(import.meta.url)), '..');
export const REPO = join(UI, '..');
export const RESULTS = join(UI, 'test-results');

const FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export async function startBrowser() {
  const server = await startServer([
    ['/data/', join(REPO, 'data')],
    ['/bench-engine/', process.env.VELTORI_BENCH_ENGINE ?? join(REPO, 'engine', 'wasm', 'dist')],
    ['/', join(UI, 'dist')],
  ]);
  // Playwright starts the browser on a fresh temporary profile of its own.
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: FLAGS,
    headless: true,
  });
  return {
    url: server.url,
    browser,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
