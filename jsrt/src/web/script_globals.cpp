#include "web/script_globals.hpp"

#include "convert/strings.hpp"
#include "embedded/embedded_file.hpp"
#include "web/globals.hpp"

#include <v8.h>

#include <cassert>
#include <string>

namespace tarvex_jsrt::web {

void install_script_globals(v8::Local<v8::Context> context, std::string_view script_name,
                            std::span<const runtime::OpDecl> natives) {
    v8::Isolate* isolate = context->GetIsolate();
    const std::optional<std::string_view> source = embedded::embedded_file(script_name);
    assert(source && "the web API scripts are built in");
    const std::string origin_name = "ext:" + std::string(script_name);
    v8::ScriptOrigin origin(isolate, convert::small_string(isolate, origin_name));
    v8::Local<v8::Value> factory =
        v8::Script::Compile(context, convert::small_string(isolate, *source), &origin)
            .ToLocalChecked()
            ->Run(context)
            .ToLocalChecked();
    v8::Local<v8::Object> table = v8::Object::New(isolate);
    for (const runtime::OpDecl& native : natives) {
        define_function(context, table, native.name, native.callback, native.length);
    }
    v8::Local<v8::Value> argument = table;
    v8::Local<v8::Object> made = factory.As<v8::Function>()
                                     ->Call(context, v8::Undefined(isolate), 1, &argument)
                                     .ToLocalChecked()
                                     .As<v8::Object>();
    v8::Local<v8::Array> names = made->GetOwnPropertyNames(context).ToLocalChecked();
    for (std::uint32_t i = 0; i < names->Length(); ++i) {
        v8::Local<v8::Value> name = names->Get(context, i).ToLocalChecked();
        define_builtin(context, context->Global(), convert::utf8(isolate, name.As<v8::String>()),
                       made->Get(context, name).ToLocalChecked());
    }
}

} // namespace tarvex_jsrt::web
