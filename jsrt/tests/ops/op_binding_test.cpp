#include "ops/op_binding.hpp"

#include "harness.hpp"
#include "runtime/runtime_context.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarvex_jsrt::ops {
namespace {

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

} // namespace
} // namespace tarvex_jsrt::ops

template <> struct tarvex_jsrt::convert::RecordTraits<tarvex_jsrt::ops::Point> {
    static constexpr auto fields = std::make_tuple(field("x", &tarvex_jsrt::ops::Point::x),
                                                   field("y", &tarvex_jsrt::ops::Point::y));
};

namespace tarvex_jsrt::ops {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

struct Area {
    static constexpr handles::WrapperType kWrapperType{"Area", "expected JSArea"};
    explicit Area(std::string n) : name(std::move(n)) { ++live; }
    Area(const Area&) = delete;
    ~Area() { --live; }
    std::string name;
    static inline int live = 0;
};

struct Room {
    static constexpr handles::WrapperType kWrapperType{"Room", "expected JSRoom"};
};

struct Counter {
    std::uint32_t count = 0;
};

std::uint32_t op_u32(OpCall&, std::uint32_t value) { return value; }
std::int32_t op_i32(OpCall&, std::int32_t value) { return value; }
bool op_flag(OpCall&, bool value) { return value; }
std::string op_text(OpCall&, std::string text) { return text; }
std::string op_text_or_empty(OpCall&, TextOrEmpty text) { return text.text; }
bool op_function(OpCall&, v8::Local<v8::Function>) { return true; }
std::uint32_t op_array(OpCall&, v8::Local<v8::Array> array) { return array->Length(); }
bool op_object(OpCall&, v8::Local<v8::Object>) { return true; }
std::uint32_t op_buffer(OpCall&, BufferView view) {
    return static_cast<std::uint32_t>(view.bytes.size());
}
std::uint32_t op_two(OpCall&, std::uint32_t first, std::string) { return first; }
std::uint64_t op_u64(OpCall&, std::uint32_t high, std::uint32_t low) {
    return (std::uint64_t{high} << 32) | low;
}
Result<std::string> op_fails(OpCall&) { return std::unexpected(Error("tarvex: it failed")); }
std::expected<std::int32_t, OpError> op_type_fails(OpCall&) {
    return std::unexpected(OpError{ErrorClass::TypeError, "bad kind"});
}
Point op_point(OpCall&, Point point) { return Point{point.y, point.x}; }

v8::Local<v8::Value> op_make_area(OpCall& call, std::string name) {
    v8::Local<v8::Object> object;
    if (!call.wrappers()
             .wrap(call.context(), Area::kWrapperType, std::make_unique<Area>(std::move(name)))
             .ToLocal(&object)) {
        return v8::Undefined(call.isolate());
    }
    return object;
}
v8::Local<v8::Value> op_make_room(OpCall& call) {
    v8::Local<v8::Object> object;
    if (!call.wrappers()
             .wrap(call.context(), Room::kWrapperType, std::make_unique<Room>())
             .ToLocal(&object)) {
        return v8::Undefined(call.isolate());
    }
    return object;
}
std::string op_area_name(OpCall&, Wrapped<Area> area) { return area.payload->name; }

// Holds the counter while script runs, as an op that calls back into script would.
Result<std::string> op_with_counter_held(OpCall& call, v8::Local<v8::Function> callback) {
    auto counter = call.state().borrow_mut<Counter>();
    if (!counter) return std::unexpected(std::move(counter.error()));
    v8::Local<v8::Value> result;
    if (!callback->Call(call.context(), v8::Undefined(call.isolate()), 0, nullptr)
             .ToLocal(&result)) {
        return std::unexpected(Error("callback threw"));
    }
    v8::String::Utf8Value text(call.isolate(), result);
    return std::string(*text);
}
Result<std::uint32_t> op_bump(OpCall& call) {
    auto counter = call.state().borrow_mut<Counter>();
    if (!counter) return std::unexpected(std::move(counter.error()));
    return ++(*counter)->count;
}

runtime::Extension test_extension() {
    return runtime::Extension{
        .name = "test_ops",
        .ops = {sync_op<op_u32>("op_u32"), sync_op<op_i32>("op_i32"), sync_op<op_flag>("op_flag"),
                sync_op<op_text>("op_text"), sync_op<op_text_or_empty>("op_text_or_empty"),
                sync_op<op_function>("op_function"), sync_op<op_array>("op_array"),
                sync_op<op_object>("op_object"), sync_op<op_buffer>("op_buffer"),
                sync_op<op_two>("op_two"), sync_op<op_u64>("op_u64"), sync_op<op_fails>("op_fails"),
                sync_op<op_type_fails>("op_type_fails"), sync_op<op_point>("op_point"),
                sync_op<op_make_area>("op_make_area"), sync_op<op_make_room>("op_make_room"),
                sync_op<op_area_name>("op_area_name"),
                sync_op<op_with_counter_held>("op_with_counter_held"), sync_op<op_bump>("op_bump")},
        .modules = {{"ext:test_ops/entry.js",
                     "import * as ops from 'ext:core/ops'; globalThis.ops = ops;"}},
        .entry_module = "ext:test_ops/entry.js",
        .initialise_state = [](runtime::OpState& state) { state.put(Counter{}); },
    };
}

// Calls `expression` and shows the value and its type, or the error's class and message.
std::string call(runtime::Runtime& runtime, std::string_view expression) {
    return testing::run(runtime, "(() => { try { const v = " + std::string(expression) +
                                     "; return String(v) + ' ' + typeof v; }"
                                     " catch (e) { return e.constructor.name + ': ' + e.message; }"
                                     " })()");
}

class OpBindingTest : public ::testing::Test {
protected:
    boost::asio::io_context io_;
    std::unique_ptr<runtime::Runtime> runtime_ =
        testing::make_runtime(io_, {.extensions = {test_extension()}});
};

TEST_F(OpBindingTest, RefusedArgumentsThrowTheExactMessages) {
    struct Case {
        std::string_view expression;
        std::string_view expected;
    };
    constexpr Case kCases[] = {
        {"ops.op_u32('1')", "TypeError: expected u32"},
        {"ops.op_u32()", "TypeError: expected u32"},
        {"ops.op_i32({})", "TypeError: expected i32"},
        {"ops.op_function(1)", "TypeError: expected Function"},
        {"ops.op_array({length: 1})", "TypeError: expected Array"},
        {"ops.op_object('x')", "TypeError: expected Object"},
        {"ops.op_buffer([1, 2])", "TypeError: expected typed ArrayBufferView"},
        {"ops.op_area_name({})", "TypeError: expected JSArea"},
        {"ops.op_area_name(ops.op_make_room())", "TypeError: expected JSArea"},
        {"ops.op_point({x: 'a', y: 1})", "TypeError: invalid type; expected: integer, got: string"},
        {"ops.op_point({x: 1})", "TypeError: missing field `y`"},
        {"ops.op_text({toString() { throw new RangeError('nope'); }})", "RangeError: nope"},
        {"ops.op_fails()", "Error: tarvex: it failed"},
        {"ops.op_type_fails()", "TypeError: bad kind"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(call(*runtime_, c.expression), c.expected);
    }
}

TEST_F(OpBindingTest, ConvertsAcceptedArgumentsAndResults) {
    struct Case {
        std::string_view expression;
        std::string_view expected;
    };
    constexpr Case kCases[] = {
        {"ops.op_u32(4294967297)", "1 number"},
        {"ops.op_u32(-1)", "4294967295 number"},
        {"ops.op_u32(3.9)", "3 number"},
        {"ops.op_u32(2n ** 40n + 7n)", "7 number"},
        {"ops.op_i32(4294967297)", "1 number"},
        {"ops.op_i32(2147483648)", "-2147483648 number"},
        {"ops.op_i32(NaN)", "0 number"},
        {"ops.op_i32(-7.9)", "-7 number"},
        {"ops.op_i32(-1n)", "-1 number"},
        {"ops.op_flag(true)", "true boolean"},
        {"ops.op_flag(1)", "false boolean"},
        {"ops.op_text(12)", "12 string"},
        {"ops.op_text('\\ud800x')", "\xEF\xBF\xBDx string"},
        {"ops.op_text_or_empty(12)", " string"},
        {"ops.op_function(() => 1)", "true boolean"},
        {"ops.op_array([1, , 3])", "3 number"},
        {"ops.op_object([])", "true boolean"},
        {"ops.op_buffer(new Uint32Array([1, 2, 3]).subarray(1))", "8 number"},
        {"ops.op_u64(0x1fffff, 0xffffffff)", "9007199254740991 number"},
        {"ops.op_u64(0x200000, 0)", "9007199254740992 bigint"},
        {"JSON.stringify(ops.op_point({x: 1, y: 2}))", "{\"x\":2,\"y\":1} string"},
        {"ops.op_area_name(ops.op_make_area('forest'))", "forest string"},
        {"ops.op_u32.length", "1 number"},
        {"typeof globalThis.op_u32", "undefined string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(call(*runtime_, c.expression), c.expected);
    }
}

TEST_F(OpBindingTest, StopsAtTheFirstRefusedArgument) {
    EXPECT_EQ(testing::run(*runtime_,
                           "let touched = false;"
                           "try { ops.op_two('bad', { toString() { touched = true; } }); }"
                           " catch {}"
                           "touched"),
              "false");
    EXPECT_EQ(testing::run(*runtime_,
                           "ops.op_two(1, { toString() { touched = true; return ''; } });"
                           "touched"),
              "true");
}

TEST_F(OpBindingTest, OpFailureIsAPlainError) {
    EXPECT_EQ(testing::run(*runtime_, "try { ops.op_fails(); } catch (e) {"
                                      " `${e instanceof Error}:${Object.keys(e).length}` }"),
              "true:0");
}

TEST_F(OpBindingTest, ReenteringAnOpThatHoldsStateIsAScriptError) {
    const std::string result = testing::run(
        *runtime_, "ops.op_with_counter_held(() => { try { ops.op_bump(); return 'entered'; }"
                   " catch (e) { return `${e.constructor.name}: ${e.message}`; } })");
    EXPECT_TRUE(result.starts_with("Error: runtime state is in use")) << result;
    // The borrow ended with the outer op: the state is usable again.
    EXPECT_EQ(testing::run(*runtime_, "ops.op_bump()"), "1");
}

TEST_F(OpBindingTest, WrapperPayloadsGoWithTheirObjectsOrTheRuntime) {
    ASSERT_EQ(Area::live, 0);
    testing::run(*runtime_, "for (let i = 0; i < 10; ++i) ops.op_make_area('a' + i);"
                            "globalThis.kept = ops.op_make_area('kept');");
    EXPECT_EQ(Area::live, 11);
    runtime_->isolate()->LowMemoryNotification();
    EXPECT_EQ(Area::live, 1);
    EXPECT_EQ(testing::run(*runtime_, "ops.op_area_name(kept)"), "kept");
    runtime_.reset();
    EXPECT_EQ(Area::live, 0);
}

} // namespace
} // namespace tarvex_jsrt::ops
