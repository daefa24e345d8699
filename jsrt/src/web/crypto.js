// `crypto` (getRandomValues, randomUUID, subtle.digest) and `performance` (now, timeOrigin).
// Run once per runtime before any user code; it gives back the objects to install.
(function (natives) {
    'use strict';
    const { DOMException } = globalThis;
    const { randomFill, randomUUID, digest, now } = natives;
    const kMaxRandomBytes = 65536;
    const kDigests = new Map([['sha-1', 'SHA-1'], ['sha-256', 'SHA-256'], ['sha-384', 'SHA-384'],
                              ['sha-512', 'SHA-512']]);
    const integerArrays = [Int8Array, Uint8Array, Uint8ClampedArray, Int16Array, Uint16Array,
                           Int32Array, Uint32Array, BigInt64Array, BigUint64Array];

    function requireArguments(count, given, what) {
        if (given >= count) return;
        throw new TypeError(`Failed to ${what}: ${count} argument required, but only ${given} present.`);
    }

    const token = Symbol('crypto');

    class SubtleCrypto {
        constructor(key) { if (key !== token) throw new TypeError('Illegal constructor'); }
        async digest(algorithm, data) {
            requireArguments(2, arguments.length, "execute 'digest' on 'SubtleCrypto'");
            const name = typeof algorithm === 'object' && algorithm !== null ? algorithm.name : algorithm;
            const known = kDigests.get(String(name).toLowerCase());
            if (!known) throw new DOMException('Unrecognized algorithm name', 'NotSupportedError');
            let bytes;
            if (ArrayBuffer.isView(data)) {
                bytes = new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
            } else if (data instanceof ArrayBuffer) {
                bytes = new Uint8Array(data);
            } else {
                throw new TypeError("Failed to execute 'digest' on 'SubtleCrypto': 2nd argument is not instance of ArrayBuffer, Buffer, TypedArray, or DataView.");
            }
            return digest(known, bytes);
        }
    }
    Object.defineProperty(SubtleCrypto.prototype, Symbol.toStringTag, { value: 'SubtleCrypto', configurable: true });

    class Crypto {
        #subtle = new SubtleCrypto(token);
        constructor(key) { if (key !== token) throw new TypeError('Illegal constructor'); }
        get subtle() { return this.#subtle; }
        getRandomValues(array) {
            requireArguments(1, arguments.length, "execute 'getRandomValues' on 'Crypto'");
            if (!integerArrays.some((type) => array instanceof type)) {
                throw new DOMException("Failed to execute 'getRandomValues' on 'Crypto': The provided ArrayBufferView is of type '" +
                                       (array?.constructor?.name ?? typeof array) + "', which is not an integer array type.",
                                       'TypeMismatchError');
            }
            if (array.byteLength > kMaxRandomBytes) {
                throw new DOMException(`Failed to execute 'getRandomValues' on 'Crypto': The ArrayBufferView's byte length (${array.byteLength}) exceeds the number of bytes of entropy available via this API (${kMaxRandomBytes}).`,
                                       'QuotaExceededError');
            }
            randomFill(array);
            return array;
        }
        randomUUID() { return randomUUID(); }
    }
    Object.defineProperty(Crypto.prototype, Symbol.toStringTag, { value: 'Crypto', configurable: true });

    const start = now();
    const origin = Date.now();
    class Performance {
        constructor(key) { if (key !== token) throw new TypeError('Illegal constructor'); }
        get timeOrigin() { return origin; }
        now() { return now() - start; }
        toJSON() { return { timeOrigin: origin }; }
    }
    Object.defineProperty(Performance.prototype, Symbol.toStringTag, { value: 'Performance', configurable: true });

    return { crypto: new Crypto(token), Crypto, SubtleCrypto, performance: new Performance(token), Performance };
})
