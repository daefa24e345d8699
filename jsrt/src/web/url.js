// URL and URLSearchParams over the host's URL parser, the same one module specifiers go
// through, so a script and the loader read every URL alike. Run once per runtime before any
// user code; it gives back the classes to install.
(function (natives) {
    'use strict';
    const { urlParse, urlSet, formParse, formSerialize, blobUrlCreate, blobUrlRevoke } = natives;
    // Indexes of the parts urlParse and urlSet give back.
    const HREF = 0, PROTOCOL = 1, USERNAME = 2, PASSWORD = 3, HOST = 4, HOSTNAME = 5, PORT = 6,
          PATHNAME = 7, SEARCH = 8, HASH = 9, ORIGIN = 10;
    // The setters' parts, in the host's order.
    const SETTABLE = ['protocol', 'username', 'password', 'host', 'hostname', 'port', 'pathname',
                      'search', 'hash'];

    function requireArguments(count, given, what) {
        if (given >= count) return;
        throw new TypeError(`Failed to ${what}: ${count} argument required, but only ${given} present.`);
    }

    const paramsToken = Symbol('URLSearchParams');

    class URLSearchParams {
        #pairs = [];
        #url = null; // the URL whose query this is, kept in step

        constructor(init = undefined, token = undefined, url = undefined) {
            if (token === paramsToken) {
                this.#url = url;
                this.#pairs = readPairs(init);
                return;
            }
            if (init === undefined || init === null) return;
            if (typeof init === 'object' || typeof init === 'function') {
                if (typeof init[Symbol.iterator] === 'function') {
                    for (const pair of init) {
                        const entry = [...pair];
                        if (entry.length !== 2) {
                            throw new TypeError("Failed to construct 'URLSearchParams': Each query pair must be an iterable [name, value] tuple");
                        }
                        this.#pairs.push([String(entry[0]), String(entry[1])]);
                    }
                } else {
                    for (const key of Reflect.ownKeys(init)) {
                        const descriptor = Reflect.getOwnPropertyDescriptor(init, key);
                        if (typeof key === 'string' && descriptor?.enumerable) {
                            this.#pairs.push([key, String(init[key])]);
                        }
                    }
                }
                return;
            }
            const text = String(init);
            this.#pairs = readPairs(text.startsWith('?') ? text.slice(1) : text);
        }

        static _reset(params, query) { params.#pairs = readPairs(query); }

        #update() {
            if (!this.#url) return;
            const query = formSerialize(this.#pairs.flat());
            setQueryQuietly(this.#url, query === '' ? '' : query);
        }

        get size() { return this.#pairs.length; }
        append(name, value) {
            requireArguments(2, arguments.length, "execute 'append' on 'URLSearchParams'");
            this.#pairs.push([String(name), String(value)]);
            this.#update();
        }
        delete(name, value = undefined) {
            requireArguments(1, arguments.length, "execute 'delete' on 'URLSearchParams'");
            name = String(name);
            const matches = value === undefined
                ? ([key]) => key === name
                : ([key, v]) => key === name && v === String(value);
            this.#pairs = this.#pairs.filter((pair) => !matches(pair));
            this.#update();
        }
        get(name) {
            requireArguments(1, arguments.length, "execute 'get' on 'URLSearchParams'");
            name = String(name);
            return this.#pairs.find(([key]) => key === name)?.[1] ?? null;
        }
        getAll(name) {
            requireArguments(1, arguments.length, "execute 'getAll' on 'URLSearchParams'");
            name = String(name);
            return this.#pairs.filter(([key]) => key === name).map(([, value]) => value);
        }
        has(name, value = undefined) {
            requireArguments(1, arguments.length, "execute 'has' on 'URLSearchParams'");
            name = String(name);
            return this.#pairs.some(([key, v]) => key === name && (value === undefined || v === String(value)));
        }
        set(name, value) {
            requireArguments(2, arguments.length, "execute 'set' on 'URLSearchParams'");
            name = String(name);
            value = String(value);
            const index = this.#pairs.findIndex(([key]) => key === name);
            if (index < 0) {
                this.#pairs.push([name, value]);
            } else {
                this.#pairs[index][1] = value;
                this.#pairs = this.#pairs.filter(([key], i) => i <= index || key !== name);
            }
            this.#update();
        }
        sort() {
            // Code unit order, stable, as the standard asks.
            const indexed = this.#pairs.map((pair, index) => [pair, index]);
            indexed.sort(([a, ia], [b, ib]) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : ia - ib));
            this.#pairs = indexed.map(([pair]) => pair);
            this.#update();
        }
        forEach(callback, thisArg = undefined) {
            if (typeof callback !== 'function') {
                throw new TypeError("Failed to execute 'forEach' on 'URLSearchParams': parameter 1 is not of type 'Function'.");
            }
            for (let i = 0; i < this.#pairs.length; ++i) {
                const [name, value] = this.#pairs[i];
                callback.call(thisArg, value, name, this);
            }
        }
        *entries() { for (let i = 0; i < this.#pairs.length; ++i) yield [...this.#pairs[i]]; }
        *keys() { for (const [name] of this.entries()) yield name; }
        *values() { for (const [, value] of this.entries()) yield value; }
        [Symbol.iterator]() { return this.entries(); }
        toString() { return formSerialize(this.#pairs.flat()); }
    }
    Object.defineProperty(URLSearchParams.prototype, Symbol.toStringTag, { value: 'URLSearchParams', configurable: true });
    const resetParams = URLSearchParams._reset;
    delete URLSearchParams._reset;

    function readPairs(query) {
        const flat = formParse(query);
        const pairs = [];
        for (let i = 0; i < flat.length; i += 2) pairs.push([flat[i], flat[i + 1]]);
        return pairs;
    }

    let setQueryQuietly;

    class URL {
        #parts;
        #params = null;

        constructor(url, base = undefined) {
            requireArguments(1, arguments.length, "construct 'URL'");
            const input = String(url);
            const parts = base === undefined ? urlParse(input) : urlParse(input, String(base));
            if (parts === undefined) {
                throw new TypeError(`Invalid URL: ${input}` + (base === undefined ? '' : ` against ${String(base)}`));
            }
            this.#parts = parts;
        }

        static canParse(url, base = undefined) {
            requireArguments(1, arguments.length, "execute 'canParse' on 'URL'");
            const input = String(url);
            return (base === undefined ? urlParse(input) : urlParse(input, String(base))) !== undefined;
        }

        // A blob: URL for a Blob of this runtime, until revoked; fetch reads it back.
        static createObjectURL(object) {
            requireArguments(1, arguments.length, "execute 'createObjectURL' on 'URL'");
            return blobUrlCreate(object);
        }

        static revokeObjectURL(url) {
            requireArguments(1, arguments.length, "execute 'revokeObjectURL' on 'URL'");
            blobUrlRevoke(String(url));
        }

        static _setQuery(target, query) {
            target.#parts = urlSet(target.#parts[HREF], SETTABLE.indexOf('search'), query);
        }

        #set(part, value) {
            const before = this.#parts[SEARCH];
            this.#parts = urlSet(this.#parts[HREF], SETTABLE.indexOf(part), String(value));
            if (this.#params && this.#parts[SEARCH] !== before) {
                resetParams(this.#params, this.#parts[SEARCH].slice(1));
            }
        }

        get href() { return this.#parts[HREF]; }
        set href(value) {
            const parts = urlParse(String(value));
            if (parts === undefined) throw new TypeError(`Invalid URL: ${String(value)}`);
            this.#parts = parts;
            if (this.#params) resetParams(this.#params, parts[SEARCH].slice(1));
        }
        get origin() { return this.#parts[ORIGIN]; }
        get protocol() { return this.#parts[PROTOCOL]; }
        set protocol(value) { this.#set('protocol', value); }
        get username() { return this.#parts[USERNAME]; }
        set username(value) { this.#set('username', value); }
        get password() { return this.#parts[PASSWORD]; }
        set password(value) { this.#set('password', value); }
        get host() { return this.#parts[HOST]; }
        set host(value) { this.#set('host', value); }
        get hostname() { return this.#parts[HOSTNAME]; }
        set hostname(value) { this.#set('hostname', value); }
        get port() { return this.#parts[PORT]; }
        set port(value) { this.#set('port', value); }
        get pathname() { return this.#parts[PATHNAME]; }
        set pathname(value) { this.#set('pathname', value); }
        get search() { return this.#parts[SEARCH]; }
        set search(value) { this.#set('search', value); }
        get hash() { return this.#parts[HASH]; }
        set hash(value) { this.#set('hash', value); }
        get searchParams() {
            this.#params ??= new URLSearchParams(this.#parts[SEARCH].slice(1), paramsToken, this);
            return this.#params;
        }
        toString() { return this.#parts[HREF]; }
        toJSON() { return this.#parts[HREF]; }
    }
    setQueryQuietly = URL._setQuery;
    delete URL._setQuery;
    Object.defineProperty(URL.prototype, Symbol.toStringTag, { value: 'URL', configurable: true });
    for (const name of ['href', 'origin', 'protocol', 'username', 'password', 'host', 'hostname',
                        'port', 'pathname', 'search', 'hash', 'searchParams']) {
        Object.defineProperty(URL.prototype, name, { enumerable: true });
    }

    return { URL, URLSearchParams };
})
