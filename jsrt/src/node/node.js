// The node compatibility layer: `process`, `Buffer`, `path`, `events`, `util`, `url`, `module`,
// `os` (what the platform is, no more) and `tty` (a runtime has no terminal), built on first use and served to `node:` imports (node/builtins.cpp). Everything
// that reaches outside the runtime (environment, working folder) goes through the host's
// permission-checked natives. Run once per runtime; it gives back a function that builds the
// modules once and returns them, as the global `__tarvex_node`.
(function (natives) {
    'use strict';
    const { TextEncoder, TextDecoder, URL, URLSearchParams, queueMicrotask, performance, console } = globalThis;
    let built = null;
    return { __tarvex_node: () => (built ??= build()) };

    function build() {
        const events = makeEvents();
        const process = makeProcess(events.EventEmitter);
        const path = makePath(process);
        const buffer = makeBuffer();
        const util = makeUtil();
        const url = makeUrl(path);
        const module = makeModule();
        const os = makeOs(process);
        const tty = makeTty();
        return { process, buffer, path, events, util, url, module, os, tty };
    }

    function makeEvents() {
        const kCapture = Symbol('kCapture');
        class EventEmitter {
            static defaultMaxListeners = 10;
            constructor() { this._events = Object.create(null); this._maxListeners = undefined; }
            #list(name) { this._events ??= Object.create(null); return (this._events[name] ??= []); }
            #add(name, listener, prepend) {
                if (typeof listener !== 'function') {
                    throw new TypeError('The "listener" argument must be of type function. Received ' + typeof listener);
                }
                if (this._events?.newListener) this.emit('newListener', name, listener.listener ?? listener);
                const list = this.#list(name);
                if (prepend) list.unshift(listener); else list.push(listener);
                const max = this.getMaxListeners();
                if (max > 0 && list.length > max && !list.warned) {
                    list.warned = true;
                    console.warn(`MaxListenersExceededWarning: Possible EventEmitter memory leak detected. ${list.length} ${String(name)} listeners added.`);
                }
                return this;
            }
            #onceWrapper(name, listener) {
                const emitter = this;
                function wrapped(...args) {
                    emitter.removeListener(name, wrapped);
                    return listener.apply(this, args);
                }
                wrapped.listener = listener;
                return wrapped;
            }
            on(name, listener) { return this.#add(name, listener, false); }
            addListener(name, listener) { return this.#add(name, listener, false); }
            prependListener(name, listener) { return this.#add(name, listener, true); }
            once(name, listener) { return this.#add(name, this.#onceWrapper(name, listener), false); }
            prependOnceListener(name, listener) { return this.#add(name, this.#onceWrapper(name, listener), true); }
            off(name, listener) { return this.removeListener(name, listener); }
            removeListener(name, listener) {
                const list = this._events?.[name];
                if (!list) return this;
                const index = list.findLastIndex((l) => l === listener || l.listener === listener);
                if (index < 0) return this;
                list.splice(index, 1);
                if (list.length === 0) delete this._events[name];
                if (this._events?.removeListener) this.emit('removeListener', name, listener);
                return this;
            }
            removeAllListeners(name) {
                if (name === undefined) this._events = Object.create(null); else delete this._events?.[name];
                return this;
            }
            emit(name, ...args) {
                const list = this._events?.[name];
                if (!list || list.length === 0) {
                    if (name === 'error') {
                        const error = args[0];
                        if (error instanceof Error) throw error;
                        const wrapped = new Error('Unhandled error.' + (error === undefined ? '' : ` (${String(error)})`));
                        wrapped.context = error;
                        throw wrapped;
                    }
                    return false;
                }
                for (const listener of [...list]) listener.apply(this, args);
                return true;
            }
            listeners(name) { return (this._events?.[name] ?? []).map((l) => l.listener ?? l); }
            rawListeners(name) { return [...(this._events?.[name] ?? [])]; }
            listenerCount(name) { return this._events?.[name]?.length ?? 0; }
            eventNames() { return this._events ? Reflect.ownKeys(this._events) : []; }
            setMaxListeners(n) { this._maxListeners = n; return this; }
            getMaxListeners() { return this._maxListeners ?? EventEmitter.defaultMaxListeners; }
        }
        EventEmitter.EventEmitter = EventEmitter;
        EventEmitter.captureRejectionSymbol = Symbol.for('nodejs.rejection');
        EventEmitter[kCapture] = false;
        EventEmitter.errorMonitor = Symbol('events.errorMonitor');
        EventEmitter.once = function once(emitter, name, options = {}) {
            return new Promise((resolve, reject) => {
                const signal = options?.signal;
                if (signal?.aborted) return reject(signal.reason);
                const onError = (error) => { emitter.removeListener(name, onEvent); reject(error); };
                const onEvent = (...args) => {
                    if (name !== 'error') emitter.removeListener('error', onError);
                    resolve(args);
                };
                if (typeof emitter.addEventListener === 'function' && !(emitter instanceof EventEmitter)) {
                    emitter.addEventListener(name, (event) => resolve([event]), { once: true, signal });
                    return;
                }
                emitter.once(name, onEvent);
                if (name !== 'error') emitter.once('error', onError);
                signal?.addEventListener('abort', () => {
                    emitter.removeListener(name, onEvent);
                    emitter.removeListener('error', onError);
                    reject(signal.reason);
                }, { once: true });
            });
        };
        EventEmitter.listenerCount = (emitter, name) => emitter.listenerCount(name);
        return { default: EventEmitter, EventEmitter, once: EventEmitter.once,
                 errorMonitor: EventEmitter.errorMonitor, listenerCount: EventEmitter.listenerCount,
                 captureRejectionSymbol: EventEmitter.captureRejectionSymbol,
                 get defaultMaxListeners() { return EventEmitter.defaultMaxListeners; } };
    }

    function makeProcess(EventEmitter) {
        // Writes stay in this runtime: the program's environment is shared by every session.
        const written = new Map();
        const env = new Proxy(Object.create(null), {
            get(_, name) {
                if (typeof name !== 'string') return undefined;
                if (written.has(name)) return written.get(name);
                return natives.envGet(name);
            },
            set(_, name, value) { natives.envWrite(String(name)); written.set(String(name), String(value)); return true; },
            defineProperty(_, name, descriptor) { natives.envWrite(String(name)); written.set(String(name), String(descriptor.value)); return true; },
            deleteProperty(_, name) { natives.envWrite(String(name)); written.set(String(name), undefined); return true; },
            has(_, name) { return typeof name === 'string' && (written.has(name) ? written.get(name) !== undefined : natives.envGet(name) !== undefined); },
            ownKeys() {
                const keys = new Set(natives.envKeys());
                for (const [name, value] of written) { if (value === undefined) keys.delete(name); else keys.add(name); }
                return [...keys];
            },
            getOwnPropertyDescriptor(target, name) {
                const value = this.get(target, name);
                if (value === undefined) return undefined;
                return { value, writable: true, enumerable: true, configurable: true };
            },
        });
        // The program ends and changes its own state only through its own paths; a sandbox
        // hears that it lacks the permission.
        const unsupported = (name) => () => {
            natives.processPower(`process.${name}`);
            throw new Error(`process.${name}() is not supported in a script runtime`);
        };
        const start = performance.now();
        const process = new EventEmitter();
        const toNanoseconds = (ms) => BigInt(Math.round(ms * 1e6));
        function hrtime(previous) {
            const nanoseconds = toNanoseconds(performance.now());
            let seconds = Number(nanoseconds / 1000000000n);
            let rest = Number(nanoseconds % 1000000000n);
            if (previous) {
                seconds -= previous[0];
                rest -= previous[1];
                if (rest < 0) { seconds -= 1; rest += 1e9; }
            }
            return [seconds, rest];
        }
        hrtime.bigint = () => toNanoseconds(performance.now());
        Object.assign(process, {
            env,
            argv: ['tarvex'],
            execArgv: [],
            platform: natives.platform(),
            arch: natives.arch(),
            version: 'v18.0.0',
            versions: { node: '18.0.0', v8: natives.v8Version() },
            release: { name: 'node' },
            pid: 0,
            ppid: 0,
            title: 'tarvex',
            exitCode: undefined,
            browser: false,
            cwd: () => natives.cwd(),
            chdir: unsupported('chdir'),
            exit: unsupported('exit'),
            abort: unsupported('abort'),
            kill: unsupported('kill'),
            setuid: unsupported('setuid'),
            nextTick: (callback, ...args) => queueMicrotask(() => callback(...args)),
            hrtime,
            uptime: () => (performance.now() - start) / 1000,
            memoryUsage: () => ({ rss: 0, heapTotal: 0, heapUsed: 0, external: 0, arrayBuffers: 0 }),
            emitWarning: (warning) => console.warn(String(warning?.message ?? warning)),
            umask: () => 0o22,
        });
        return process;
    }

    function makePath(process) {
        function assertPath(value, name = 'path') {
            if (typeof value !== 'string') {
                throw new TypeError(`The "${name}" argument must be of type string. Received ${value === null ? 'null' : typeof value}`);
            }
        }
        function normalizeSegments(path, allowAboveRoot) {
            const out = [];
            for (const segment of path.split('/')) {
                if (segment === '' || segment === '.') continue;
                if (segment === '..') {
                    if (out.length > 0 && out[out.length - 1] !== '..') out.pop();
                    else if (allowAboveRoot) out.push('..');
                    continue;
                }
                out.push(segment);
            }
            return out.join('/');
        }
        const posix = {
            sep: '/',
            delimiter: ':',
            resolve(...paths) {
                let resolved = '';
                let absolute = false;
                for (let i = paths.length - 1; i >= -1 && !absolute; --i) {
                    const path = i >= 0 ? paths[i] : process.cwd();
                    assertPath(path, `paths[${i}]`);
                    if (path.length === 0) continue;
                    resolved = `${path}/${resolved}`;
                    absolute = path.startsWith('/');
                }
                resolved = normalizeSegments(resolved, !absolute);
                return absolute ? `/${resolved}` : resolved.length > 0 ? resolved : '.';
            },
            normalize(path) {
                assertPath(path);
                if (path.length === 0) return '.';
                const absolute = path.startsWith('/');
                const trailing = path.endsWith('/');
                let out = normalizeSegments(path, !absolute);
                if (out.length === 0) return absolute ? '/' : trailing ? './' : '.';
                if (trailing) out += '/';
                return absolute ? `/${out}` : out;
            },
            isAbsolute(path) { assertPath(path); return path.startsWith('/'); },
            join(...paths) {
                for (const path of paths) assertPath(path);
                const joined = paths.filter((p) => p.length > 0).join('/');
                return joined.length === 0 ? '.' : posix.normalize(joined);
            },
            relative(from, to) {
                assertPath(from, 'from');
                assertPath(to, 'to');
                if (from === to) return '';
                const a = posix.resolve(from).split('/').filter(Boolean);
                const b = posix.resolve(to).split('/').filter(Boolean);
                let common = 0;
                while (common < a.length && common < b.length && a[common] === b[common]) ++common;
                return [...Array(a.length - common).fill('..'), ...b.slice(common)].join('/');
            },
            toNamespacedPath(path) { return path; },
            dirname(path) {
                assertPath(path);
                if (path.length === 0) return '.';
                let end = path.length;
                while (end > 1 && path[end - 1] === '/') --end;
                const slash = path.lastIndexOf('/', end - 1);
                if (slash < 0) return '.';
                if (slash === 0) return '/';
                let cut = slash;
                while (cut > 1 && path[cut - 1] === '/') --cut;
                return path.slice(0, cut);
            },
            basename(path, suffix = undefined) {
                assertPath(path);
                let end = path.length;
                while (end > 0 && path[end - 1] === '/') --end;
                const base = path.slice(path.lastIndexOf('/', end - 1) + 1, end);
                if (suffix !== undefined && base !== suffix && base.endsWith(suffix)) {
                    return base.slice(0, base.length - suffix.length);
                }
                return base;
            },
            extname(path) {
                const base = posix.basename(path);
                const dot = base.lastIndexOf('.');
                return dot <= 0 ? '' : base.slice(dot);
            },
            parse(path) {
                assertPath(path);
                const root = path.startsWith('/') ? '/' : '';
                const base = posix.basename(path);
                const ext = posix.extname(path);
                let dir = posix.dirname(path);
                if (dir === '.' && !path.startsWith('.')) dir = '';
                return { root, dir, base, ext, name: ext ? base.slice(0, -ext.length) : base };
            },
            format(object) {
                const dir = object.dir || object.root || '';
                const base = object.base || `${object.name || ''}${object.ext ? (object.ext.startsWith('.') ? '' : '.') + object.ext : ''}`;
                if (!dir) return base;
                return dir === object.root ? `${dir}${base}` : `${dir}/${base}`;
            },
            matchesGlob() { throw new Error('path.matchesGlob is not supported in a script runtime'); },
        };
        posix.posix = posix;
        posix.win32 = null;
        return posix;
    }

    function makeBuffer() {
        const kBase64 = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
        const kBase64Values = new Map([...kBase64].map((c, i) => [c, i]).concat([['-', 62], ['_', 63]]));
        const encoder = new TextEncoder();
        const kEncodings = ['utf8', 'utf-8', 'hex', 'base64', 'base64url', 'latin1', 'binary', 'ascii', 'ucs2', 'ucs-2', 'utf16le', 'utf-16le'];
        function normalizeEncoding(encoding = 'utf8') {
            const lower = String(encoding).toLowerCase();
            if (!kEncodings.includes(lower)) throw new TypeError(`Unknown encoding: ${encoding}`);
            return { 'utf-8': 'utf8', binary: 'latin1', 'ucs-2': 'utf16le', ucs2: 'utf16le', 'utf-16le': 'utf16le' }[lower] ?? lower;
        }
        function bytesFromString(text, encoding) {
            switch (normalizeEncoding(encoding)) {
            case 'utf8': return encoder.encode(text);
            case 'hex': {
                const out = new Uint8Array(Math.floor(text.length / 2));
                let i = 0;
                for (; i < out.length; ++i) {
                    const byte = Number.parseInt(text.substr(i * 2, 2), 16);
                    if (Number.isNaN(byte)) break;
                    out[i] = byte;
                }
                return out.subarray(0, i);
            }
            case 'base64':
            case 'base64url': {
                const out = [];
                let bits = 0, value = 0;
                for (const c of text) {
                    const digit = kBase64Values.get(c);
                    if (digit === undefined) continue;
                    value = (value << 6) | digit;
                    bits += 6;
                    if (bits >= 8) { bits -= 8; out.push((value >> bits) & 0xFF); }
                }
                return new Uint8Array(out);
            }
            case 'latin1':
            case 'ascii': return Uint8Array.from(text, (c) => c.charCodeAt(0) & 0xFF);
            case 'utf16le': {
                const out = new Uint8Array(text.length * 2);
                for (let i = 0; i < text.length; ++i) {
                    const unit = text.charCodeAt(i);
                    out[i * 2] = unit & 0xFF;
                    out[i * 2 + 1] = unit >> 8;
                }
                return out;
            }
            }
            return encoder.encode(text);
        }
        function stringFromBytes(bytes, encoding) {
            switch (normalizeEncoding(encoding)) {
            case 'utf8': return new TextDecoder().decode(bytes);
            case 'hex': return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');
            case 'base64':
            case 'base64url': {
                const url = normalizeEncoding(encoding) === 'base64url';
                const alphabet = url ? kBase64.slice(0, 62) + '-_' : kBase64;
                let out = '';
                for (let i = 0; i < bytes.length; i += 3) {
                    const n = (bytes[i] << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
                    out += alphabet[(n >> 18) & 63] + alphabet[(n >> 12) & 63];
                    out += i + 1 < bytes.length ? alphabet[(n >> 6) & 63] : url ? '' : '=';
                    out += i + 2 < bytes.length ? alphabet[n & 63] : url ? '' : '=';
                }
                return out;
            }
            case 'latin1': {
                let out = '';
                for (let i = 0; i < bytes.length; i += 8192) out += String.fromCharCode(...bytes.subarray(i, i + 8192));
                return out;
            }
            case 'ascii': {
                let out = '';
                for (const byte of bytes) out += String.fromCharCode(byte & 0x7F);
                return out;
            }
            case 'utf16le': {
                let out = '';
                for (let i = 0; i + 1 < bytes.length; i += 2) out += String.fromCharCode(bytes[i] | (bytes[i + 1] << 8));
                return out;
            }
            }
            return '';
        }

        class Buffer extends Uint8Array {
            static from(value, encodingOrOffset, length) {
                if (typeof value === 'string') return toBuffer(bytesFromString(value, encodingOrOffset));
                if (value instanceof ArrayBuffer || (typeof SharedArrayBuffer === 'function' && value instanceof SharedArrayBuffer)) {
                    const offset = encodingOrOffset ?? 0;
                    return new Buffer(value, offset, length ?? value.byteLength - offset);
                }
                if (ArrayBuffer.isView(value)) {
                    return toBuffer(new Uint8Array(value.buffer, value.byteOffset, value.byteLength).slice());
                }
                if (value?.type === 'Buffer' && Array.isArray(value.data)) return toBuffer(Uint8Array.from(value.data));
                if (Array.isArray(value) || typeof value?.length === 'number') return toBuffer(Uint8Array.from(value));
                throw new TypeError('The first argument must be of type string or an instance of Buffer, ArrayBuffer, or Array or an Array-like Object.');
            }
            static alloc(size, fill = undefined, encoding = undefined) {
                const buffer = new Buffer(checkedSize(size));
                if (fill !== undefined && fill !== 0) buffer.fill(fill, 0, buffer.length, encoding);
                return buffer;
            }
            static allocUnsafe(size) { return new Buffer(checkedSize(size)); }
            static allocUnsafeSlow(size) { return new Buffer(checkedSize(size)); }
            static isBuffer(value) { return value instanceof Buffer; }
            static isEncoding(encoding) { return typeof encoding === 'string' && kEncodings.includes(encoding.toLowerCase()); }
            static byteLength(value, encoding = 'utf8') {
                if (typeof value !== 'string') return value.byteLength;
                return bytesFromString(value, encoding).length;
            }
            static concat(list, totalLength = undefined) {
                const total = totalLength ?? list.reduce((sum, item) => sum + item.length, 0);
                const out = Buffer.alloc(total);
                let offset = 0;
                for (const item of list) {
                    if (offset >= total) break;
                    const part = item.subarray(0, total - offset);
                    out.set(part, offset);
                    offset += part.length;
                }
                return out;
            }
            static compare(a, b) { return a.compare(b); }
            get parent() { return this.buffer; }
            get offset() { return this.byteOffset; }
            toString(encoding = 'utf8', start = 0, end = this.length) {
                return stringFromBytes(this.subarray(Math.max(0, start), Math.min(this.length, end)), encoding);
            }
            toJSON() { return { type: 'Buffer', data: Array.from(this) }; }
            equals(other) { return this.compare(other) === 0; }
            compare(other, targetStart = 0, targetEnd = other.length, sourceStart = 0, sourceEnd = this.length) {
                const a = this.subarray(sourceStart, sourceEnd);
                const b = other.subarray(targetStart, targetEnd);
                for (let i = 0; i < Math.min(a.length, b.length); ++i) {
                    if (a[i] !== b[i]) return a[i] < b[i] ? -1 : 1;
                }
                return a.length === b.length ? 0 : a.length < b.length ? -1 : 1;
            }
            copy(target, targetStart = 0, sourceStart = 0, sourceEnd = this.length) {
                const part = this.subarray(sourceStart, Math.min(sourceEnd, sourceStart + target.length - targetStart));
                target.set(part, targetStart);
                return part.length;
            }
            write(text, offset = 0, length = undefined, encoding = 'utf8') {
                if (typeof offset === 'string') { encoding = offset; offset = 0; }
                if (typeof length === 'string') { encoding = length; length = undefined; }
                const bytes = bytesFromString(text, encoding);
                const count = Math.min(bytes.length, length ?? Infinity, this.length - offset);
                this.set(bytes.subarray(0, count), offset);
                return count;
            }
            fill(value, offset = 0, end = this.length, encoding = 'utf8') {
                if (typeof offset === 'string') { encoding = offset; offset = 0; end = this.length; }
                if (typeof value === 'number') return super.fill(value & 0xFF, offset, end);
                const bytes = typeof value === 'string' ? bytesFromString(value, encoding) : new Uint8Array(value);
                if (bytes.length === 0) return super.fill(0, offset, end);
                for (let i = offset; i < end; ++i) this[i] = bytes[(i - offset) % bytes.length];
                return this;
            }
            indexOf(value, offset = 0, encoding = 'utf8') {
                if (typeof value === 'number') return super.indexOf(value & 0xFF, offset);
                const needle = typeof value === 'string' ? bytesFromString(value, encoding) : value;
                for (let i = offset < 0 ? Math.max(0, this.length + offset) : offset; i + needle.length <= this.length; ++i) {
                    let found = true;
                    for (let j = 0; j < needle.length && found; ++j) found = this[i + j] === needle[j];
                    if (found) return i;
                }
                return -1;
            }
            includes(value, offset = 0, encoding = 'utf8') { return this.indexOf(value, offset, encoding) !== -1; }
            slice(start, end) { return this.subarray(start, end); }
            subarray(start, end) { const part = super.subarray(start, end); Object.setPrototypeOf(part, Buffer.prototype); return part; }
        }
        for (const [name, size, method, little] of [
            ['UInt8', 1, 'Uint8'], ['Int8', 1, 'Int8'],
            ['UInt16LE', 2, 'Uint16', true], ['UInt16BE', 2, 'Uint16', false],
            ['Int16LE', 2, 'Int16', true], ['Int16BE', 2, 'Int16', false],
            ['UInt32LE', 4, 'Uint32', true], ['UInt32BE', 4, 'Uint32', false],
            ['Int32LE', 4, 'Int32', true], ['Int32BE', 4, 'Int32', false],
            ['FloatLE', 4, 'Float32', true], ['FloatBE', 4, 'Float32', false],
            ['DoubleLE', 8, 'Float64', true], ['DoubleBE', 8, 'Float64', false],
            ['BigUInt64LE', 8, 'BigUint64', true], ['BigUInt64BE', 8, 'BigUint64', false],
            ['BigInt64LE', 8, 'BigInt64', true], ['BigInt64BE', 8, 'BigInt64', false]]) {
            const view = (buffer) => new DataView(buffer.buffer, buffer.byteOffset, buffer.byteLength);
            const check = (buffer, offset) => {
                if (!Number.isInteger(offset) || offset < 0 || offset + size > buffer.length) {
                    throw new RangeError(`The value of "offset" is out of range. It must be >= 0 and <= ${buffer.length - size}. Received ${offset}`);
                }
            };
            Buffer.prototype[`read${name}`] = function (offset = 0) { check(this, offset); return view(this)[`get${method}`](offset, little); };
            Buffer.prototype[`write${name}`] = function (value, offset = 0) { check(this, offset); view(this)[`set${method}`](offset, value, little); return offset + size; };
            if (name.startsWith('UInt')) {
                Buffer.prototype[`readUint${name.slice(4)}`] = Buffer.prototype[`read${name}`];
                Buffer.prototype[`writeUint${name.slice(4)}`] = Buffer.prototype[`write${name}`];
            }
        }
        function toBuffer(bytes) { return new Buffer(bytes.buffer, bytes.byteOffset, bytes.byteLength); }
        function checkedSize(size) {
            if (typeof size !== 'number' || size < 0 || !Number.isFinite(size)) {
                throw new RangeError(`The argument 'size' is invalid. Received ${size}`);
            }
            return Math.floor(size);
        }
        Buffer.poolSize = 8192;
        const kMaxLength = 2 ** 32;
        return { Buffer, kMaxLength, constants: { MAX_LENGTH: kMaxLength, MAX_STRING_LENGTH: 2 ** 29 - 24 },
                 atob: globalThis.atob, btoa: globalThis.btoa, Blob: globalThis.Blob };
    }

    function makeUtil() {
        const custom = Symbol.for('nodejs.util.promisify.custom');
        const inspectCustom = Symbol.for('nodejs.util.inspect.custom');
        function inspect(value, options = {}) {
            const depth = options?.depth ?? 2;
            const seen = new Set();
            function show(v, level) {
                if (typeof v === 'string') return level === 0 ? `'${v}'` : `'${v.replace(/'/g, "\\'")}'`;
                if (typeof v === 'bigint') return `${v}n`;
                if (typeof v === 'symbol') return v.toString();
                if (typeof v === 'function') return `[Function: ${v.name || '(anonymous)'}]`;
                if (v === null || typeof v !== 'object') return String(v);
                if (typeof v[inspectCustom] === 'function') return String(v[inspectCustom](depth - level, options));
                if (seen.has(v)) return '[Circular *1]';
                if (v instanceof Error) return v.stack ?? String(v);
                if (v instanceof Date) return v.toISOString();
                if (v instanceof RegExp) return String(v);
                if (level > depth) return Array.isArray(v) ? '[Array]' : '[Object]';
                seen.add(v);
                let out;
                if (Array.isArray(v)) {
                    out = v.length === 0 ? '[]' : `[ ${v.map((item) => show(item, level + 1)).join(', ')} ]`;
                } else if (v instanceof Map) {
                    out = `Map(${v.size}) {${[...v].map(([k, x]) => ` ${show(k, level + 1)} => ${show(x, level + 1)}`).join(',')}${v.size ? ' ' : ''}}`;
                } else if (v instanceof Set) {
                    out = `Set(${v.size}) {${[...v].map((x) => ` ${show(x, level + 1)}`).join(',')}${v.size ? ' ' : ''}}`;
                } else {
                    const keys = Object.keys(v);
                    const name = v.constructor && v.constructor !== Object ? `${v.constructor.name} ` : '';
                    const key = (k) => (/^[A-Za-z_$][\w$]*$/.test(k) ? k : `'${k}'`);
                    out = keys.length === 0 ? `${name}{}` : `${name}{ ${keys.map((k) => `${key(k)}: ${show(v[k], level + 1)}`).join(', ')} }`;
                }
                seen.delete(v);
                return out;
            }
            return show(value, 0).replace(/^'(.*)'$/s, (m) => m);
        }
        inspect.custom = inspectCustom;
        function format(first, ...args) {
            if (typeof first !== 'string') return [first, ...args].map((a) => (typeof a === 'string' ? a : inspect(a))).join(' ');
            let index = 0;
            let out = first.replace(/%([sdifjoOc%])/g, (match, kind) => {
                if (kind === '%') return '%';
                if (index >= args.length) return match;
                const arg = args[index++];
                switch (kind) {
                case 's': return typeof arg === 'string' ? arg : typeof arg === 'object' && arg !== null ? inspect(arg, { depth: 0 }) : String(arg);
                case 'd': return typeof arg === 'bigint' ? `${arg}n` : String(Number(arg));
                case 'i': return typeof arg === 'bigint' ? `${arg}n` : String(Number.parseInt(arg, 10));
                case 'f': return String(Number.parseFloat(arg));
                case 'j': try { return JSON.stringify(arg); } catch { return '[Circular]'; }
                case 'o':
                case 'O': return inspect(arg);
                case 'c': return '';
                }
                return match;
            });
            for (; index < args.length; ++index) out += ' ' + (typeof args[index] === 'string' ? args[index] : inspect(args[index]));
            return out;
        }
        function promisify(original) {
            if (typeof original !== 'function') throw new TypeError('The "original" argument must be of type function');
            if (original[custom]) return original[custom];
            function promisified(...args) {
                return new Promise((resolve, reject) => {
                    original.call(this, ...args, (error, ...values) => {
                        if (error) reject(error); else resolve(values.length > 1 ? values : values[0]);
                    });
                });
            }
            Object.setPrototypeOf(promisified, Object.getPrototypeOf(original));
            return Object.defineProperties(promisified, Object.getOwnPropertyDescriptors(original));
        }
        promisify.custom = custom;
        function callbackify(original) {
            return function (...args) {
                const callback = args.pop();
                original.apply(this, args).then((value) => queueMicrotask(() => callback(null, value)),
                                                (error) => queueMicrotask(() => callback(error ?? new Error('Promise was rejected with a falsy value'))));
            };
        }
        function inherits(constructor, superConstructor) {
            Object.defineProperty(constructor, 'super_', { value: superConstructor, writable: true, configurable: true });
            Object.setPrototypeOf(constructor.prototype, superConstructor.prototype);
        }
        function deprecate(fn, message) {
            let warned = false;
            return function (...args) {
                if (!warned) { warned = true; console.warn(`DeprecationWarning: ${message}`); }
                return new.target ? Reflect.construct(fn, args, new.target) : fn.apply(this, args);
            };
        }
        const tag = (v) => Object.prototype.toString.call(v).slice(8, -1);
        const types = {
            isPromise: (v) => v instanceof Promise,
            isDate: (v) => v instanceof Date,
            isRegExp: (v) => v instanceof RegExp,
            isMap: (v) => v instanceof Map,
            isSet: (v) => v instanceof Set,
            isNativeError: (v) => v instanceof Error,
            isTypedArray: (v) => ArrayBuffer.isView(v) && !(v instanceof DataView),
            isUint8Array: (v) => v instanceof Uint8Array,
            isArrayBuffer: (v) => v instanceof ArrayBuffer,
            isAnyArrayBuffer: (v) => v instanceof ArrayBuffer || tag(v) === 'SharedArrayBuffer',
            isArrayBufferView: (v) => ArrayBuffer.isView(v),
            isAsyncFunction: (v) => tag(v) === 'AsyncFunction',
            isGeneratorFunction: (v) => tag(v) === 'GeneratorFunction' || tag(v) === 'AsyncGeneratorFunction',
            isBoxedPrimitive: (v) => ['Number', 'String', 'Boolean', 'BigInt', 'Symbol'].includes(tag(v)) && typeof v === 'object',
            isWeakMap: (v) => v instanceof WeakMap,
            isWeakSet: (v) => v instanceof WeakSet,
            isProxy: () => false,
        };
        function isDeepStrictEqual(a, b) {
            if (Object.is(a, b)) return true;
            if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
            if (Object.getPrototypeOf(a) !== Object.getPrototypeOf(b)) return false;
            const keys = Object.keys(a);
            if (keys.length !== Object.keys(b).length) return false;
            return keys.every((key) => Object.hasOwn(b, key) && isDeepStrictEqual(a[key], b[key]));
        }
        return {
            format, inspect, promisify, callbackify, inherits, deprecate, types, isDeepStrictEqual,
            isArray: Array.isArray,
            TextEncoder, TextDecoder,
            debuglog: () => () => {},
            stripVTControlCharacters: (text) => String(text).replace(/\x1b\[[0-9;]*[A-Za-z]/g, ''),
            toUSVString: (text) => new TextDecoder().decode(new TextEncoder().encode(String(text))),
        };
    }

    function makeUrl(path) {
        function fileURLToPath(value) {
            const href = typeof value === 'string' ? new URL(value).href : value.href;
            return natives.fileUrlToPath(href);
        }
        function pathToFileURL(filePath) {
            return new URL(natives.pathToFileUrl(path.resolve(String(filePath))));
        }
        function format(value) {
            if (value instanceof URL) return value.href;
            if (typeof value === 'string') return value;
            const protocol = value.protocol ? (value.protocol.endsWith(':') ? value.protocol : `${value.protocol}:`) : '';
            const slashes = value.slashes || ['http:', 'https:', 'ftp:', 'file:', 'ws:', 'wss:'].includes(protocol) ? '//' : '';
            const host = value.host ?? (value.hostname ? `${value.hostname}${value.port ? `:${value.port}` : ''}` : '');
            const auth = value.auth ? `${value.auth}@` : '';
            const search = value.search ?? (value.query ? `?${new URLSearchParams(value.query)}` : '');
            return `${protocol}${host || slashes === '//' ? slashes : ''}${auth}${host}${value.pathname ?? ''}${search}${value.hash ?? ''}`;
        }
        return {
            URL, URLSearchParams, fileURLToPath, pathToFileURL, format,
            domainToASCII: (domain) => { try { return new URL(`http://${domain}`).hostname; } catch { return ''; } },
        };
    }

    // What libraries ask to pick their output: the platform, never the machine's names or users.
    function makeOs(process) {
        return {
            EOL: '\n',
            devNull: '/dev/null',
            platform: () => process.platform,
            arch: () => process.arch,
            type: () => ({ linux: 'Linux', darwin: 'Darwin', win32: 'Windows_NT' })[process.platform] ?? process.platform,
            release: () => natives.osRelease(),
            endianness: () => (new Uint8Array(new Uint16Array([1]).buffer)[0] === 1 ? 'LE' : 'BE'),
        };
    }

    // Script output goes to panes, never to a terminal.
    function makeTty() {
        return { isatty: () => false };
    }

    function makeModule() {
        let factory = null;
        function createRequire(from) {
            const filename = from instanceof URL || String(from).startsWith('file:') ? makeUrl(makePath({ cwd: natives.cwd })).fileURLToPath(from) : String(from);
            // The npm extension's CommonJS loader, where the runtime has one.
            const make = factory ?? globalThis[Symbol.for('tarvex.npm.commonjs')]?.createRequire;
            if (!make) throw new Error('createRequire needs the CommonJS loader, which this runtime does not have');
            return make(filename);
        }
        return {
            createRequire,
            builtinModules: ['buffer', 'events', 'module', 'os', 'path', 'process', 'tty', 'url', 'util'],
            isBuiltin: (name) => ['buffer', 'events', 'module', 'os', 'path', 'process', 'tty', 'url', 'util'].includes(String(name).replace(/^node:/, '')),
            // The CommonJS loader hands over how it makes `require` functions.
            setRequireFactory: (make) => { factory = make; },
        };
    }
})
