// Set by vite.config.ts from the project's one version number.
declare const __VELTORI_VERSION__: string;
