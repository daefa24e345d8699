/*
 * Takes two small ES modules through V8's own API, from source text to a finished evaluation, with
 * the platform set-up as the one piece borrowed from the runtime. The dependency is compiled first
 * and parked in a global; then the main module is compiled, linked through `resolve_dependency`,
 * which reads that global, and evaluated. Evaluation yields a promise and no exports, so the
 * script leaves its answer on `globalThis`, where the test reads it. Handles live in an inner
 * block, so they are gone before the isolate is disposed.
 */
#include "v8_process/v8_platform.hpp"

#include <gtest/gtest.h>
#include <v8.h>

#include <map>
#include <memory>
#include <string>

namespace {

// Compiles `source` as an ES module named `name`.
v8::MaybeLocal<v8::Module> compile_module(v8::Isolate* isolate, const std::string& name,
                                          const std::string& source) {
    // The last `true` marks the source as a module; CompileModule does not accept an origin
    // without it.
    v8::ScriptOrigin origin(isolate,
                            v8::String::NewFromUtf8(isolate, name.c_str()).ToLocalChecked(), 0, 0,
                            false, -1, v8::Local<v8::Value>(), false, false, true);
    v8::ScriptCompiler::Source compiled_source(
        v8::String::NewFromUtf8(isolate, source.c_str()).ToLocalChecked(), origin);
    return v8::ScriptCompiler::CompileModule(isolate, &compiled_source);
}

// The resolve callback of V8 10.2 is synchronous and carries no user data: the test keeps the
// one module a lookup may return in a global the callback reads.
v8::Global<v8::Module>* g_dependency = nullptr;

v8::MaybeLocal<v8::Module> resolve_dependency(v8::Local<v8::Context> context,
                                              v8::Local<v8::String> specifier,
                                              v8::Local<v8::FixedArray>, v8::Local<v8::Module>) {
    v8::Isolate* isolate = context->GetIsolate();
    v8::String::Utf8Value text(isolate, specifier);
    if (std::string(*text) != "./dep.js") {
        // An empty result has to come with a pending exception, which then makes InstantiateModule
        // fail.
        isolate->ThrowException(
            v8::Exception::Error(v8::String::NewFromUtf8Literal(isolate, "unexpected specifier")));
        return {};
    }
    return g_dependency->Get(isolate);
}

TEST(V8Smoke, RunsAModuleThatImportsAnotherThroughTheResolveCallback) {
    tarvex_jsrt::v8_process::initialize_v8_platform();
    // The isolate keeps a bare pointer to the allocator, so the allocator has to live until after
    // Dispose.
    std::unique_ptr<v8::ArrayBuffer::Allocator> allocator(
        v8::ArrayBuffer::Allocator::NewDefaultAllocator());
    v8::Isolate::CreateParams params;
    params.array_buffer_allocator = allocator.get();
    v8::Isolate* isolate = v8::Isolate::New(params);
    {
        v8::Isolate::Scope isolate_scope(isolate);
        v8::HandleScope handle_scope(isolate);
        v8::Local<v8::Context> context = v8::Context::New(isolate);
        v8::Context::Scope context_scope(context);

        v8::Local<v8::Module> dependency;
        ASSERT_TRUE(compile_module(isolate, "file:///dep.js",
                                   "export const answer = 6 * 7; export function twice(x) "
                                   "{ return 2 * x; }")
                        .ToLocal(&dependency));
        v8::Global<v8::Module> dependency_global(isolate, dependency);
        g_dependency = &dependency_global;

        v8::Local<v8::Module> main;
        ASSERT_TRUE(compile_module(isolate, "file:///main.js",
                                   "import { answer, twice } from './dep.js';\n"
                                   "globalThis.result = `${answer}:${twice(answer)}`;")
                        .ToLocal(&main));
        // Requests are counted by import statement, so two imported names from one specifier give
        // 1.
        ASSERT_EQ(main->GetModuleRequests()->Length(), 1);

        // Linking calls the resolver. An exception leaves the Maybe empty, which FromMaybe turns
        // into a failed assertion.
        ASSERT_TRUE(main->InstantiateModule(context, resolve_dependency).FromMaybe(false));
        v8::Local<v8::Value> completion;
        ASSERT_TRUE(main->Evaluate(context).ToLocal(&completion));
        // Modules evaluate to a promise; this graph has no top-level await, so it is settled.
        ASSERT_TRUE(completion->IsPromise());
        EXPECT_EQ(completion.As<v8::Promise>()->State(), v8::Promise::kFulfilled);
        EXPECT_EQ(main->GetStatus(), v8::Module::kEvaluated);

        v8::Local<v8::Value> result =
            context->Global()
                ->Get(context, v8::String::NewFromUtf8Literal(isolate, "result"))
                .ToLocalChecked();
        v8::String::Utf8Value text(isolate, result);
        // `answer` is 6 * 7 = 42 and `twice(42)` is 84, so both a constant and a function crossed
        // the import.
        EXPECT_EQ(std::string(*text), "42:84");
        // The pointer is cleared while `dependency_global` still exists, since the block's end
        // destroys the handle it names.
        g_dependency = nullptr;
    }
    isolate->Dispose();
}

} // namespace
