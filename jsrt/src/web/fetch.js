// fetch with Headers, Request and Response. The host sends the request off the runtime's
// thread, checks every host it reaches against the runtime's net permission and follows
// redirects itself; the answer's body waits in the host until a body method takes it. Run once
// per runtime before any user code; it gives back the classes to install.
(function (natives) {
    'use strict';
    const { fetchSend, fetchTakeBody, fetchStop, fetchBlobUrl } = natives;
    const { TextEncoder, TextDecoder, URL, URLSearchParams, Blob, AbortController, DOMException,
            FinalizationRegistry } = globalThis;
    // An answer nobody reads is let go once its response is garbage.
    const unread = new FinalizationRegistry((bodyId) => fetchTakeBody(bodyId));
    const kMethods = ['DELETE', 'GET', 'HEAD', 'OPTIONS', 'PATCH', 'POST', 'PUT'];
    const kForbiddenMethods = ['CONNECT', 'TRACE', 'TRACK'];
    const kNullBodyStatuses = [101, 103, 204, 205, 304];
    const kRedirectStatuses = [301, 302, 303, 307, 308];

    function requireArguments(count, given, what) {
        if (given >= count) return;
        throw new TypeError(`Failed to ${what}: ${count} argument required, but only ${given} present.`);
    }

    const tokenPattern = /^[!#$%&'*+\-.^_`|~0-9A-Za-z]+$/;
    function checkedName(name) {
        name = String(name);
        if (!tokenPattern.test(name)) throw new TypeError(`Header name is not valid: "${name}"`);
        return name.toLowerCase();
    }
    function checkedValue(value) {
        value = String(value).replace(/^[\t\n\r ]+|[\t\n\r ]+$/g, '');
        if (/[\0\n\r]/.test(value)) throw new TypeError(`Header value is not valid: "${value}"`);
        return value;
    }

    class Headers {
        #list = []; // [lower-case name, value] in insertion order

        constructor(init = undefined) {
            if (init === undefined || init === null) return;
            if (init instanceof Headers) {
                for (const [name, value] of init.#list) this.#list.push([name, value]);
            } else if (typeof init[Symbol.iterator] === 'function') {
                for (const pair of init) {
                    const entry = [...pair];
                    if (entry.length !== 2) throw new TypeError("Failed to construct 'Headers': Invalid value");
                    this.append(entry[0], entry[1]);
                }
            } else if (typeof init === 'object') {
                for (const key of Object.keys(init)) this.append(key, init[key]);
            } else {
                throw new TypeError("Failed to construct 'Headers': The provided value is not of type '(record<ByteString, ByteString> or sequence<sequence<ByteString>>)'.");
            }
        }
        append(name, value) {
            requireArguments(2, arguments.length, "execute 'append' on 'Headers'");
            this.#list.push([checkedName(name), checkedValue(value)]);
        }
        delete(name) {
            const lower = checkedName(name);
            this.#list = this.#list.filter(([key]) => key !== lower);
        }
        get(name) {
            const lower = checkedName(name);
            const values = this.#list.filter(([key]) => key === lower).map(([, value]) => value);
            return values.length === 0 ? null : values.join(', ');
        }
        getSetCookie() {
            return this.#list.filter(([key]) => key === 'set-cookie').map(([, value]) => value);
        }
        has(name) {
            const lower = checkedName(name);
            return this.#list.some(([key]) => key === lower);
        }
        set(name, value) {
            requireArguments(2, arguments.length, "execute 'set' on 'Headers'");
            const lower = checkedName(name);
            value = checkedValue(value);
            const index = this.#list.findIndex(([key]) => key === lower);
            if (index < 0) {
                this.#list.push([lower, value]);
                return;
            }
            this.#list[index][1] = value;
            this.#list = this.#list.filter(([key], i) => i <= index || key !== lower);
        }
        *entries() {
            const names = [...new Set(this.#list.map(([name]) => name))].sort();
            for (const name of names) {
                if (name === 'set-cookie') {
                    for (const value of this.getSetCookie()) yield [name, value];
                } else {
                    yield [name, this.get(name)];
                }
            }
        }
        *keys() { for (const [name] of this.entries()) yield name; }
        *values() { for (const [, value] of this.entries()) yield value; }
        forEach(callback, thisArg = undefined) {
            for (const [name, value] of this.entries()) callback.call(thisArg, value, name, this);
        }
        [Symbol.iterator]() { return this.entries(); }
    }
    Object.defineProperty(Headers.prototype, Symbol.toStringTag, { value: 'Headers', configurable: true });

    // A body as bytes and the content type it implies.
    async function extractBody(body) {
        if (body === undefined || body === null) return { bytes: null, type: null };
        if (typeof body === 'string') return { bytes: new TextEncoder().encode(body), type: 'text/plain;charset=UTF-8' };
        if (body instanceof URLSearchParams) {
            return { bytes: new TextEncoder().encode(body.toString()), type: 'application/x-www-form-urlencoded;charset=UTF-8' };
        }
        if (body instanceof ArrayBuffer) return { bytes: new Uint8Array(body.slice(0)), type: null };
        if (ArrayBuffer.isView(body)) {
            return { bytes: new Uint8Array(body.buffer.slice(body.byteOffset, body.byteOffset + body.byteLength)), type: null };
        }
        if (body instanceof Blob) {
            return { bytes: new Uint8Array(await body.arrayBuffer()), type: body.type || null };
        }
        return { bytes: new TextEncoder().encode(String(body)), type: 'text/plain;charset=UTF-8' };
    }

    class BodyMixin {
        #source; // () => Promise<Uint8Array>
        #used = false;
        _initBody(source) { this.#source = source; }
        get bodyUsed() { return this.#used; }
        get body() { return null; }
        async #take() {
            if (this.#used) throw new TypeError('Body is unusable: Body has already been read');
            this.#used = true;
            return this.#source ? await this.#source() : new Uint8Array(0);
        }
        async arrayBuffer() {
            const bytes = await this.#take();
            return bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        }
        async bytes() { return new Uint8Array(await this.arrayBuffer()); }
        async text() { return new TextDecoder().decode(await this.#take()); }
        async json() { return JSON.parse(await this.text()); }
        async blob() {
            const bytes = await this.#take();
            return new Blob([bytes], { type: this.headers.get('content-type') ?? '' });
        }
        _cloneSource() {
            if (this.#used) throw new TypeError('Body is unusable: Body has already been read');
            const source = this.#source;
            if (!source) return undefined;
            // Both copies read one answer: it is taken from the host once.
            let taken;
            const shared = () => (taken ??= source());
            this.#source = shared;
            return shared;
        }
    }

    class Request extends BodyMixin {
        #url;
        #method;
        #headers;
        #signal;
        #redirect;
        #bytes;

        constructor(input, init = {}) {
            requireArguments(1, arguments.length, "construct 'Request'");
            super();
            const from = input instanceof Request ? input : null;
            this.#url = from ? from.url : new URL(String(input)).href;
            let method = init.method !== undefined ? String(init.method) : (from ? from.method : 'GET');
            if (kForbiddenMethods.includes(method.toUpperCase())) {
                throw new TypeError(`Failed to construct 'Request': '${method}' HTTP method is unsupported.`);
            }
            if (kMethods.includes(method.toUpperCase())) method = method.toUpperCase();
            this.#method = method;
            this.#headers = new Headers(init.headers ?? from?.headers);
            this.#signal = init.signal ?? from?.signal ?? new AbortController().signal;
            this.#redirect = init.redirect ?? from?.redirect ?? 'follow';
            const body = init.body !== undefined ? init.body : undefined;
            if (body !== undefined && body !== null && (method === 'GET' || method === 'HEAD')) {
                throw new TypeError("Failed to construct 'Request': Request with GET/HEAD method cannot have body.");
            }
            this.#bytes = body === undefined && from ? from._bodyPromise() : extractBody(body);
            this._initBody(async () => (await this.#bytes).bytes ?? new Uint8Array(0));
        }
        _bodyPromise() { return this.#bytes; }
        get url() { return this.#url; }
        get method() { return this.#method; }
        get headers() { return this.#headers; }
        get signal() { return this.#signal; }
        get redirect() { return this.#redirect; }
        clone() { return new Request(this); }
    }
    Object.defineProperty(Request.prototype, Symbol.toStringTag, { value: 'Request', configurable: true });

    const responseToken = Symbol('Response');

    class Response extends BodyMixin {
        #status;
        #statusText;
        #headers;
        #url = '';
        #redirected = false;
        #type = 'default';

        constructor(body = null, init = {}, token = undefined, answer = undefined) {
            super();
            if (token === responseToken) {
                this.#status = answer.status;
                this.#statusText = answer.statusText;
                this.#headers = new Headers(answer.headers);
                this.#url = answer.url;
                this.#redirected = answer.redirected;
                this.#type = 'basic';
                this._initBody(answer.body);
                return;
            }
            const status = init.status === undefined ? 200 : Number(init.status);
            if (!Number.isInteger(status) || status < 200 || status > 599) {
                throw new RangeError(`Failed to construct 'Response': The status provided (${init.status}) is outside the range [200, 599].`);
            }
            this.#status = status;
            this.#statusText = init.statusText === undefined ? '' : String(init.statusText);
            this.#headers = new Headers(init.headers);
            const extracted = extractBody(body);
            extracted.then(({ type }) => {
                if (type && !this.#headers.has('content-type')) this.#headers.set('content-type', type);
            });
            this._initBody(async () => (await extracted).bytes ?? new Uint8Array(0));
        }
        static json(data, init = {}) {
            const headers = new Headers(init.headers);
            if (!headers.has('content-type')) headers.set('content-type', 'application/json');
            return new Response(JSON.stringify(data), { ...init, headers });
        }
        static error() {
            const response = new Response(null, {}, responseToken,
                { status: 0, statusText: '', headers: [], url: '', redirected: false, body: undefined });
            response.#type = 'error';
            return response;
        }
        get status() { return this.#status; }
        get statusText() { return this.#statusText; }
        get ok() { return this.#status >= 200 && this.#status <= 299; }
        get headers() { return this.#headers; }
        get url() { return this.#url; }
        get redirected() { return this.#redirected; }
        get type() { return this.#type; }
        clone() {
            const source = this._cloneSource();
            return new Response(null, {}, responseToken, {
                status: this.#status, statusText: this.#statusText, headers: [...this.#headers],
                url: this.#url, redirected: this.#redirected, body: source,
            });
        }
    }
    Object.defineProperty(Response.prototype, Symbol.toStringTag, { value: 'Response', configurable: true });

    let lastFetchId = 0;

    function abortReason(signal) {
        return signal.reason ?? new DOMException('This operation was aborted', 'AbortError');
    }

    // A blob: URL of this runtime reads back its Blob, as a browser does: GET only, no network
    // and so no net permission.
    function fetchBlob(request) {
        if (request.method !== 'GET') {
            throw new TypeError(`fetch failed: a blob: URL takes GET only, not ${request.method}`);
        }
        const blob = fetchBlobUrl(request.url);
        if (blob === undefined) throw new TypeError(`fetch failed: no blob at ${request.url}`);
        let taken;
        return new Response(null, {}, responseToken, {
            status: 200,
            statusText: 'OK',
            headers: [['content-length', String(blob.size)], ['content-type', blob.type]],
            url: request.url.replace(/#.*$/s, ''),
            redirected: false,
            body: () => (taken ??= blob.bytes()),
        });
    }

    async function fetch(input, init = undefined) {
        requireArguments(1, arguments.length, "execute 'fetch' on 'Window'");
        const request = new Request(input, init ?? {});
        const signal = request.signal;
        if (signal.aborted) throw abortReason(signal);
        const url = new URL(request.url);
        if (url.protocol === 'blob:') return fetchBlob(request);
        if (url.protocol !== 'http:' && url.protocol !== 'https:') {
            throw new TypeError(`fetch failed: the scheme ${url.protocol} is not supported`);
        }
        const { bytes, type } = await request._bodyPromise();
        const headers = [...request.headers];
        if (type && !request.headers.has('content-type')) headers.push(['content-type', type]);
        lastFetchId = (lastFetchId + 1) >>> 0;
        const fetchId = lastFetchId;
        const sending = fetchSend(request.url, request.method, headers.flat(),
                                  bytes ?? undefined, request.redirect === 'follow', fetchId);
        const answer = await new Promise((resolve, reject) => {
            // An aborted fetch settles at once and its transfer is cancelled; an answer that
            // was already on its way is dropped when it comes.
            const onAbort = () => {
                reject(abortReason(signal));
                fetchStop(fetchId);
                sending.then((late) => fetchTakeBody(late.bodyId), () => {});
            };
            signal.addEventListener('abort', onAbort, { once: true });
            sending.then(resolve, reject).finally(() => signal.removeEventListener('abort', onAbort));
        });
        if (request.redirect === 'error' && kRedirectStatuses.includes(answer.status)) {
            fetchTakeBody(answer.bodyId);
            throw new TypeError(`fetch failed: redirected while redirect is "error": ${request.url}`);
        }
        const headerPairs = [];
        for (let i = 0; i < answer.headers.length; i += 2) headerPairs.push([answer.headers[i], answer.headers[i + 1]]);
        const nullBody = request.method === 'HEAD' || kNullBodyStatuses.includes(answer.status);
        let taken;
        let response;
        const body = () => {
            if (!taken) {
                if (response) unread.unregister(response);
                taken = Promise.resolve(new Uint8Array(fetchTakeBody(answer.bodyId)));
            }
            return taken;
        };
        if (nullBody) body();
        response = new Response(null, {}, responseToken, {
            status: answer.status,
            statusText: answer.statusText,
            headers: headerPairs,
            url: answer.url,
            redirected: answer.redirected,
            body,
        });
        if (!taken) unread.register(response, answer.bodyId, response);
        return response;
    }

    return { fetch, Headers, Request, Response };
})
