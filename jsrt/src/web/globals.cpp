/*
 * Builds a context's global object. Each area has its own installer, and install_globals runs them
 * one after another; the globals written in script come from a table that pairs a script with its
 * native functions, if it has any, and the names it provides. define_function turns a C++ callback
 * into a script function and hands it to define_builtin, which sets the property. The thread a
 * native function runs on is settled once, when it is defined.
 */
#include "web/globals.hpp"

#include "convert/strings.hpp"
#include "node/node_layer.hpp"
#include "runtime/host_relay.hpp"
#include "web/blob.hpp"
#include "web/broadcast_channel.hpp"
#include "web/console.hpp"
#include "web/fetch.hpp"
#include "web/local_storage_api.hpp"
#include "web/location.hpp"
#include "web/microtasks.hpp"
#include "web/script_globals.hpp"
#include "web/structured_clone.hpp"
#include "web/text_codec.hpp"
#include "web/timers.hpp"
#include "web/url_api.hpp"
#include "web/web_crypto.hpp"

#include <v8.h>

namespace tarvex_jsrt::web {
namespace {

constexpr std::string_view kCryptoNames[] = {"crypto", "Crypto", "SubtleCrypto", "performance",
                                             "Performance"};
constexpr std::string_view kEventNames[] = {"Event", "CustomEvent", "EventTarget", "AbortSignal",
                                            "AbortController"};
constexpr std::string_view kUrlNames[] = {"URL", "URLSearchParams"};
constexpr std::string_view kEncodingNames[] = {"TextEncoder", "TextDecoder"};
constexpr std::string_view kFetchNames[] = {"fetch", "Headers", "Request", "Response"};

// Each script reads the globals of those it needs when it first runs: events take
// `performance`, fetch the encoders, URL and AbortController.
const ScriptGlobals kScriptGlobals[] = {
    {"web/crypto.js", crypto_natives, kCryptoNames},
    {"web/events.js", nullptr, kEventNames},
    {"web/url.js", url_natives, kUrlNames},
    {"web/encoding.js", text_codec_natives, kEncodingNames},
    {"web/fetch.js", fetch_natives, kFetchNames},
};

} // namespace

void define_builtin(v8::Local<v8::Context> context, v8::Local<v8::Object> target,
                    std::string_view name, v8::Local<v8::Value> value) {
    // DontEnum is the only attribute set, so scripts can still replace or delete the property.
    // Defining it directly, rather than assigning, runs no setter on the target. Check ends the
    // process if V8 reports an exception here.
    v8::Isolate* isolate = context->GetIsolate();
    target
        ->DefineOwnProperty(context, convert::small_string(isolate, name), value,
                            v8::PropertyAttribute::DontEnum)
        .Check();
}

void define_function(v8::Local<v8::Context> context, v8::Local<v8::Object> target,
                     std::string_view name,
                     void (*callback)(const v8::FunctionCallbackInfo<v8::Value>&), int length,
                     NativeThread runs_on) {
    v8::Isolate* isolate = context->GetIsolate();
    // An Owner function goes through the callback and data that host_callback supplies; a Caller
    // function is given to V8 as it is, with no data, so it must not read any from its call info.
    const runtime::HostCallback host = runs_on == NativeThread::Owner
                                           ? runtime::host_callback(isolate, callback)
                                           : runtime::HostCallback{callback, {}};
    // kThrow makes `new` on the function a TypeError, as for built-in functions that are not
    // constructors.
    v8::Local<v8::Function> function =
        v8::Function::New(context, host.callback, host.data, length,
                          v8::ConstructorBehavior::kThrow)
            .ToLocalChecked();
    function->SetName(convert::small_string(isolate, name));
    define_builtin(context, target, name, function);
}

void install_globals(v8::Local<v8::Context> context) {
    install_console(context);
    install_timers(context);
    install_queue_microtask(context);
    install_structured_clone(context);
    install_blob(context);
    for (const ScriptGlobals& globals : kScriptGlobals) {
        install_script_globals(context, globals);
    }
    node::install_node_layer(context);
    install_broadcast_channel(context);
    // Defines nothing when the runtime has no web-storage folder.
    install_local_storage(context);
    install_location(context);
}

} // namespace tarvex_jsrt::web
