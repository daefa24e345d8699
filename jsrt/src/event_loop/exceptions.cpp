/*
 * Turns a V8 exception, with or without its message, into a ScriptException of plain strings and
 * numbers that outlive the V8 handles. The paths for caught exceptions and promise rejections meet
 * in describe_exception, which first creates a missing message, then reads the value's properties,
 * builds the one-line text and picks a source for the frames. Property reads and string conversion
 * can run script, so they sit under their own TryCatch, and a failure becomes an absent field or
 * fallback text.
 */
#include "event_loop/exceptions.hpp"

#include "convert/strings.hpp"

#include <v8.h>

namespace tarvex_jsrt::event_loop {
namespace {

constexpr int kMaxFrames = 16;
constexpr std::string_view kUncaughtPrefix = "Uncaught ";
constexpr std::string_view kUncaughtInPromisePrefix = "Uncaught (in promise) ";
constexpr std::string_view kUnknownError = "[unknown error]";

// Non-objects give nothing, so throw 42 has neither name nor message. A property that holds
// something other than a string counts as absent and is not converted.
std::optional<std::string> string_property(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                           v8::Local<v8::Value> value, std::string_view name) {
    if (!value->IsObject()) return std::nullopt;
    // The read may run a getter or a proxy trap; what that throws stops here, and the empty result
    // becomes nullopt.
    v8::TryCatch swallow(isolate);
    v8::Local<v8::Value> property;
    if (!value.As<v8::Object>()
             ->Get(context, convert::small_string(isolate, name))
             .ToLocal(&property) ||
        !property->IsString()) {
        return std::nullopt;
    }
    return convert::utf8(isolate, property.As<v8::String>());
}

std::vector<StackFrame> frames_of(v8::Isolate* isolate, v8::Local<v8::StackTrace> trace) {
    std::vector<StackFrame> frames;
    // Long traces keep their innermost frames: a trace of 40 yields 16, one of 3 yields 3.
    const int count = std::min(trace->GetFrameCount(), kMaxFrames);
    for (int i = 0; i < count; ++i) {
        v8::Local<v8::StackFrame> frame = trace->GetFrame(isolate, i);
        StackFrame out;
        v8::Local<v8::String> function_name = frame->GetFunctionName();
        if (!function_name.IsEmpty()) out.function_name = convert::utf8(isolate, function_name);
        v8::Local<v8::String> file = frame->GetScriptNameOrSourceURL();
        if (!file.IsEmpty()) out.file = convert::utf8(isolate, file);
        // Zero means V8 has no position for the frame, so the field stays unset.
        if (frame->GetLineNumber() > 0) out.line = frame->GetLineNumber();
        if (frame->GetColumn() > 0) out.column = frame->GetColumn();
        frames.push_back(std::move(out));
    }
    return frames;
}

std::vector<StackFrame> frames_of_message(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                          v8::Local<v8::Message> message) {
    StackFrame frame;
    v8::Local<v8::Value> resource = message->GetScriptResourceName();
    if (!resource.IsEmpty() && resource->IsString()) {
        frame.file = convert::utf8(isolate, resource.As<v8::String>());
    }
    const int line = message->GetLineNumber(context).FromMaybe(0);
    if (line > 0) frame.line = line;
    const int column = message->GetStartColumn(context).FromMaybe(-1);
    // Message columns count from 0 while StackFrame counts from 1, so column 0 is stored as 1 and
    // the fallback -1 leaves the field unset.
    if (column >= 0) frame.column = column + 1;
    // A column alone locates nothing, so without a file or a line there is no frame at all.
    if (!frame.file && !frame.line) return {};
    return {frame};
}

std::string message_text(v8::Isolate* isolate, v8::Local<v8::Context> context,
                         v8::Local<v8::Value> exception, v8::Local<v8::Message> message) {
    if (!message.IsEmpty()) return convert::utf8(isolate, message->Get());
    // With neither a value nor a message, the result is "Uncaught [unknown error]".
    return std::string(kUncaughtPrefix) + exception_to_text(isolate, context, exception);
}

} // namespace

ScriptException describe_exception(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                   v8::Local<v8::Value> exception, v8::Local<v8::Message> message,
                                   UncaughtKind kind) {
    // Frees the handles made below on return; the result holds copies, so no handle escapes the
    // scope.
    v8::HandleScope handles(isolate);
    if (message.IsEmpty() && !exception.IsEmpty()) {
        message = v8::Exception::CreateMessage(isolate, exception);
    }
    ScriptException out;
    if (!exception.IsEmpty()) {
        out.name = string_property(isolate, context, exception, "name");
        out.message = string_property(isolate, context, exception, "message");
    }
    out.exception_message = message_text(isolate, context, exception, message);
    // Swaps the 9-character prefix, so "Uncaught Error: x" becomes "Uncaught (in promise) Error:
    // x"; text that starts differently stays unchanged.
    if (kind == UncaughtKind::InPromise && out.exception_message.starts_with(kUncaughtPrefix)) {
        out.exception_message.replace(0, kUncaughtPrefix.size(), kUncaughtInPromisePrefix);
    }
    v8::Local<v8::StackTrace> trace;
    if (!message.IsEmpty()) trace = message->GetStackTrace();
    if ((trace.IsEmpty() || trace->GetFrameCount() == 0) && !exception.IsEmpty()) {
        trace = v8::Exception::GetStackTrace(exception);
    }
    if (!trace.IsEmpty() && trace->GetFrameCount() > 0) {
        out.frames = frames_of(isolate, trace);
    } else if (!message.IsEmpty()) {
        out.frames = frames_of_message(isolate, context, message);
    }
    return out;
}

ScriptException describe_caught(v8::Isolate* isolate, v8::Local<v8::Context> context,
                                const v8::TryCatch& try_catch) {
    return describe_exception(isolate, context, try_catch.Exception(), try_catch.Message(),
                              UncaughtKind::Thrown);
}

std::string exception_to_text(v8::Isolate* isolate, v8::Local<v8::Context> context,
                              v8::Local<v8::Value> exception) {
    if (exception.IsEmpty()) return std::string(kUnknownError);
    // ToString can run the value's own toString, and it throws for a symbol; the exception ends
    // here and the caller gets the fallback text.
    v8::TryCatch swallow(isolate);
    v8::Local<v8::String> text;
    if (!exception->ToString(context).ToLocal(&text)) return std::string(kUnknownError);
    return convert::utf8(isolate, text);
}

} // namespace tarvex_jsrt::event_loop
