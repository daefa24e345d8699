/*
 * Checks how a line's redirect, gag and copies resolve to a main-pane flag and a list of panes, in
 * a registry holding just two live panes.
 */
#include "session/runtime/line_routing.hpp"

#include <gtest/gtest.h>

namespace tarvex_core::session::runtime {
namespace {

TEST(LineRoutingTargets, ResolvesRedirectsAndCopiesAgainstLivePanes) {
    PaneRegistry panes;
    const PaneId a = panes.split({}, "a", PaneKind::Terminal, std::nullopt)->pane.id;
    const PaneId b = panes.split({}, "b", PaneKind::Terminal, std::nullopt)->pane.id;
    struct Case {
        std::string_view label;
        LineRouting routing;
        RoutingTargets expected;
    };
    // In "copies after redirect" pane a is both redirected to and copied to, yet is listed once,
    // and the copy to 0 sets the main flag instead of joining the list.
    const Case cases[] = {
        {"redirect to main while gagged", {.redirect = 0, .gag = true}, {true, {}}},
        {"redirect", {.redirect = a}, {false, {a}}},
        {"redirect to closed", {.redirect = 3}, {true, {}}},
        {"gagged redirect to closed", {.redirect = 3, .gag = true}, {false, {}}},
        {"copies after redirect", {.copies = {a, b, 0}, .redirect = a}, {true, {a, b}}},
        {"copy to closed", {.copies = {7}}, {true, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(line_routing_targets(panes, c.routing), c.expected);
    }
}

} // namespace
} // namespace tarvex_core::session::runtime
