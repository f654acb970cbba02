// The emscripten loader of the WebAssembly engine (built into engine/wasm/dist); its
// types are engine/wasm/veltori-engine.d.ts, which engine.ts applies.
declare module '*/veltori-engine.mjs' {
  const createVeltoriEngine: (options: { wasmBinary: ArrayBuffer | Uint8Array }) => Promise<unknown>;
  export default createVeltoriEngine;
}
