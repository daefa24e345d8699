// Declaration generator, step 3: the compiler as `ts`, whichever way it exported itself.
if (globalThis.module && globalThis.module.exports && globalThis.module.exports.createProgram) {
    globalThis.ts = globalThis.module.exports;
}
if (!globalThis.ts || !globalThis.ts.createProgram) {
    throw new Error("failed to load the embedded TypeScript compiler");
}
