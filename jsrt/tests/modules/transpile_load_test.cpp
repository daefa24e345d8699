/*
 * Checks that parse and transpile requests made without a tooling end in an error value that names
 * the request and its file.
 */
#include "modules/transpile_load.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>

namespace tarvex_jsrt::modules {
namespace {

// Drives a coroutine to its end on a loop of its own. An empty result means that it threw, which
// differs from an error it returned: the tests first assert that it finished and only then look at
// its error.
template <typename T> std::optional<T> run(boost::asio::awaitable<T> work) {
    boost::asio::io_context io;
    std::optional<T> done;
    boost::asio::co_spawn(io, std::move(work), [&](std::exception_ptr failed, T result) {
        if (!failed) done.emplace(std::move(result));
    });
    io.run();
    return done;
}

TEST(ToolingRequests, WithoutAToolingFailWithTheRequestNamed) {
    const auto parsed = run(parse_on_tooling(nullptr, {.file_name = "a.js", .source = "1"}));
    ASSERT_TRUE(parsed);
    ASSERT_FALSE(parsed->has_value());
    EXPECT_EQ(parsed->error().short_text(), "cannot parse a.js: no typescript tooling");
    const auto transpiled =
        run(transpile_on_tooling(nullptr, {.file_name = "b.ts", .source = "let b: number = 1;"}));
    ASSERT_TRUE(transpiled);
    ASSERT_FALSE(transpiled->has_value());
    EXPECT_EQ(transpiled->error().short_text(), "cannot transpile b.ts: no typescript tooling");
}

} // namespace
} // namespace tarvex_jsrt::modules
