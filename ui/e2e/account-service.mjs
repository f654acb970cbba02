// The real account service for the end-to-end tests: HTTPS on its own origin (the one the
// UI was built with), with a throw-away certificate, no proxy in between.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { REPO, UI } from './browser.mjs';

export const SERVICE = process.env.VELTORI_ACCOUNT_SERVICE ?? join(REPO, 'build', 'server', 'veltori-account');
// scripts/test builds the UI with this origin as its account service.
export const ACCOUNT_ORIGIN = process.env.VELTORI_TEST_ACCOUNT_ORIGIN ?? 'https://localhost:47443';

/** Why the service cannot be used here, or null. */
export function serviceProblem() {
  if (!existsSync(SERVICE)) return `the account service is not built: ${SERVICE}`;
  const assets = join(UI, 'dist', 'assets');
  const built =
    existsSync(assets) &&
    readdirSync(assets).some(
      (f) => f.endsWith('.js') && readFileSync(join(assets, f), 'utf8').includes(ACCOUNT_ORIGIN),
    );
  if (!built)
    return `ui/dist was not built with VITE_ACCOUNT_SERVICE_ORIGIN=${ACCOUNT_ORIGIN} (scripts/test does that)`;
  return null;
}

/** A self-signed certificate for the origin's host in dir: { cert, key }. */
export function makeCertificate(dir) {
  const host = new URL(ACCOUNT_ORIGIN).hostname;
  const cert = join(dir, 'cert.pem');
  const key = join(dir, 'key.pem');
  const made = spawnSync(
    'openssl',
    [
      'req',
      '-x509',
      '-newkey',
      'rsa:2048',
      '-nodes',
      '-days',
      '2',
      '-subj',
      `/CN=${host}`,
      '-addext',
      `subjectAltName=DNS:${host}`,
      '-keyout',
      key,
      '-out',
      cert,
    ],
    { stdio: 'ignore' },
  );
  if (made.status !== 0) throw new Error('openssl could not make a test certificate');
  return { cert, key };
}

/** Starts the service on the origin's port for the given page origins; resolves to its process. */
export function startService({ db, cert, key, allow }) {
  const port = new URL(ACCOUNT_ORIGIN).port || '443';
  const args = ['--db', db, '--listen', `127.0.0.1:${port}`, '--cert', cert, '--key', key, '--hash-cost', 'min'];
  for (const origin of allow) args.push('--allow-origin', origin);
  const child = spawn(SERVICE, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => (errors += chunk));
  return new Promise((resolve, reject) => {
    child.stdout.on('data', (chunk) => {
      if (/listening on /.test(chunk.toString())) resolve(child);
    });
    child.on('exit', (code) => reject(new Error(`account service exited with ${code}: ${errors}`)));
  });
}
