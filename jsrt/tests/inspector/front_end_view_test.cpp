/*
 * Checks how script URLs are shown to a debugger front end and mapped back for V8. The first test
 * covers readable_url by itself, as a plain function of one URL. The second drives a FrontEndView,
 * which keeps state between messages: scriptParsed notifications going out settle the name each
 * script is shown under, and breakpoint requests coming in are translated by those names, so the
 * notifications have to be fed first.
 */
#include "inspector/front_end_view.hpp"

#include <gtest/gtest.h>

namespace tarvex_jsrt::inspector {
namespace {

TEST(ReadableUrl, UndoesOnlyEscapesThatStillReadAsTheSameUrl) {
    struct Case {
        std::string_view url;
        std::string_view shown;
    };
    // An escape stays when its character would change the parsing: %23 decoded gives a raw #,
    // which starts a fragment. A lone %C3 stays because it is only half of a two-byte UTF-8
    // character.
    for (const Case& c : {
             // The generated modules' query carries the importer's URL form-encoded.
             Case{"tarvex-core:///mod?ref=file%3A%2F%2F%2Fhome%2Fa%40b%2Fcounter.ts",
                  "tarvex-core:///mod?ref=file:///home/a@b/counter.ts"},
             Case{"tarvex://owner/name%40beta/1.0.0/main.ts", "tarvex://owner/name@beta/1.0.0/main.ts"},
             Case{"file:///caf%C3%A9/x.ts", "file:///café/x.ts"},
             Case{"file:///plain.ts", "file:///plain.ts"},
             // These would read as another URL, or as none.
             Case{"file:///my%20games/x.ts", "file:///my%20games/x.ts"},
             Case{"file:///a%25b%23c%3Fd.ts", "file:///a%25b%23c%3Fd.ts"},
             Case{"file:///half%C3.ts", "file:///half%C3.ts"},
             Case{"file:///ctl%0A.ts", "file:///ctl%0A.ts"},
             Case{"file:///odd%2", "file:///odd%2"},
             Case{"file:///odd%zz%", "file:///odd%zz%"},
         }) {
        EXPECT_EQ(readable_url(c.url), c.shown) << c.url;
    }
}

std::string parsed(std::string_view id, std::string_view url) {
    return "{\"method\":\"Debugger.scriptParsed\",\"params\":{\"scriptId\":\"" + std::string(id) +
           "\",\"url\":\"" + std::string(url) + "\"}}";
}

// Two URLs that decode alike must not both be shown under one name: a breakpoint set by it
// could reach only one of them.
TEST(FrontEndView, UrlsThatReadAlikeKeepTheirOwnNames) {
    FrontEndView view({});
    EXPECT_EQ(view.to_front_end(parsed("1", "file:///a@b.ts")), parsed("1", "file:///a@b.ts"));
    EXPECT_EQ(view.to_front_end(parsed("2", "file:///a%40b.ts")), parsed("2", "file:///a%40b.ts"));
    EXPECT_EQ(view.to_front_end(parsed("3", "file:///c%40d.ts")), parsed("3", "file:///c@d.ts"));

    const auto for_v8 = [&](std::string_view url) {
        auto routed = view.from_front_end(
            R"({"id":7,"method":"Debugger.setBreakpointByUrl","params":{"lineNumber":0,"url":")" +
            std::string(url) + "\"}}");
        const auto* passed = std::get_if<FrontEndView::ForV8>(&routed);
        return passed ? passed->message : std::string("answered");
    };
    EXPECT_NE(for_v8("file:///c@d.ts").find("file:///c%40d.ts"), std::string::npos);
    EXPECT_NE(for_v8("file:///a@b.ts").find("\"file:///a@b.ts\""), std::string::npos);
}

} // namespace
} // namespace tarvex_jsrt::inspector
