/*
 * Formats the arguments of a console call into one text and hands it to the runtime's sink with a
 * level. The functions placed on the `console` object go through `joined_arguments`, which renders
 * each value on its own, and end in `write`. Formatting can run script code, such as a `toJSON`
 * method, but its exceptions stay inside.
 */
#include "web/console.hpp"

#include "convert/strings.hpp"
#include "runtime/runtime_context.hpp"
#include "web/globals.hpp"

#include <v8.h>

#include <string>

namespace tarvex_jsrt::web {
namespace {

std::string detail_text(v8::Isolate* isolate, v8::Local<v8::Context> context,
                        v8::Local<v8::Value> value) {
    v8::Local<v8::String> text;
    // A conversion that throws gives this placeholder, so the rest of the message still prints.
    if (!value->ToDetailString(context).ToLocal(&text)) return "[unprintable]";
    return convert::utf8(isolate, text);
}

std::string function_text(v8::Isolate* isolate, v8::Local<v8::Function> function) {
    std::string name;
    v8::Local<v8::Value> debug_name = function->GetDebugName();
    if (debug_name->IsString()) name = convert::utf8(isolate, debug_name.As<v8::String>());
    return name.empty() ? "[Function (anonymous)]" : "[Function: " + name + "]";
}

// Strings print as they are, errors as their stack, other objects as JSON when they have a JSON
// form; everything else by its detail string ("Symbol(x)", "[object Object]").
std::string argument_text(v8::Isolate* isolate, v8::Local<v8::Context> context,
                          v8::Local<v8::Value> value) {
    // Catches what a getter, `toJSON` or a circular structure throws. The branch that failed then
    // falls through to the next form, and the logging script sees no exception.
    v8::TryCatch swallow(isolate);
    if (value->IsString()) return convert::utf8(isolate, value.As<v8::String>());
    // The detail string has only the digits, so 10n would otherwise look like the number 10.
    if (value->IsBigInt()) return detail_text(isolate, context, value) + "n";
    // Functions are objects too, so they must be handled before the JSON branch.
    if (value->IsFunction()) return function_text(isolate, value.As<v8::Function>());
    if (value->IsNativeError()) {
        v8::Local<v8::Value> stack;
        if (value.As<v8::Object>()
                ->Get(context, convert::small_string(isolate, "stack"))
                .ToLocal(&stack) &&
            stack->IsString()) {
            return convert::utf8(isolate, stack.As<v8::String>());
        }
    }
    // Symbol wrapper objects skip JSON, which would print them as "{}", and use their detail
    // string.
    if (value->IsObject() && !value->IsSymbolObject()) {
        v8::Local<v8::String> json;
        if (v8::JSON::Stringify(context, value).ToLocal(&json)) return convert::utf8(isolate, json);
    }
    return detail_text(isolate, context, value);
}

std::string joined_arguments(const v8::FunctionCallbackInfo<v8::Value>& info, int first) {
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    std::string text;
    for (int i = first; i < info.Length(); ++i) {
        // No space comes before the first printed argument, even when `first` is 1 and the
        // condition of an assert is skipped.
        if (i > first) text += ' ';
        text += argument_text(isolate, context, info[i]);
    }
    return text;
}

void write(v8::Isolate* isolate, ConsoleLevel level, std::string_view text) {
    const ConsoleSink& sink = runtime::RuntimeContext::of(isolate).console;
    // Without a sink the finished text is dropped.
    if (sink) sink(level, text);
}

// The level is a template argument because a V8 callback is a plain function pointer; each level
// gets its own instance.
template <ConsoleLevel Level> void log_at(const v8::FunctionCallbackInfo<v8::Value>& info) {
    write(info.GetIsolate(), Level, joined_arguments(info, 0));
}

void trace(const v8::FunctionCallbackInfo<v8::Value>& info) {
    std::string text = "Trace";
    if (info.Length() > 0) text += ": " + joined_arguments(info, 0);
    write(info.GetIsolate(), ConsoleLevel::Debug, text);
}

void assert_that(const v8::FunctionCallbackInfo<v8::Value>& info) {
    // A call without arguments counts as failed. `assert(false, "x", 1)` prints "Assertion failed:
    // x 1"; the condition itself is not printed.
    if (info.Length() > 0 && info[0]->BooleanValue(info.GetIsolate())) return;
    std::string text = "Assertion failed";
    if (info.Length() > 1) text += ": " + joined_arguments(info, 1);
    write(info.GetIsolate(), ConsoleLevel::Error, text);
}

} // namespace

void install_console(v8::Local<v8::Context> context) {
    v8::Isolate* isolate = context->GetIsolate();
    v8::Local<v8::Object> console = v8::Object::New(isolate);
    define_function(context, console, "log", log_at<ConsoleLevel::Log>, 0);
    define_function(context, console, "info", log_at<ConsoleLevel::Info>, 0);
    define_function(context, console, "debug", log_at<ConsoleLevel::Debug>, 0);
    define_function(context, console, "warn", log_at<ConsoleLevel::Warn>, 0);
    define_function(context, console, "error", log_at<ConsoleLevel::Error>, 0);
    define_function(context, console, "trace", trace, 0);
    define_function(context, console, "assert", assert_that, 0);
    define_builtin(context, context->Global(), "console", console);
}

} // namespace tarvex_jsrt::web
