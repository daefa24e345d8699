// TextEncoder and TextDecoder over the host's WHATWG encodings. Run once per runtime before
// any user code; it gives back the classes to install.
(function (natives) {
    'use strict';
    const { encodingName, encodeUtf8, encodeInto, decode } = natives;

    function requireArguments(count, given, what) {
        if (given >= count) return;
        throw new TypeError(`Failed to ${what}: ${count} argument required, but only ${given} present.`);
    }

    class TextEncoder {
        get encoding() { return 'utf-8'; }
        encode(input = '') { return encodeUtf8(String(input)); }
        encodeInto(source, destination) {
            requireArguments(2, arguments.length, "execute 'encodeInto' on 'TextEncoder'");
            if (!(destination instanceof Uint8Array)) {
                throw new TypeError("Failed to execute 'encodeInto' on 'TextEncoder': parameter 2 is not of type 'Uint8Array'.");
            }
            const [read, written] = encodeInto(String(source), destination);
            return { read, written };
        }
    }
    Object.defineProperty(TextEncoder.prototype, Symbol.toStringTag, { value: 'TextEncoder', configurable: true });

    function bytesOf(input) {
        if (input === undefined) return new Uint8Array(0);
        if (ArrayBuffer.isView(input)) return new Uint8Array(input.buffer, input.byteOffset, input.byteLength);
        if (input instanceof ArrayBuffer || (typeof SharedArrayBuffer === 'function' && input instanceof SharedArrayBuffer)) {
            return new Uint8Array(input);
        }
        throw new TypeError("Failed to execute 'decode' on 'TextDecoder': The provided value is not of type '(ArrayBuffer or ArrayBufferView)'.");
    }

    class TextDecoder {
        #encoding;
        #fatal;
        #ignoreBOM;
        #pending = new Uint8Array(0); // bytes a streamed sequence still waits to complete
        #started = false; // a byte-order mark is dropped only at the start of a stream

        constructor(label = 'utf-8', options = {}) {
            const name = encodingName(String(label));
            if (name === undefined || name === 'replacement') {
                throw new RangeError(`Failed to construct 'TextDecoder': The encoding label provided ('${String(label)}') is invalid.`);
            }
            this.#encoding = name;
            this.#fatal = Boolean(options?.fatal);
            this.#ignoreBOM = Boolean(options?.ignoreBOM);
        }
        get encoding() { return this.#encoding; }
        get fatal() { return this.#fatal; }
        get ignoreBOM() { return this.#ignoreBOM; }

        decode(input = undefined, options = {}) {
            const stream = Boolean(options?.stream);
            let bytes = bytesOf(input);
            if (this.#pending.length > 0) {
                const joined = new Uint8Array(this.#pending.length + bytes.length);
                joined.set(this.#pending);
                joined.set(bytes, this.#pending.length);
                bytes = joined;
            }
            const result = decode(bytes, this.#encoding, this.#fatal,
                                  this.#ignoreBOM || this.#started, stream);
            if (result === undefined) {
                this.#pending = new Uint8Array(0);
                this.#started = false;
                throw new TypeError(`Failed to execute 'decode' on 'TextDecoder': The encoded data was not valid for encoding ${this.#encoding}`);
            }
            const [text, held] = result;
            this.#pending = bytes.slice(bytes.length - held);
            this.#started = stream && (this.#started || bytes.length > held);
            return text;
        }
    }
    Object.defineProperty(TextDecoder.prototype, Symbol.toStringTag, { value: 'TextDecoder', configurable: true });

    return { TextEncoder, TextDecoder };
})
