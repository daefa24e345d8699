/*
 * Prepares V8 contexts that carry the embedded polyfill bundle, either by running it in a live
 * context or by baking it into a startup snapshot. The snapshot path creates a temporary isolate,
 * sends its context through `install_polyfills` and serialises the result once per process. A
 * marker property on the global object tells whether a context is already done, so contexts made
 * from the snapshot skip the bundle. Script failures travel back as `Result` errors carrying the
 * exception text.
 */
#include "polyfill/polyfill.hpp"

#include "embedded/embedded_file.hpp"
#include "v8_process/v8_platform.hpp"

#include <v8.h>

#include <array>
#include <cassert>
#include <mutex>
#include <optional>
#include <string>

namespace tarvex_jsrt::polyfill {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr char kBundleName[] = "polyfill/core-js.js";
// The shared state core-js keeps on the global object; its presence means the bundle ran.
constexpr char kBundleMarker[] = "__core-js_shared__";

// Without host timers core-js leaves these as placeholders (an undefined `setTimeout`, a
// `setImmediate` that would call it); scripts testing for them must see them missing until
// the runtime installs the real ones.
constexpr std::array kHostOnlyGlobals = {"setTimeout", "setInterval", "setImmediate",
                                         "clearImmediate"};

// The length is passed explicitly, so `text` need not end in a null. `ToLocalChecked` aborts the
// process if V8 cannot make the string, for instance when it exceeds V8's maximum length.
v8::Local<v8::String> v8_text(v8::Isolate* isolate, std::string_view text) {
    return v8::String::NewFromUtf8(isolate, text.data(), v8::NewStringType::kNormal,
                                   static_cast<int>(text.size()))
        .ToLocalChecked();
}

std::string exception_text(v8::Isolate* isolate, const v8::TryCatch& try_catch) {
    if (!try_catch.HasCaught()) return "execution terminated";
    v8::String::Utf8Value text(isolate, try_catch.Exception());
    // `*text` is null when the thrown value cannot be converted to a string, for example because
    // its own `toString` throws.
    return *text ? std::string(*text) : std::string("unprintable exception");
}

Result<void> run_bundle(v8::Local<v8::Context> context) {
    v8::Isolate* isolate = context->GetIsolate();
    // Must exist before compiling, so that it catches a syntax error as well as an exception
    // thrown during the run. The handles made here live in the caller's handle scope.
    v8::TryCatch try_catch(isolate);
    v8::ScriptOrigin origin(isolate, v8_text(isolate, "tarvex:polyfills"));
    v8::Local<v8::Script> script;
    if (!v8::Script::Compile(context, v8_text(isolate, polyfill_source()), &origin)
             .ToLocal(&script)) {
        return std::unexpected(
            Error("cannot compile the polyfills: " + exception_text(isolate, try_catch)));
    }
    if (script->Run(context).IsEmpty()) {
        return std::unexpected(
            Error("the polyfills failed: " + exception_text(isolate, try_catch)));
    }
    return {};
}

} // namespace

std::string_view polyfill_source() {
    const std::optional<std::string_view> source = embedded::embedded_file(kBundleName);
    assert(source && "the build embeds the polyfill bundle");
    // With `NDEBUG` the assert is compiled out, and a missing bundle then yields an empty view.
    return source.value_or(std::string_view());
}

bool has_polyfills(v8::Local<v8::Context> context) {
    v8::Isolate* isolate = context->GetIsolate();
    return context->Global()
        ->HasOwnProperty(context, v8_text(isolate, kBundleMarker))
        .FromMaybe(false);
}

Result<void> install_polyfills(v8::Local<v8::Context> context) {
    if (has_polyfills(context)) return {};
    v8::Isolate* isolate = context->GetIsolate();
    v8::HandleScope handle_scope(isolate);
    v8::Context::Scope context_scope(context);
    v8::Local<v8::Object> global = context->Global();

    std::array<bool, kHostOnlyGlobals.size()> present_before{};
    for (std::size_t i = 0; i < kHostOnlyGlobals.size(); ++i) {
        // A failed lookup counts as present, so a global is deleted below only when it was known
        // to be absent before the run. If the host had set just `setTimeout`, the array becomes
        // true, false, false, false, and the other three names are removed.
        present_before[i] =
            global->HasOwnProperty(context, v8_text(isolate, kHostOnlyGlobals[i])).FromMaybe(true);
    }
    if (auto ran = run_bundle(context); !ran) return ran;
    for (std::size_t i = 0; i < kHostOnlyGlobals.size(); ++i) {
        if (present_before[i]) continue;
        // Deleting a name the bundle never defined succeeds too. False means the property is not
        // configurable, and an empty result means V8 threw; both end in the error.
        if (!global->Delete(context, v8_text(isolate, kHostOnlyGlobals[i])).FromMaybe(false)) {
            return std::unexpected(
                Error(std::string("cannot remove the placeholder global ") + kHostOnlyGlobals[i]));
        }
    }
    return {};
}

std::string polyfilled_snapshot_name() {
    return "polyfilled with " + std::to_string(polyfill_source().size()) + " bytes of core-js";
}

Result<v8::StartupData*> polyfilled_snapshot() {
    // Built once; a failure is kept too, since a second attempt would fail the same way.
    static std::once_flag once;
    static v8::StartupData blob{nullptr, 0};
    static std::optional<Error> failure;
    std::call_once(once, [] {
        v8_process::initialize_v8_platform();
        v8::SnapshotCreator creator;
        v8::Isolate* isolate = creator.GetIsolate();
        {
            // This scope must close before `CreateBlob`, which V8 does not allow while a handle
            // scope is open.
            v8::HandleScope handle_scope(isolate);
            v8::Local<v8::Context> context = v8::Context::New(isolate);
            if (auto installed = install_polyfills(context); !installed) {
                failure =
                    std::move(installed.error()).context("cannot build the polyfill snapshot");
                // Returning normally still marks `once` as done, so later calls find `failure` set
                // and do not build again.
                return;
            }
            creator.SetDefaultContext(context);
        }
        // Keeping compiled code spares each runtime compiling the polyfills lazily again.
        blob = creator.CreateBlob(v8::SnapshotCreator::FunctionCodeHandling::kKeep);
        if (blob.data == nullptr) failure = Error("v8 could not serialise the polyfill snapshot");
    });
    if (failure) return std::unexpected(*failure);
    return &blob;
}

} // namespace tarvex_jsrt::polyfill
