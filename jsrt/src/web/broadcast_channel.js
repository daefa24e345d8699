// The script side of BroadcastChannel: its listeners and events. The host side keeps the open
// channels and the waiting messages, and calls a channel's dispatcher on a later turn of the
// event loop. Run once per runtime, before any user code, with the host's three functions; it
// gives back the class.
(function (subscribe, post, unsubscribe) {
    'use strict';
    // Taken now, so a script replacing the globals cannot change how channels behave.
    const { DOMException, queueMicrotask } = globalThis;
    const kEventTypes = ['message', 'messageerror'];

    class MessageEvent {
        #type;
        #data;
        #target;
        constructor(type, data, target) {
            this.#type = type;
            this.#data = data;
            this.#target = target;
        }
        get type() { return this.#type; }
        get data() { return this.#data; }
        get target() { return this.#target; }
        get currentTarget() { return this.#target; }
        get origin() { return ''; }
        get lastEventId() { return ''; }
        get source() { return null; }
        get ports() { return []; }
    }
    Object.defineProperty(MessageEvent.prototype, Symbol.toStringTag,
                          { value: 'MessageEvent', configurable: true });

    function requireArguments(count, given, what) {
        if (given >= count) return;
        throw new TypeError(`Failed to ${what}: ${count} argument required, but only ${given} present.`);
    }

    class BroadcastChannel {
        #name;
        #id;
        #closed = false;
        #listeners = new Map(kEventTypes.map((type) => [type, []]));
        #handlers = new Map(kEventTypes.map((type) => [type, null]));

        constructor(name) {
            requireArguments(1, arguments.length, "construct 'BroadcastChannel'");
            this.#name = String(name);
            this.#id = subscribe(this.#name, (type, data) => this.#dispatch(type, data));
        }

        get name() { return this.#name; }
        get onmessage() { return this.#handlers.get('message'); }
        set onmessage(handler) { this.#setHandler('message', handler); }
        get onmessageerror() { return this.#handlers.get('messageerror'); }
        set onmessageerror(handler) { this.#setHandler('messageerror', handler); }

        postMessage(message) {
            requireArguments(1, arguments.length,
                             "execute 'postMessage' on 'BroadcastChannel'");
            if (this.#closed) {
                throw new DOMException("Failed to execute 'postMessage' on 'BroadcastChannel': " +
                                       'Channel is closed', 'InvalidStateError');
            }
            post(this.#id, message);
        }

        close() {
            if (this.#closed) return;
            this.#closed = true;
            unsubscribe(this.#id);
        }

        addEventListener(type, listener) {
            const listeners = this.#listeners.get(String(type));
            if (!listeners || listener == null || listeners.includes(listener)) return;
            listeners.push(listener);
        }

        removeEventListener(type, listener) {
            const listeners = this.#listeners.get(String(type));
            const at = listeners ? listeners.indexOf(listener) : -1;
            if (at >= 0) listeners.splice(at, 1);
        }

        #setHandler(type, handler) {
            this.#handlers.set(type, typeof handler === 'function' ? handler : null);
        }

        // A listener that throws is reported as uncaught, and the others still hear the event.
        #dispatch(type, data) {
            const event = new MessageEvent(type, data, this);
            const handler = this.#handlers.get(type);
            const listeners = [...(handler ? [handler] : []), ...this.#listeners.get(type)];
            for (const listener of listeners) {
                try {
                    if (typeof listener === 'function') {
                        listener.call(this, event);
                    } else {
                        listener.handleEvent(event);
                    }
                } catch (error) {
                    queueMicrotask(() => { throw error; });
                }
            }
        }
    }
    Object.defineProperty(BroadcastChannel.prototype, Symbol.toStringTag,
                          { value: 'BroadcastChannel', configurable: true });
    return BroadcastChannel;
})
