/*
 * Renders Markdown to an element tree and inspects the rich texts in it for sizes, colours,
 * padding and click messages. The helpers intern and render a source, then flatten the tree into a
 * list in drawing order. Other tests check the settings and the palette directly, without
 * rendering.
 */
#include "render/markdown_render.hpp"

#include "markdown_links/document_cache.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvex_widgets::render {
namespace {

namespace el = tarvex_toolkit::element;
using extension::WidgetMessage;
using ::testing::ElementsAre;

// Every rich text below `node`, in tree order, with the top padding of a container right
// around it.
struct Drawn {
    // Points into the node tree, so the tree's `NodePtr` must outlive the list.
    const el::RichTextProps* text;
    float top_padding;
};

// Padding reaches direct children only: a parent that is not a container resets it to 0, so a text
// deeper down does not inherit an outer container's padding.
std::vector<Drawn> rich_texts(const el::Node& node, float padding = 0) {
    std::vector<Drawn> found;
    // A `std::function` rather than `auto`, because the lambda calls itself by name.
    std::function<void(const el::Node&, float)> visit = [&](const el::Node& at, float top) {
        if (const auto* rich = std::get_if<el::RichTextProps>(&at.props))
            found.push_back({rich, top});
        const auto* box = std::get_if<el::ContainerProps>(&at.props);
        for (const auto& child : at.children)
            visit(*child, box ? box->padding.top : 0);
    };
    visit(node, padding);
    return found;
}

// The document may be freed when this statement ends, so the returned tree has to stand without
// it.
el::NodePtr drawn(std::string_view source, float base = 16, LinkAction links = {}) {
    return render_script_markdown(*markdown_links::intern_markdown_document(source), base, links);
}

TEST(ScriptMarkdown, SizesFollowTheBaseSize) {
    const auto settings = script_markdown_settings(20);
    EXPECT_EQ(settings.text_size, 20);
    // At base 20 the heading factors are 2, 1.75, 1.5, 1.25, 1 and 1; code takes 0.75 of the base
    // and spacing 0.875.
    EXPECT_THAT(
        std::vector<float>(std::begin(settings.heading_sizes), std::end(settings.heading_sizes)),
        ElementsAre(40, 35, 30, 25, 20, 20));
    EXPECT_EQ(settings.code_size, 15);
    EXPECT_EQ(settings.spacing, 17.5);
}

TEST(ScriptMarkdown, HeadingsLinksAndCodeTakeThePaletteLooks) {
    const MarkdownPalette palette;
    const el::NodePtr node = drawn("# Top\n\nsee <look> and `code`\n\n## Next\n");
    const std::vector<Drawn> texts = rich_texts(*node);
    ASSERT_EQ(texts.size(), 3U);
    // The default base of 16 doubled for a first-level heading. The opening heading has no space
    // above it, while the later one gets 8.
    EXPECT_EQ(texts[0].text->size, 32);
    EXPECT_EQ(texts[0].top_padding, 0);
    EXPECT_EQ(texts[2].top_padding, 8);

    const std::vector<el::Span>& spans = texts[1].text->spans;
    // `ADD_FAILURE` does not leave the lambda, so a missing span still needs a valid reference to
    // return; the first span serves, which requires a non-empty list.
    auto span_of = [&](std::string_view text) -> const el::Span& {
        for (const el::Span& span : spans)
            if (span.text == text) return span;
        ADD_FAILURE() << "no span " << text;
        return spans.front();
    };
    const el::Span& chip = span_of("look");
    EXPECT_EQ(chip.link, "look");
    EXPECT_TRUE(chip.underline);
    EXPECT_EQ(chip.color, palette.link);
    EXPECT_EQ(chip.highlight, el::Background(palette.link_chip));
    EXPECT_EQ(chip.font->family, "monospace");
    EXPECT_EQ(span_of("see ").color, palette.text);
    const el::Span& code = span_of("code");
    EXPECT_EQ(code.color, palette.code_text);
    EXPECT_EQ(code.highlight, el::Background(palette.code_background));
    EXPECT_FALSE(code.underline);
}

TEST(ScriptMarkdown, FencesNamingALanguageAreHighlighted) {
    const MarkdownPalette palette;
    // Collects the span colours that are set and differ from the plain code colour. They are
    // copied out because the tree dies with the call.
    auto colours = [&](std::string_view source) {
        std::vector<el::Color> found;
        const el::NodePtr node = drawn(source);
        for (const Drawn& line : rich_texts(*node))
            for (const el::Span& span : line.text->spans)
                if (span.color && !(*span.color == palette.code_text)) found.push_back(*span.color);
        return found;
    };
    // The two sources differ only in the `js` after the fence, so the language name alone turns
    // highlighting on.
    EXPECT_FALSE(colours("```js\nconst x = \"s\"; // c\n```\n").empty());
    EXPECT_TRUE(colours("```\nconst x = \"s\"; // c\n```\n").empty());
}

TEST(ScriptMarkdown, LinkClicksCallOnLinkWithTheDestination) {
    auto callback = std::make_shared<const extension::ScriptCallback>(5, nullptr);
    const el::NodePtr with =
        drawn("[go north](<go north>)", 16, {.token = "1\x1Fmain", .on_link = callback});
    const auto texts = rich_texts(*with);
    ASSERT_FALSE(texts.empty());
    // Calls the handler directly, as a click would. The casts throw if the message has another
    // type, which fails the test.
    const auto message = std::any_cast<WidgetMessage>(texts.front().text->on_link("go north"));
    const auto& call = std::get<WidgetMessage::Callback>(message.value);
    EXPECT_THAT(call.args, ElementsAre("go north"));
    EXPECT_EQ(call.callback->id(), 5U);

    // With no link action given, a click still produces a `WidgetMessage`, but one that does
    // nothing.
    const el::NodePtr without = drawn("<look>");
    const auto quiet =
        std::any_cast<WidgetMessage>(rich_texts(*without).front().text->on_link("look"));
    EXPECT_TRUE(std::holds_alternative<WidgetMessage::Noop>(quiet.value));
}

TEST(ScriptMarkdown, ThePaletteFollowsTheTerminalColours) {
    tarvex_theme::palette::ThemePalette terminal;
    terminal.foreground = el::Color::rgba(1, 1, 1, 1);
    terminal.background = el::Color::rgba(0, 0, 0, 1);
    terminal.ansi[6] = el::Color::rgba(0, 0.5, 1, 0.5);
    MarkdownPalette derived = markdown_palette_from(terminal);
    EXPECT_EQ(derived.text, terminal.foreground);
    // Without an accent: 0.8 of cyan and 0.2 of the foreground, with cyan's alpha.
    EXPECT_NEAR(derived.link.r, 0.2, 1e-6);
    // Green mixes as 0.8 * 0.5 + 0.2 * 1 = 0.6. The alpha of 0.5 is carried over and not mixed.
    EXPECT_NEAR(derived.link.g, 0.6, 1e-6);
    EXPECT_NEAR(derived.link.b, 1.0, 1e-6);
    EXPECT_EQ(derived.link.a, 0.5F);
    EXPECT_EQ(derived.link_chip.a, 0.14F);
    // The black background adds nothing here, leaving 0.9 * 24 / 255, about 0.085. The white
    // foreground adds its full 0.12 to the code text below, giving about 0.852.
    EXPECT_NEAR(derived.code_background.b, 0.9 * 24 / 255.0, 1e-6);
    EXPECT_NEAR(derived.code_text.r, 0.88 * 212 / 255.0 + 0.12, 1e-6);
    // An accent replaces the mix entirely, so the link colour must equal it exactly.
    terminal.accent = el::Color::rgba(1, 0, 0, 1);
    derived = markdown_palette_from(terminal);
    EXPECT_EQ(derived.link, *terminal.accent);
}

} // namespace
} // namespace tarvex_widgets::render
