// CommonJS for npm packages: each file runs once inside the classic function wrapper, and its
// module object is kept by real path.
import {
  op_tarvex_require_compile,
  op_tarvex_require_read,
  op_tarvex_require_resolve,
} from "ext:core/ops";

const cache = Object.create(null);

function dirname(path) {
  const slash = path.lastIndexOf("/");
  return slash <= 0 ? "/" : path.slice(0, slash);
}

function fileUrl(path) {
  return "file://" + encodeURI(path).replace(/[?#]/g, encodeURIComponent);
}

// What `require` gives for each builtin the node layer serves: Node hands out the module
// object itself, and for events the emitter class.
const nodeLayerObjects = {
  buffer: "buffer", events: "events", module: "module", os: "os", path: "path",
  "path/posix": "path", process: "process", tty: "tty", url: "url", util: "util",
};

function builtin(name) {
  const member = nodeLayerObjects[name.slice("node:".length)];
  const layer = member ? globalThis.__tarvex_node : undefined;
  if (typeof layer === "function") {
    const object = layer()[member];
    return member === "events" ? object.EventEmitter : object;
  }
  throw new Error(`node builtin ${name} was not handled by the node compatibility layer`);
}

function makeRequire(parentPath, parentModule) {
  function resolve(specifier) {
    if (typeof specifier !== "string") {
      throw new TypeError("The \"id\" argument must be of type string");
    }
    return op_tarvex_require_resolve(specifier, parentPath);
  }
  resolve.paths = () => [];
  function require(specifier) {
    const resolved = resolve(specifier);
    if (resolved.startsWith("node:")) return builtin(resolved);
    return load(resolved, parentModule);
  }
  require.resolve = resolve;
  require.cache = cache;
  require.main = undefined;
  require.extensions = Object.create(null);
  return require;
}

class Module {
  constructor(path, parent) {
    this.id = path;
    this.filename = path;
    this.path = dirname(path);
    this.exports = {};
    this.loaded = false;
    this.children = [];
    this.parent = parent;
    this.paths = [];
    this.require = makeRequire(path, this);
  }
}

function load(path, parent) {
  const cached = cache[path];
  if (cached) return cached.exports;
  const module = new Module(path, parent);
  cache[path] = module;
  if (parent) parent.children.push(module);
  try {
    let text = op_tarvex_require_read(path);
    if (path.endsWith(".json")) {
      module.exports = JSON.parse(text);
    } else {
      if (text.startsWith("#!")) text = "//" + text;
      const body = op_tarvex_require_compile(text, fileUrl(path), path);
      body.call(module.exports, module.exports, module.require, module, path, dirname(path));
    }
  } catch (error) {
    delete cache[path];
    throw error;
  }
  module.loaded = true;
  return module.exports;
}

Object.defineProperty(globalThis, Symbol.for("tarvex.npm.commonjs"), {
  value: Object.freeze({
    load: (path) => load(path, undefined),
    createRequire: (path) => makeRequire(path, undefined),
  }),
});
