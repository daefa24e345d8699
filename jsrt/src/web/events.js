// Event, EventTarget, AbortController and AbortSignal, as npm code expects them of a web
// runtime. There is no tree of targets, so an event reaches only its own target. Run once per
// runtime before any user code; it gives back the classes to install.
(function () {
    'use strict';
    const { DOMException, setTimeout, queueMicrotask, performance } = globalThis;
    const NONE = 0;
    const AT_TARGET = 2;

    function requireArguments(count, given, what) {
        if (given >= count) return;
        throw new TypeError(`Failed to ${what}: ${count} argument required, but only ${given} present.`);
    }

    const dispatching = new WeakMap();

    class Event {
        #type;
        #bubbles;
        #cancelable;
        #composed;
        #timeStamp = performance.now();
        #canceled = false;
        #stopped = false;
        #stoppedImmediately = false;
        #target = null;
        #currentTarget = null;
        #phase = NONE;
        #passive = false;

        constructor(type, init = {}) {
            requireArguments(1, arguments.length, "construct 'Event'");
            this.#type = String(type);
            this.#bubbles = Boolean(init?.bubbles);
            this.#cancelable = Boolean(init?.cancelable);
            this.#composed = Boolean(init?.composed);
        }
        get type() { return this.#type; }
        get bubbles() { return this.#bubbles; }
        get cancelable() { return this.#cancelable; }
        get composed() { return this.#composed; }
        get timeStamp() { return this.#timeStamp; }
        get isTrusted() { return false; }
        get target() { return this.#target; }
        get srcElement() { return this.#target; }
        get currentTarget() { return this.#currentTarget; }
        get eventPhase() { return this.#phase; }
        get defaultPrevented() { return this.#canceled; }
        get returnValue() { return !this.#canceled; }
        set returnValue(value) { if (!value) this.preventDefault(); }
        get cancelBubble() { return this.#stopped; }
        set cancelBubble(value) { if (value) this.#stopped = true; }
        composedPath() { return this.#currentTarget ? [this.#currentTarget] : []; }
        preventDefault() { if (this.#cancelable && !this.#passive) this.#canceled = true; }
        stopPropagation() { this.#stopped = true; }
        stopImmediatePropagation() { this.#stopped = true; this.#stoppedImmediately = true; }

        static _begin(event, target) {
            if (event.#phase !== NONE) {
                throw new DOMException('The event is already being dispatched.', 'InvalidStateError');
            }
            event.#target = target;
            event.#currentTarget = target;
            event.#phase = AT_TARGET;
        }
        static _passive(event, passive) { event.#passive = passive; }
        static _stoppedImmediately(event) { return event.#stoppedImmediately; }
        static _end(event) {
            event.#currentTarget = null;
            event.#phase = NONE;
            event.#stopped = false;
            event.#stoppedImmediately = false;
            event.#passive = false;
        }
    }
    for (const [name, value] of [['NONE', 0], ['CAPTURING_PHASE', 1], ['AT_TARGET', 2], ['BUBBLING_PHASE', 3]]) {
        Object.defineProperty(Event, name, { value, enumerable: true });
        Object.defineProperty(Event.prototype, name, { value, enumerable: true });
    }
    Object.defineProperty(Event.prototype, Symbol.toStringTag, { value: 'Event', configurable: true });
    const { _begin: beginDispatch, _passive: setPassive, _stoppedImmediately: stoppedImmediately,
            _end: endDispatch } = Event;
    for (const name of ['_begin', '_passive', '_stoppedImmediately', '_end']) delete Event[name];

    class CustomEvent extends Event {
        #detail;
        constructor(type, init = {}) {
            requireArguments(1, arguments.length, "construct 'CustomEvent'");
            super(type, init);
            this.#detail = init?.detail ?? null;
        }
        get detail() { return this.#detail; }
    }
    Object.defineProperty(CustomEvent.prototype, Symbol.toStringTag, { value: 'CustomEvent', configurable: true });

    function readOptions(options) {
        if (typeof options === 'boolean') return { capture: options, once: false, passive: false, signal: undefined };
        return {
            capture: Boolean(options?.capture),
            once: Boolean(options?.once),
            passive: Boolean(options?.passive),
            signal: options?.signal,
        };
    }

    class EventTarget {
        #listeners = new Map();

        addEventListener(type, callback, options) {
            requireArguments(2, arguments.length, "execute 'addEventListener' on 'EventTarget'");
            if (callback === null || callback === undefined) return;
            const { capture, once, passive, signal } = readOptions(options);
            if (signal !== undefined && !(signal instanceof AbortSignal)) {
                throw new TypeError("Failed to execute 'addEventListener' on 'EventTarget': member signal is not of type AbortSignal.");
            }
            if (signal?.aborted) return;
            type = String(type);
            let list = this.#listeners.get(type);
            if (!list) this.#listeners.set(type, list = []);
            if (list.some((l) => l.callback === callback && l.capture === capture)) return;
            const listener = { callback, capture, once, passive, removed: false };
            list.push(listener);
            signal?.addEventListener('abort', () => this.removeEventListener(type, callback, { capture }));
        }

        removeEventListener(type, callback, options) {
            requireArguments(2, arguments.length, "execute 'removeEventListener' on 'EventTarget'");
            const capture = typeof options === 'boolean' ? options : Boolean(options?.capture);
            const list = this.#listeners.get(String(type));
            if (!list) return;
            const index = list.findIndex((l) => l.callback === callback && l.capture === capture);
            if (index < 0) return;
            list[index].removed = true;
            list.splice(index, 1);
        }

        dispatchEvent(event) {
            requireArguments(1, arguments.length, "execute 'dispatchEvent' on 'EventTarget'");
            if (!(event instanceof Event)) {
                throw new TypeError("Failed to execute 'dispatchEvent' on 'EventTarget': parameter 1 is not of type 'Event'.");
            }
            beginDispatch(event, this);
            try {
                // Listeners added during the dispatch wait for the next one.
                for (const listener of [...(this.#listeners.get(event.type) ?? [])]) {
                    if (listener.removed) continue;
                    if (listener.once) this.removeEventListener(event.type, listener.callback, { capture: listener.capture });
                    setPassive(event, listener.passive);
                    callListener(listener.callback, this, event);
                    setPassive(event, false);
                    if (stoppedImmediately(event)) break;
                }
            } finally {
                endDispatch(event);
            }
            return !event.defaultPrevented;
        }
    }
    Object.defineProperty(EventTarget.prototype, Symbol.toStringTag, { value: 'EventTarget', configurable: true });

    // A listener that throws is reported as uncaught and the other listeners still run.
    function callListener(callback, target, event) {
        try {
            if (typeof callback === 'function') {
                callback.call(target, event);
            } else if (typeof callback?.handleEvent === 'function') {
                callback.handleEvent(event);
            }
        } catch (error) {
            queueMicrotask(() => { throw error; });
        }
    }

    // `on<type>` handler attributes, for the classes here and the ones built on them.
    function defineHandler(prototype, type) {
        const handlers = new WeakMap();
        Object.defineProperty(prototype, `on${type}`, {
            configurable: true,
            enumerable: true,
            get() { return handlers.get(this)?.handler ?? null; },
            set(handler) {
                const current = handlers.get(this);
                if (current) this.removeEventListener(type, current.listener);
                if (typeof handler !== 'function') {
                    handlers.delete(this);
                    return;
                }
                const listener = (event) => handler.call(this, event);
                handlers.set(this, { handler, listener });
                this.addEventListener(type, listener);
            },
        });
    }

    const signalToken = Symbol('AbortSignal');

    class AbortSignal extends EventTarget {
        #aborted = false;
        #reason = undefined;

        constructor(token) {
            if (token !== signalToken) throw new TypeError('Illegal constructor');
            super();
        }
        get aborted() { return this.#aborted; }
        get reason() { return this.#reason; }
        throwIfAborted() { if (this.#aborted) throw this.#reason; }

        static _abort(signal, reason) {
            if (signal.#aborted) return;
            signal.#aborted = true;
            signal.#reason = reason === undefined
                ? new DOMException('This operation was aborted', 'AbortError') : reason;
            signal.dispatchEvent(new Event('abort'));
        }

        static abort(reason) {
            const signal = new AbortSignal(signalToken);
            abortSignal(signal, reason);
            return signal;
        }

        static timeout(milliseconds) {
            requireArguments(1, arguments.length, "execute 'timeout' on 'AbortSignal'");
            const delay = Number(milliseconds);
            if (!Number.isFinite(delay) || delay < 0) {
                throw new TypeError("Failed to execute 'timeout' on 'AbortSignal': Value is outside the 'unsigned long long' value range.");
            }
            const signal = new AbortSignal(signalToken);
            setTimeout(() => abortSignal(signal,
                new DOMException('The operation was aborted due to timeout', 'TimeoutError')), delay);
            return signal;
        }

        static any(signals) {
            const signal = new AbortSignal(signalToken);
            const sources = [...signals];
            const aborted = sources.find((source) => source.aborted);
            if (aborted) {
                abortSignal(signal, aborted.reason);
                return signal;
            }
            for (const source of sources) {
                source.addEventListener('abort', () => abortSignal(signal, source.reason), { once: true });
            }
            return signal;
        }
    }
    const abortSignal = AbortSignal._abort;
    delete AbortSignal._abort;
    defineHandler(AbortSignal.prototype, 'abort');
    Object.defineProperty(AbortSignal.prototype, Symbol.toStringTag, { value: 'AbortSignal', configurable: true });

    class AbortController {
        #signal = new AbortSignal(signalToken);
        get signal() { return this.#signal; }
        abort(reason) { abortSignal(this.#signal, reason); }
    }
    Object.defineProperty(AbortController.prototype, Symbol.toStringTag, { value: 'AbortController', configurable: true });

    return { Event, CustomEvent, EventTarget, AbortSignal, AbortController };
})
