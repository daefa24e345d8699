/*
 * Checks to_text against a table of expected texts, one row per kind of error; the lagged row uses
 * 17 to show that the count is printed, and the trace names a failing row.
 */
#include "channel/channel_error.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace tarvex_platform::channel {
namespace {

TEST(ChannelError, TextNamesTheKindAndTheLoss) {
    struct Case {
        ChannelError error;
        std::string_view text;
    };
    const Case kCases[] = {
        {ChannelError::closed(), "channel closed"},
        {ChannelError::empty(), "channel empty"},
        {ChannelError::full(), "channel full"},
        {ChannelError::lagged(17), "channel lagged by 17"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(to_text(c.error), c.text);
    }
}

} // namespace
} // namespace tarvex_platform::channel
