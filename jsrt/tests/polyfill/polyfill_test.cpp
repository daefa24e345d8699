#include "polyfill/polyfill.hpp"

#include "testing/matchers.hpp"
#include "v8_process/v8_platform.hpp"

#include <gtest/gtest.h>
#include <v8.h>

#include <memory>
#include <string>

namespace tarvex_jsrt::polyfill {
namespace {

using tarvex_testing::IsOk;

struct Probe {
    const char* expression;
    const char* expected;
};

// Each built-in V8 10.2 lacks, used the way a script would, plus checks that natives stay.
constexpr Probe kProbes[] = {
    {"[3, 1, 2].toSorted().join()", "1,2,3"},
    {"(a => (a.toSorted(), a.toReversed(), a.join()))([3, 1, 2])", "3,1,2"},
    {"[1, 2, 3].with(1, 9).join()", "1,9,3"},
    {"[1, 2, 3, 4].toSpliced(1, 2).join()", "1,4"},
    {"JSON.stringify(Object.groupBy([1, 2, 3, 4], x => x % 2 ? 'odd' : 'even'))",
     R"({"odd":[1,3],"even":[2,4]})"},
    {"Map.groupBy([1, 2, 3], x => x > 1).get(true).join()", "2,3"},
    {"(() => { const { promise, resolve } = Promise.withResolvers(); resolve(1);"
     " return promise instanceof Promise; })()",
     "true"},
    {"Promise.try(() => 5) instanceof Promise", "true"},
    {"[...new Set([1, 2]).union(new Set([2, 3]))].join()", "1,2,3"},
    {"[...new Set([1, 2, 3]).intersection(new Set([2, 3, 4]))].join()", "2,3"},
    {"new Set([1]).isSubsetOf(new Set([1, 2]))", "true"},
    {"[1, 2, 3].values().map(x => x * 2).filter(x => x > 2).toArray().join()", "4,6"},
    {"Iterator.from([1, 2, 3]).drop(1).take(1).toArray().join()", "2"},
    {"'a\\uD800'.isWellFormed() + ',' + 'a\\uD800'.toWellFormed().length", "false,2"},
    {"typeof Symbol.dispose", "symbol"},
    {"typeof Array.fromAsync", "function"},
    // Async functions create the engine's own promises: core-js must keep the native Promise.
    {"(async () => {})().constructor === Promise", "true"},
    {"typeof setTimeout + ',' + ('setImmediate' in globalThis)", "undefined,false"},
};

std::string evaluate(v8::Local<v8::Context> context, const char* expression) {
    v8::Isolate* isolate = context->GetIsolate();
    v8::TryCatch try_catch(isolate);
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> result;
    if (!v8::Script::Compile(context, v8::String::NewFromUtf8(isolate, expression).ToLocalChecked())
             .ToLocal(&script) ||
        !script->Run(context).ToLocal(&result)) {
        v8::String::Utf8Value text(isolate, try_catch.Exception());
        return std::string("threw: ") + (*text ? *text : "?");
    }
    v8::String::Utf8Value text(isolate, result);
    return *text ? *text : "?";
}

void expect_probes_pass(v8::Local<v8::Context> context) {
    for (const Probe& probe : kProbes) {
        SCOPED_TRACE(probe.expression);
        EXPECT_EQ(evaluate(context, probe.expression), probe.expected);
    }
}

// An isolate with its own allocator, disposed at the end of the test.
class IsolateHolder {
public:
    explicit IsolateHolder(v8::StartupData* snapshot = nullptr)
        : allocator_(v8::ArrayBuffer::Allocator::NewDefaultAllocator()) {
        v8::Isolate::CreateParams params;
        params.array_buffer_allocator = allocator_.get();
        params.snapshot_blob = snapshot;
        isolate_ = v8::Isolate::New(params);
    }
    ~IsolateHolder() { isolate_->Dispose(); }
    IsolateHolder(const IsolateHolder&) = delete;
    IsolateHolder& operator=(const IsolateHolder&) = delete;

    v8::Isolate* get() const { return isolate_; }

private:
    std::unique_ptr<v8::ArrayBuffer::Allocator> allocator_;
    v8::Isolate* isolate_ = nullptr;
};

TEST(Polyfill, InstallsMissingBuiltInsOnABareContext) {
    v8_process::initialize_v8_platform();
    IsolateHolder isolate;
    v8::Isolate::Scope isolate_scope(isolate.get());
    v8::HandleScope handle_scope(isolate.get());
    v8::Local<v8::Context> context = v8::Context::New(isolate.get());
    v8::Context::Scope context_scope(context);

    EXPECT_EQ(evaluate(context, "typeof [].toSorted"), "undefined");
    EXPECT_FALSE(has_polyfills(context));
    ASSERT_THAT(install_polyfills(context), IsOk());
    EXPECT_TRUE(has_polyfills(context));
    expect_probes_pass(context);
    // A second run is skipped; it must not undo or duplicate anything.
    ASSERT_THAT(install_polyfills(context), IsOk());
    expect_probes_pass(context);
}

TEST(Polyfill, SnapshotContextsStartPolyfilledAndKeepHostGlobals) {
    v8_process::initialize_v8_platform();
    const auto snapshot = polyfilled_snapshot();
    ASSERT_THAT(snapshot, IsOk());
    IsolateHolder isolate(*snapshot);
    v8::Isolate::Scope isolate_scope(isolate.get());
    v8::HandleScope handle_scope(isolate.get());
    // A runtime adds its own globals through a template; they must survive deserialisation.
    v8::Local<v8::ObjectTemplate> global = v8::ObjectTemplate::New(isolate.get());
    global->Set(isolate.get(), "hostValue", v8::Number::New(isolate.get(), 42));
    v8::Local<v8::Context> context = v8::Context::New(isolate.get(), nullptr, global);
    v8::Context::Scope context_scope(context);

    EXPECT_TRUE(has_polyfills(context));
    expect_probes_pass(context);
    EXPECT_EQ(evaluate(context, "hostValue"), "42");
    EXPECT_EQ(polyfilled_snapshot().value_or(nullptr), *snapshot);
}

} // namespace
} // namespace tarvex_jsrt::polyfill
