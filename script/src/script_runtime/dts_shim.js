// Declaration generator, step 1: the CommonJS-style globals the TypeScript compiler looks for
// when it loads, without pretending to be Node (there is no `require`).
globalThis.module = { exports: {} };
globalThis.exports = globalThis.module.exports;
if (typeof globalThis.process === "undefined") {
    globalThis.process = {
        argv: [],
        env: {},
        platform: "linux",
        cwd: () => "/",
        nextTick: (callback) => callback(),
    };
}
if (typeof globalThis.console === "undefined") {
    const ignore = () => {};
    globalThis.console = { log: ignore, error: ignore, warn: ignore, info: ignore, debug: ignore };
}
