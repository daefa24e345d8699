#pragma once

#include "error/error.hpp"

#include <string>
#include <string_view>

namespace v8 {
class Context;
class StartupData;
template <class T> class Local;
} // namespace v8

namespace tarvex_jsrt::polyfill {

/// The built-in polyfill bundle (core-js): the ECMAScript built-ins this engine lacks, such as
/// `Array.prototype.toSorted`, `Promise.withResolvers`, `Object.groupBy`, Set methods and
/// iterator helpers. Native built-ins that behave correctly are left in place.
[[nodiscard]] std::string_view polyfill_source();

/// Runs the polyfill bundle in `context`. The caller is inside the context's isolate with a
/// handle scope. Costs about 180 ms per fresh isolate (it compiles 270 KB of script), so
/// runtimes should start from `polyfilled_snapshot()` instead; this is for contexts that
/// cannot. Running it on a context that already has the polyfills does nothing.
/// Fails with the script's exception text when the bundle throws.
[[nodiscard]] tarvex_platform::Result<void> install_polyfills(v8::Local<v8::Context> context);

/// Whether `context` already carries the polyfills.
[[nodiscard]] bool has_polyfills(v8::Local<v8::Context> context);

/// The V8 startup snapshot every isolate of the program is created from: its default context
/// has run the polyfill bundle, so `v8::Context::New` gives polyfilled contexts for the cost of
/// deserialising them (about 6 ms over a bare isolate, against 180 ms for running the bundle).
/// Pass it as `v8::Isolate::CreateParams::snapshot_blob`.
///
/// V8 10.2 shares one read-only heap among the isolates alive at a time, so isolates made from
/// different snapshots (this one and V8's built-in one) must never be alive together: V8
/// crashes when the second kind is created. Hence the rules: call this before creating any
/// isolate (it builds the snapshot in a temporary isolate of V8's built-in kind, with the
/// process's V8 flags, taking about 300 ms), and create every isolate from it afterwards.
/// Later calls return the same blob, which lives until the process ends and must not be
/// changed (the pointer is not const only because `CreateParams` takes it so). Safe to call
/// from any thread; concurrent first calls wait for the one build.
[[nodiscard]] tarvex_platform::Result<v8::StartupData*> polyfilled_snapshot();

/// Names what `polyfilled_snapshot` holds, for caches whose contents depend on the snapshot
/// their isolate came from (a V8 code cache does).
[[nodiscard]] std::string polyfilled_snapshot_name();

} // namespace tarvex_jsrt::polyfill
