/*
 * Checks the two steps that build the front end's address: encoding the target value, and placing
 * an encoded value in the embedded page's query or in a template.
 */
#include "front_end/front_end_url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvex_inspector::front_end {
namespace {

TEST(FrontEndUrl, WithoutATemplateOpensTheEngineOwnDevToolsPage) {
    EXPECT_EQ(front_end_url("127.0.0.1:9229/abc", std::nullopt),
              "devtools://devtools/bundled/js_app.html?ws=127.0.0.1:9229/abc"
              "&experiments=true&v8only=true");
}

TEST(FrontEndUrl, ReplacesEveryPlaceholderOfATemplateAndNothingElse) {
    struct Case {
        const char* frontend_template;
        const char* url;
    };
    // In `{{ws}}` just the inner placeholder is replaced and the outer braces stay; `{ws` is not
    // closed and is left alone. An empty template is still a template, so it gives an empty URL
    // and not the embedded page.
    const Case cases[] = {
        {"http://x/?ws={ws}&again={ws}", "http://x/?ws=h:1/a&again=h:1/a"},
        {"http://x/{ws}{ws}", "http://x/h:1/ah:1/a"},
        {"http://x/fixed", "http://x/fixed"},
        {"{ws", "{ws"},
        {"{{ws}}", "{h:1/a}"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frontend_template);
        EXPECT_EQ(front_end_url("h:1/a", std::string(c.frontend_template)), c.url);
    }
}

TEST(EncodeWsValue, EscapesWhatCouldEndTheValueOrAddQueryKeys) {
    struct Case {
        const char* ws;
        const char* encoded;
    };
    // Encoding works on UTF-8 bytes: the no-break space is one character but becomes `%C2%A0`. `=`
    // can stay, since without a bare `&` it cannot start a new key.
    const Case cases[] = {
        {"127.0.0.1:9229/abc", "127.0.0.1:9229/abc"},
        {"[::1]:9229/abc-DEF_0.~", "[::1]:9229/abc-DEF_0.~"},
        {"h:1/a&v8only=false#x", "h:1/a%26v8only=false%23x"},
        {"h:1/100%+1", "h:1/100%25%2B1"},
        {"h:1/a b\tc\nd", "h:1/a%20b%09c%0Ad"},
        {"h:1/\x7f", "h:1/%7F"},
        // No-break space is white space; a C1 control is a control; other text stays.
        {"h:1/a\u00a0b\u0085c\u00e9", "h:1/a%C2%A0b%C2%85c\u00e9"},
        {"h:1/\xff", "h:1/%FF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ws);
        EXPECT_EQ(encode_ws_value(c.ws), c.encoded);
    }
}

} // namespace
} // namespace tarvex_inspector::front_end
