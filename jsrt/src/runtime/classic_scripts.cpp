/*
 * Compiles classic scripts, runs them, calls functions and defines globals in a runtime's context,
 * turning V8's empty results into error values. `compile_script` keeps the compiled script in the
 * runtime's internals and hands back an id, which `run_script` later resolves and binds to the
 * context. Running a script and calling a function end alike: a microtask checkpoint on success, a
 * cancelled termination if the script was stopped, otherwise a description of the caught
 * exception. Those two script functions open their own isolate and handle scopes, while
 * `call_function` and `set_global` rely on the caller's.
 */
#include "runtime/classic_scripts.hpp"

#include "convert/strings.hpp"
#include "event_loop/exceptions.hpp"
#include "runtime/runtime_context.hpp"

#include <fmt/format.h>
#include <v8.h>

namespace tarvex_jsrt::runtime {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr std::string_view kInlinePrefix = "with (globalThis.__tarvex_user_api) {\n";
// The leading newline keeps a body that ends in a `//` comment from swallowing the closing brace.
constexpr std::string_view kInlineSuffix = "\n}";
constexpr std::string_view kUnknownScript = "[unknown script]";
constexpr std::string_view kUnknownError = "[unknown error]";

Error compile_error(v8::Isolate* isolate, v8::Local<v8::Context> context,
                    const v8::TryCatch& try_catch) {
    v8::Local<v8::Message> message = try_catch.Message();
    if (message.IsEmpty()) return Error("Failed to compile script: unknown error");
    std::string resource(kUnknownScript);
    v8::Local<v8::Value> name = message->GetScriptResourceName();
    // A script compiled without an origin has no string for a name, so it keeps the placeholder.
    if (!name.IsEmpty() && name->IsString()) {
        resource = convert::utf8(isolate, name.As<v8::String>());
    }
    const int line = std::max(message->GetLineNumber(context).FromMaybe(0), 0);
    std::string text = convert::utf8(isolate, message->Get());
    if (text.empty()) text = kUnknownError;
    return Error(fmt::format("Failed to compile script: {}:{} {}", resource, line, text));
}

} // namespace

std::string inline_body_source(std::string_view body) {
    std::string source;
    source.reserve(kInlinePrefix.size() + body.size() + kInlineSuffix.size());
    source += kInlinePrefix;
    source += body;
    source += kInlineSuffix;
    return source;
}

Result<ScriptId> compile_script(Runtime& runtime, std::string_view source,
                                const std::optional<std::string>& resource) {
    v8::Isolate* isolate = runtime.isolate();
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handles(isolate);
    v8::Local<v8::Context> context = runtime.context();
    v8::Context::Scope context_scope(context);
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::String> code;
    if (!convert::make_string(isolate, source).ToLocal(&code)) {
        return std::unexpected(Error("Failed to compile script: source too long"));
    }
    // An unbound script belongs to no context, so it can be stored now and bound each time it is
    // run.
    v8::Local<v8::UnboundScript> script;
    bool compiled = false;
    if (resource) {
        v8::ScriptOrigin origin(isolate, convert::small_string(isolate, *resource));
        v8::ScriptCompiler::Source with_origin(code, origin);
        compiled = v8::ScriptCompiler::CompileUnboundScript(isolate, &with_origin).ToLocal(&script);
    } else {
        v8::ScriptCompiler::Source without_origin(code);
        compiled =
            v8::ScriptCompiler::CompileUnboundScript(isolate, &without_origin).ToLocal(&script);
    }
    if (!compiled) return std::unexpected(compile_error(isolate, context, try_catch));
    auto& scripts = runtime.internals().scripts;
    scripts.emplace_back(isolate, script);
    // The id is the index in `scripts`: 0 for the first script, 1 for the second. Entries must
    // therefore not be removed or reordered while ids are in use.
    return ScriptId{scripts.size() - 1};
}

std::expected<std::string, event_loop::ScriptError> run_script(Runtime& runtime, ScriptId id) {
    v8::Isolate* isolate = runtime.isolate();
    v8::Isolate::Scope isolate_scope(isolate);
    v8::HandleScope handles(isolate);
    v8::Local<v8::Context> context = runtime.context();
    v8::Context::Scope context_scope(context);
    auto& scripts = runtime.internals().scripts;
    if (id.value >= scripts.size()) {
        return std::unexpected(event_loop::HostError{fmt::format("no script {}", id.value)});
    }
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::Value> completion;
    // `BindToCurrentContext` takes whichever context is entered, so `context_scope` has to be open
    // by now.
    if (!scripts[id.value].Get(isolate)->BindToCurrentContext()->Run(context).ToLocal(
            &completion)) {
        if (try_catch.HasTerminated()) {
            // Clears a termination that is still pending, so that later scripts can run on this
            // isolate. This case is tested before `describe_caught` because a termination carries
            // no value thrown by the script.
            isolate->CancelTerminateExecution();
            return std::unexpected(event_loop::HostError{"script execution was terminated"});
        }
        return std::unexpected(event_loop::describe_caught(isolate, context, try_catch));
    }
    // Runs the promise jobs the script queued before its completion value is turned into text.
    isolate->PerformMicrotaskCheckpoint();
    return event_loop::exception_to_text(isolate, context, completion);
}

// The receiver is undefined, which a sloppy-mode function sees as the global object. The caller
// must already be inside the isolate with a handle scope open, and `function` and `arguments` are
// local handles from it. The function's return value is dropped.
std::expected<void, event_loop::ScriptError>
call_function(Runtime& runtime, v8::Local<v8::Function> function,
              std::span<v8::Local<v8::Value>> arguments) {
    v8::Isolate* isolate = runtime.isolate();
    v8::Local<v8::Context> context = runtime.context();
    v8::Context::Scope context_scope(context);
    v8::TryCatch try_catch(isolate);
    if (function
            ->Call(context, v8::Undefined(isolate), static_cast<int>(arguments.size()),
                   arguments.data())
            .IsEmpty()) {
        if (try_catch.HasTerminated()) {
            isolate->CancelTerminateExecution();
            return std::unexpected(event_loop::HostError{"script execution was terminated"});
        }
        return std::unexpected(event_loop::describe_caught(isolate, context, try_catch));
    }
    isolate->PerformMicrotaskCheckpoint();
    return {};
}

Result<void> set_global(Runtime& runtime, std::string_view name, v8::Local<v8::Value> value) {
    v8::Isolate* isolate = runtime.isolate();
    v8::Local<v8::Context> context = runtime.context();
    v8::TryCatch try_catch(isolate);
    // A data property, so that a script's setter or a frozen global cannot swallow the value.
    const v8::Maybe<bool> defined =
        context->Global()->CreateDataProperty(context, convert::small_string(isolate, name), value);
    // Nothing means an exception was thrown on the way. False, tested next, means V8 refused the
    // definition without throwing, as it does when the global already has a non-configurable
    // property of that name.
    if (defined.IsNothing()) {
        return std::unexpected(Error(
            fmt::format("cannot set global {}: {}", name,
                        event_loop::exception_to_text(isolate, context, try_catch.Exception()))));
    }
    if (!defined.FromJust()) {
        return std::unexpected(Error(fmt::format("cannot set global {}: it is read-only", name)));
    }
    return {};
}

} // namespace tarvex_jsrt::runtime
