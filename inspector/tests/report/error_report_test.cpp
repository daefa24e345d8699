#include "report/error_report.hpp"

#include <gtest/gtest.h>

namespace tarvex_inspector::report {
namespace {

using tarvex_platform::Error;

TEST(ErrorReport, LaysOutTheCausesUnderCausedBy) {
    struct Case {
        const char* name;
        Error error;
        const char* report;
    };
    const Case cases[] = {
        {"no cause", Error("usage: x"), "Error: usage: x\n"},
        {"one cause", Error("top", Error("below")), "Error: top\n\nCaused by:\n    below\n"},
        {"two causes", Error("top", Error("middle", Error("bottom"))),
         "Error: top\n\nCaused by:\n    0: middle\n    1: bottom\n"},
        {"a cause of several lines", Error("top", Error("first\nsecond\n\nfourth\n")),
         "Error: top\n\nCaused by:\n    first\n    second\n\n    fourth\n"},
        {"numbered causes of several lines", Error("top", Error("a\nb", Error("c"))),
         "Error: top\n\nCaused by:\n    0: a\n       b\n    1: c\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(error_report(c.error), c.report);
    }
}

TEST(ErrorReport, NumbersPastNineStayRightAligned) {
    Error error("e10");
    for (int level = 9; level >= 0; --level)
        error = Error("e" + std::to_string(level), error);
    const std::string report = error_report(Error("top", error));
    EXPECT_NE(report.find("\n    9: e9\n   10: e10\n"), std::string::npos) << report;
}

TEST(FoundLines, PrintsTheThreeLinesInOrder) {
    EXPECT_EQ(found_lines("h:1/a", "devtools://x"),
              "tarvex_inspector: ws target  = h:1/a\n"
              "tarvex_inspector: devtools   = devtools://x\n"
              "tarvex_inspector: (frontend is embedded; override with "
              "TARVEX_INSPECTOR_FRONTEND)\n");
}

} // namespace
} // namespace tarvex_inspector::report
