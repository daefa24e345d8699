/*
 * Checks how the renderer's environment switches read their variables. `ScopedVariable` sets a
 * variable for one scope and restores it afterwards, so the cases do not affect each other or
 * later tests.
 */
#include "switches/switches.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_renderer::switches {
namespace {

/// Sets or clears one variable for a scope, putting the old value back.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the variable changes, since `setenv` may invalidate the
        // pointer that `getenv` returned.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // A copy would restore the old value a second time, possibly over a newer one.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // The pointer is kept as given, so the name must outlive this object.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(RendererSwitches, PaintAndDebugCountByPresenceFullDamageByItsValue) {
    struct Case {
        std::optional<std::string> value;
        bool by_presence;
        bool by_value;
    };
    // The columns part at "0": present, but off for full damage. "00" and "no" still turn it on,
    // so the value is not read as a number or a word.
    const std::vector<Case> cases = {
        {std::nullopt, false, false}, {"", true, true},
        {"0", true, false},           {"1", true, true},
        {"no", true, true},           {"00", true, true},
        {"\xff\xfe", true, false},    {"\xc3\xa9", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.value_or("<unset>"));
        const ScopedVariable full(kFullDamage, c.value);
        const ScopedVariable paint(kPaintDamage, c.value);
        const ScopedVariable debugging(kDebug, c.value);
        EXPECT_EQ(full_damage(), c.by_value);
        EXPECT_EQ(paint_damage(), c.by_presence);
        EXPECT_EQ(debug(), c.by_presence);
    }
}

TEST(RendererSwitches, AreReadAgainAtEveryUse) {
    {
        const ScopedVariable on(kFullDamage, "1");
        EXPECT_TRUE(full_damage());
    }
    // The first object has restored the variable by now, so an answer remembered from the earlier
    // call would show up as true.
    const ScopedVariable off(kFullDamage, std::nullopt);
    EXPECT_FALSE(full_damage());
}

} // namespace
} // namespace tarvex_renderer::switches
