/*
 * Checks that a parsed JSON document becomes script values with its integers intact, by running a
 * script over the converted result.
 */
#include "convert/json_value.hpp"

#include "harness.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

namespace tarvex_jsrt::convert {
namespace {

TEST(JsonValue, WritesScriptValuesKeepingOrderAndEveryDigit) {
    boost::asio::io_context io;
    auto runtime = testing::make_runtime(io);
    ASSERT_TRUE(runtime);
    // `big` is 2^53 + 1, which a double cannot hold, so it must arrive as a BigInt; `safe` is 2^53
    // - 1 and stays a number. `low` is the smallest signed 64-bit integer.
    auto document = tarvex_platform::json::parse(
        R"({"z": 1, "a": [true, null, -2.5, "t\u00e9xt"], "big": 9007199254740993,)"
        R"( "safe": 9007199254740991, "low": -9223372036854775808, "m": {"2": 0, "1": 0}})");
    ASSERT_TRUE(document) << document.error().full_text();
    testing::Entered entered(*runtime);
    auto written = to_value({runtime->isolate(), entered.context}, *document);
    ASSERT_TRUE(written);
    entered.context->Global()
        ->Set(entered.context, v8::String::NewFromUtf8Literal(runtime->isolate(), "doc"), *written)
        .Check();
    v8::Local<v8::Value> shown = testing::evaluate(
        entered, "Object.keys(doc).join() + ' ' + JSON.stringify(doc.a) + ' ' +"
                 " typeof doc.big + ' ' + doc.big + ' ' + typeof doc.safe + ' ' + doc.low +"
                 " ' ' + Object.keys(doc.m).join()");
    // `m` lists "1,2" although the document has "2" first: JavaScript puts integer-like keys in
    // ascending order.
    EXPECT_EQ(*v8::String::Utf8Value(runtime->isolate(), shown),
              std::string("z,a,big,safe,low,m [true,null,-2.5,\"t\xC3\xA9xt\"] bigint "
                          "9007199254740993 number -9223372036854775808 1,2"));
}

} // namespace
} // namespace tarvex_jsrt::convert
