#include "extension/prop_lookup.hpp"

#include "convert/strings.hpp"

namespace tarvex_widgets::extension {
namespace {

// Contains one script call: its exception is dropped when the scope ends, unless the engine
// is terminating the script.
class Contained {
public:
    explicit Contained(v8::Isolate* isolate) : try_catch_(isolate) {}
    Contained(const Contained&) = delete;
    Contained& operator=(const Contained&) = delete;
    ~Contained() {
        if (try_catch_.HasTerminated()) try_catch_.ReThrow();
    }

private:
    v8::TryCatch try_catch_;
};

} // namespace

v8::MaybeLocal<v8::Value> lookup_prop(v8::Local<v8::Context> context, v8::Local<v8::Object> object,
                                      std::string_view key) {
    v8::Isolate* isolate = context->GetIsolate();
    Contained contained(isolate);
    v8::Local<v8::String> name;
    if (!tarvex_jsrt::convert::make_string(isolate, key).ToLocal(&name)) return {};
    return object->Get(context, name);
}

v8::MaybeLocal<v8::Value> lookup_index(v8::Local<v8::Context> context, v8::Local<v8::Array> array,
                                       std::uint32_t index) {
    Contained contained(context->GetIsolate());
    return array->Get(context, index);
}

std::optional<double> script_number(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
    Contained contained(context->GetIsolate());
    v8::Local<v8::Number> number;
    if (!value->ToNumber(context).ToLocal(&number)) return std::nullopt;
    return number->Value();
}

std::optional<std::string> script_text(v8::Local<v8::Context> context, v8::Local<v8::Value> value) {
    v8::Isolate* isolate = context->GetIsolate();
    Contained contained(isolate);
    v8::Local<v8::String> text;
    if (!value->ToString(context).ToLocal(&text)) return std::nullopt;
    return tarvex_jsrt::convert::utf8(isolate, text);
}

} // namespace tarvex_widgets::extension
