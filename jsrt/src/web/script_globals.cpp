/*
 * Defines groups of globals that cost almost nothing until one is read. Installing puts a lazy
 * property on each name, all sharing one pointer to the group's description. The first read runs
 * the group's built-in script, hands it a table of native functions and receives an object of
 * values. That read then swaps the sibling names for real values, so later reads do not run the
 * script again.
 */
#include "web/script_globals.hpp"

#include "convert/strings.hpp"
#include "embedded/embedded_file.hpp"
#include "web/globals.hpp"

#include <v8.h>

#include <cassert>
#include <string>

namespace tarvex_jsrt::web {
namespace {

// Running the script yields a factory function, and calling that with the natives yields the
// globals. An empty result means one of these steps failed.
v8::MaybeLocal<v8::Object> run_script(v8::Local<v8::Context> context,
                                      const ScriptGlobals& globals) {
    v8::Isolate* isolate = context->GetIsolate();
    const std::optional<std::string_view> source = embedded::embedded_file(globals.script_name);
    assert(source && "the web API scripts are built in");
    const std::string origin_name = "ext:" + std::string(globals.script_name);
    v8::ScriptOrigin origin(isolate, convert::small_string(isolate, origin_name));
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> factory;
    if (!v8::Script::Compile(context, convert::small_string(isolate, *source), &origin)
             .ToLocal(&script) ||
        !script->Run(context).ToLocal(&factory)) {
        return {};
    }
    v8::Local<v8::Object> table = v8::Object::New(isolate);
    for (const runtime::OpDecl& native :
         globals.natives ? globals.natives() : std::vector<runtime::OpDecl>{}) {
        define_function(context, table, native.name, native.callback, native.length);
    }
    v8::Local<v8::Value> argument = table;
    v8::Local<v8::Value> made;
    // This cast and the one on the result are unchecked, so a script must be a function expression
    // that returns an object.
    if (!factory.As<v8::Function>()
             ->Call(context, v8::Undefined(isolate), 1, &argument)
             .ToLocal(&made)) {
        return {};
    }
    return made.As<v8::Object>();
}

// Runs on the first read of any of the script's globals and puts all of them in place.
void load_on_first_use(v8::Local<v8::Name> property,
                       const v8::PropertyCallbackInfo<v8::Value>& info) {
    const auto* globals =
        static_cast<const ScriptGlobals*>(info.Data().As<v8::External>()->Value());
    v8::Isolate* isolate = info.GetIsolate();
    v8::Local<v8::Context> context = isolate->GetCurrentContext();
    v8::Local<v8::Object> made;
    if (!run_script(context, *globals).ToLocal(&made)) return;
    // V8 turns the property read into a data property itself; the script's other globals are
    // replaced here. Defining over a lazy property would read it first, and so come back here.
    for (const std::string_view name : globals->names) {
        v8::Local<v8::String> key = convert::small_string(isolate, name);
        if (key->StrictEquals(property)) continue;
        v8::Local<v8::Value> value;
        // Read from `made` before the lazy property is deleted, so a failing read leaves this name
        // lazy; names handled earlier keep their values.
        if (!made->Get(context, key).ToLocal(&value)) return;
        if (context->Global()->Delete(context, key).IsNothing()) return;
        define_builtin(context, context->Global(), name, value);
    }
    v8::Local<v8::Value> wanted;
    if (made->Get(context, property).ToLocal(&wanted)) info.GetReturnValue().Set(wanted);
}

} // namespace

void install_script_globals(v8::Local<v8::Context> context, const ScriptGlobals& globals) {
    v8::Isolate* isolate = context->GetIsolate();
    // Only the address is stored, so `globals` must outlive the context. The const_cast is there
    // because External takes a plain `void*`; the callback reads it as const again.
    v8::Local<v8::External> data = v8::External::New(isolate, const_cast<ScriptGlobals*>(&globals));
    for (const std::string_view name : globals.names) {
        context->Global()
            ->SetLazyDataProperty(context, convert::small_string(isolate, name), load_on_first_use,
                                  data, v8::PropertyAttribute::DontEnum)
            .Check();
    }
}

} // namespace tarvex_jsrt::web
