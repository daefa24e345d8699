#include "handles/function_table.hpp"

#include "harness.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace tarvex_jsrt::handles {
namespace {

std::string call(testing::Entered& entered, v8::MaybeLocal<v8::Function> function) {
    v8::Local<v8::Function> callable;
    if (!function.ToLocal(&callable)) return "none";
    v8::Local<v8::Value> result =
        callable->Call(entered.context, v8::Undefined(entered.context->GetIsolate()), 0, nullptr)
            .ToLocalChecked();
    return *v8::String::Utf8Value(entered.context->GetIsolate(), result);
}

TEST(FunctionTable, KeepsFunctionsByPositionUntilRemoved) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    testing::Entered entered(*runtime);
    v8::Isolate* isolate = runtime->isolate();
    FunctionTable table;
    const std::size_t first =
        table.push(isolate, testing::evaluate(entered, "() => 'first'").As<v8::Function>());
    const std::size_t second =
        table.push(isolate, testing::evaluate(entered, "() => 'second'").As<v8::Function>());
    isolate->LowMemoryNotification();
    EXPECT_EQ(call(entered, table.get(isolate, first)), "first");
    table.remove(first);
    EXPECT_EQ(call(entered, table.get(isolate, first)), "none");
    EXPECT_EQ(call(entered, table.get(isolate, second)), "second");
    EXPECT_EQ(call(entered, table.get(isolate, 7)), "none");
}

TEST(FunctionRing, OverwritesTheOldestAndForgetsItsId) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    testing::Entered entered(*runtime);
    v8::Isolate* isolate = runtime->isolate();
    FunctionRing ring(2);
    std::vector<std::uint64_t> ids;
    for (const char* name : {"a", "b", "c"}) {
        ids.push_back(ring.push(
            isolate,
            testing::evaluate(entered, std::string("() => '") + name + "'").As<v8::Function>()));
    }
    EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(call(entered, ring.get(isolate, 1)), "none");
    EXPECT_EQ(call(entered, ring.get(isolate, 2)), "b");
    EXPECT_EQ(call(entered, ring.get(isolate, 3)), "c");
    EXPECT_EQ(call(entered, ring.get(isolate, 5)), "none");
}

} // namespace
} // namespace tarvex_jsrt::handles
