/*
 * Checks the element tree that view builds from a parsed document, and for lists also the pixels
 * it draws. The tests parse a short source, build the view through show or directly, then search
 * the tree for text nodes or compare node addresses. The list test draws a hand-built tree and the
 * real view in separate hosts and compares the two images.
 */
#include "markdown/view.hpp"

#include "element/inspect.hpp"
#include "support/reconciled_host.hpp"

#include <QImage>
#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvex_toolkit::markdown {
namespace {

struct OpenUrl {
    std::string url;
};
using Message = std::variant<OpenUrl>;

// The Style and the link handler are made anew on each call, yet the sharing test expects the same
// node from two calls, so reuse must not hinge on the identity of these arguments.
element::Element<Message> show(const Document& document, double size) {
    return view<Message>(document, Settings::with_text_size(size), Style{},
                         [](std::string url) { return OpenUrl{std::move(url)}; });
}

TEST(MarkdownView, ShowsTheTextAndSendsLinks) {
    const auto document = parse("## Read\n\nSee [the guide](https://example.org/guide).\n");
    const element::Element<Message> shown = show(*document, 16);
    const auto paragraphs = element::find_all(
        shown, [](const element::Node& node) { return node.kind() == element::Kind::RichText; });
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0].text(), "Read");
    // A level 2 heading at text size 16 comes out at 28, which is 1.75 times the body size.
    EXPECT_EQ(paragraphs[0].props<element::RichTextProps>()->size, 28.0f);
    EXPECT_EQ(paragraphs[1].text(), "See the guide.");
    const auto& spans = paragraphs[1].props<element::RichTextProps>()->spans;
    // The spans are "See ", the link and the full stop, so the link sits at index 1.
    ASSERT_EQ(spans.size(), 3u);
    EXPECT_TRUE(spans[1].underline);
    EXPECT_EQ(std::get<OpenUrl>(*paragraphs[1].follow(*spans[1].link)).url,
              "https://example.org/guide");
}

TEST(MarkdownView, BuildsOncePerLookAndSharesTheTree) {
    const auto document = parse("text\n\n- a\n- b\n");
    const auto first = show(*document, 16);
    const auto again = show(*document, 16);
    EXPECT_EQ(first.shared_node(), again.shared_node());
    // `first` still holds its node here, so a new tree cannot land on the same address by chance.
    EXPECT_NE(show(*document, 14).shared_node(), first.shared_node());

    // The document has already been shown with the default look, so this also checks that a viewer
    // of one's own does not get that tree back. The override reaches the paragraphs inside list
    // items, while the bullets stay as they are.
    Viewer<Message> own;
    own.paragraph = [](const Inlines& content) {
        return element::Element<Message>(element::text("P: " + plain_text(content)));
    };
    const auto custom = view<Message>(
        *document, Settings::with_text_size(16), Style{},
        [](std::string url) { return OpenUrl{std::move(url)}; }, own);
    EXPECT_EQ(element::texts(custom),
              (std::vector<std::string>{"P: text", "•", "P: a", "•", "P: b"}));
}

// A list item of one block draws what that block in a column of its own drew; an item of
// more blocks shows them all.
TEST(MarkdownView, ListItemsDrawAsTheirColumnsDid) {
    const Settings settings = Settings::with_text_size(16);
    const Style style;
    const auto paragraph = [&](std::string text) {
        Inline run;
        run.text = std::move(text);
        return element::rich_text<Message>(spans_of({run}, settings, style, settings.text_size))
            .size(settings.text_size)
            .font(style.text_font)
            .width(element::fill);
    };
    // A text that wraps takes its height from the width it is given, so comparing the images also
    // covers the fill widths.
    constexpr const char* kLong = "a second item long enough to wrap in the window, and then some "
                                  "more words so that it surely does";
    auto items = element::column<Message>().spacing(settings.spacing / 2).width(element::fill);
    for (const char* text : {"one", kLong}) {
        items.push(element::row<Message>({element::text("\u2022").size(settings.text_size),
                                          element::column<Message>({paragraph(text)})
                                              .spacing(settings.spacing)
                                              .width(element::fill)})
                       .spacing(settings.text_size / 2)
                       .width(element::fill));
    }
    // Each image comes from a new host, so no widgets are carried over from the tree drawn before.
    const auto drawn = [](const element::Element<Message>& view) {
        testing::ReconciledHost<Message> host;
        host.show(view);
        return host.host().grab().toImage();
    };
    const QImage before =
        drawn(element::column<Message>({items}).spacing(settings.spacing).width(element::fill));
    // Without this check two blank images would pass as equal below.
    EXPECT_NE(before, drawn(element::column<Message>())) << "the items are drawn at all";
    const auto list = parse(std::string("- one\n- ") + kLong + "\n");
    EXPECT_EQ(drawn(view<Message>(*list, settings, style,
                                  [](std::string url) { return OpenUrl{std::move(url)}; })),
              before);

    // The blank line and the indent make "more" a second paragraph of the second item, so it is
    // shown without a bullet of its own.
    const auto loose = parse("- one\n- two\n\n   more\n");
    std::vector<std::string> shown;
    for (const auto& found : element::find_all(show(*loose, 16), [](const element::Node& node) {
             return node.kind() == element::Kind::RichText || node.kind() == element::Kind::Text;
         })) {
        shown.push_back(found.text());
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"\u2022", "one", "\u2022", "two", "more"}));
}

} // namespace
} // namespace tarvex_toolkit::markdown
