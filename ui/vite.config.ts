import { readFileSync } from 'node:fs';
import { defineConfig } from 'vitest/config';

// The version has one home, project(VERSION) in the top CMakeLists.txt.
const version = /project\(veltori VERSION ([0-9.]+)/.exec(
  readFileSync(new URL('../CMakeLists.txt', import.meta.url), 'utf8'),
)?.[1];
if (!version) throw new Error('no project(veltori VERSION ...) in CMakeLists.txt');

export default defineConfig({
  define: { __VELTORI_VERSION__: JSON.stringify(version) },
  // The host serves ui/dist at the root of its own scheme: every asset path stays relative.
  base: './',
  oxc: { jsx: { runtime: 'automatic', importSource: 'preact' } },
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 0,
    rolldownOptions: {
      output: {
        chunkFileNames: (chunk) => (chunk.name === 'hostCall' ? 'assets/core-[hash].js' : 'assets/[name]-[hash].js'),
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['**/*.test.{ts,tsx}'],
    exclude: ['node_modules/**', 'dist/**', 'e2e/**'],
  },
});
