/*
 * Stores V8 functions in a FunctionTable and a FunctionRing and calls them back to see which are
 * still there. The table hands out positions that stay valid until the slot is removed or its last
 * hold is dropped, after which a position may be given to another function. The ring has a fixed
 * capacity and hands out rising ids, so an overwritten entry is not mistaken for its successor.
 */
#include "handles/function_table.hpp"

#include "harness.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

namespace tarvex_jsrt::handles {
namespace {

// Turns an empty lookup into "none". The function must not throw, since ToLocalChecked aborts the
// process on an empty result.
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
    // A full collection may move objects, so the table's references have to follow them.
    isolate->LowMemoryNotification();
    EXPECT_EQ(call(entered, table.get(isolate, first)), "first");
    // Removing leaves a gap and shifts nothing: the second function keeps its position.
    table.remove(first);
    EXPECT_EQ(call(entered, table.get(isolate, first)), "none");
    EXPECT_EQ(call(entered, table.get(isolate, second)), "second");
    // A position past the end is answered with an empty result.
    EXPECT_EQ(call(entered, table.get(isolate, 7)), "none");
}

TEST(FunctionTable, FreesAHeldSlotWithItsLastHoldAndReusesIt) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    testing::Entered entered(*runtime);
    v8::Isolate* isolate = runtime->isolate();
    auto function = [&](const char* name) {
        return testing::evaluate(entered, std::string("() => '") + name + "'").As<v8::Function>();
    };
    FunctionTable table;
    const std::size_t first = table.push(isolate, function("first"));
    const std::size_t second = table.push(isolate, function("second"));
    std::shared_ptr<const void> hold = table.hold(first);
    // Copies share one hold, so the slot lives until both are reset.
    std::shared_ptr<const void> copy = hold;
    hold.reset();
    EXPECT_EQ(call(entered, table.get(isolate, first)), "first");
    copy.reset();
    EXPECT_EQ(call(entered, table.get(isolate, first)), "none");
    // The freed position comes back for a new function, so a position kept after its hold is gone
    // may lead to a different one.
    EXPECT_EQ(table.push(isolate, function("third")), first);
    EXPECT_EQ(call(entered, table.get(isolate, first)), "third");
    EXPECT_EQ(call(entered, table.get(isolate, second)), "second");
    for (int i = 0; i < 1000; ++i) {
        // The ignored hold dies at the end of the statement and frees the slot for the next round.
        // All 1000 pushes share one slot, which with the two in use makes 3.
        std::ignore = table.hold(table.push(isolate, function("passing")));
    }
    EXPECT_EQ(table.size(), 3U);
    // A hold may outlive its table.
    std::shared_ptr<const void> late;
    {
        FunctionTable gone;
        late = gone.hold(gone.push(isolate, function("gone")));
    }
    // Dropping the hold here must not touch the destroyed table.
    late.reset();
}

TEST(FunctionRing, OverwritesTheOldestAndForgetsItsId) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    testing::Entered entered(*runtime);
    v8::Isolate* isolate = runtime->isolate();
    // With room for two, the third push overwrites the function with id 1. Id 5 has not been
    // handed out, so it finds nothing either.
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
