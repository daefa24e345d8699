#include "markdown/view.hpp"

#include "element/inspect.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvex_toolkit::markdown {
namespace {

struct OpenUrl {
    std::string url;
};
using Message = std::variant<OpenUrl>;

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
    EXPECT_EQ(paragraphs[0].props<element::RichTextProps>()->size, 28.0f);
    EXPECT_EQ(paragraphs[1].text(), "See the guide.");
    const auto& spans = paragraphs[1].props<element::RichTextProps>()->spans;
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
    EXPECT_NE(show(*document, 14).shared_node(), first.shared_node());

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

} // namespace
} // namespace tarvex_toolkit::markdown
