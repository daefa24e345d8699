#include "switches/switches.hpp"

#include "testing/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_renderer::switches {
namespace {

using tarvex_testing::ScopedEnvironment;

TEST(RendererSwitches, PaintAndDebugCountByPresenceFullDamageByItsValue) {
    struct Case {
        std::optional<std::string> value;
        bool by_presence;
        bool by_value;
    };
    const std::vector<Case> cases = {
        {std::nullopt, false, false}, {"", true, true},
        {"0", true, false},           {"1", true, true},
        {"no", true, true},           {"00", true, true},
        {"\xff\xfe", true, false},    {"\xc3\xa9", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        const ScopedEnvironment variables(
            {{kFullDamage, c.value}, {kPaintDamage, c.value}, {kDebug, c.value}});
        EXPECT_EQ(full_damage(), c.by_value);
        EXPECT_EQ(paint_damage(), c.by_presence);
        EXPECT_EQ(debug(), c.by_presence);
    }
}

TEST(RendererSwitches, AreReadAgainAtEveryUse) {
    {
        const ScopedEnvironment on({{kFullDamage, "1"}});
        EXPECT_TRUE(full_damage());
    }
    const ScopedEnvironment off({{kFullDamage, std::nullopt}});
    EXPECT_FALSE(full_damage());
}

} // namespace
} // namespace tarvex_renderer::switches
