#pragma once

#include "event_loop/script_error.hpp"

#include <v8-local-handle.h>

#include <string>
#include <string_view>

namespace v8 {
class Context;
class Isolate;
class Message;
class TryCatch;
class Value;
} // namespace v8

namespace tarvex_jsrt::event_loop {

/// Which "Uncaught" prefix an exception's message carries.
enum class UncaughtKind { Thrown, InPromise };

/// Describes an exception nobody caught: its name and message when it is an error object,
/// V8's one-line message with the prefix of `kind`, and its frames (from the message's captured
/// trace, else the error's own, else the message's location). Runs no script getters beyond
/// `name` and `message` reads, whose own exceptions are swallowed.
[[nodiscard]] ScriptException describe_exception(v8::Isolate* isolate,
                                                 v8::Local<v8::Context> context,
                                                 v8::Local<v8::Value> exception,
                                                 v8::Local<v8::Message> message, UncaughtKind kind);

/// `describe_exception` for what `try_catch` caught.
[[nodiscard]] ScriptException describe_caught(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                              const v8::TryCatch& try_catch);

/// A thrown value as text by ToString ("Error: x"); "[unknown error]" when that fails.
[[nodiscard]] std::string exception_to_text(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                            v8::Local<v8::Value> exception);

} // namespace tarvex_jsrt::event_loop
