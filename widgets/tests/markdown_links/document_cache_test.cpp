/*
 * Checks the lifetime rules of interned documents: equal source bytes give the same object while
 * someone holds it, and the cache alone does not keep it alive.
 */
#include "markdown_links/document_cache.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvex_widgets::markdown_links {
namespace {

using tarvex_toolkit::markdown::Document;
using tarvex_toolkit::markdown::Paragraph;

TEST(MarkdownDocumentCache, SharesOneDocumentPerSourceWhileItIsHeld) {
    const auto first = intern_markdown_document("You see <look>.");
    EXPECT_EQ(intern_markdown_document("You see <look>."), first);
    EXPECT_NE(intern_markdown_document("You see <look>.\n"), first) << "one byte more";

    const auto* paragraph = std::get_if<Paragraph>(&first->blocks.at(0).content);
    ASSERT_NE(paragraph, nullptr);
    // The command is expanded before parsing, so the sentence splits into "You see ", the link
    // "look" and the final ".".
    ASSERT_EQ(paragraph->content.size(), 3u);
    EXPECT_EQ(paragraph->content[1].text, "look");
    EXPECT_EQ(paragraph->content[1].link, "look");
}

TEST(MarkdownDocumentCache, FreesADocumentWithItsLastHolder) {
    // A weak pointer observes the document without becoming a holder, so leaving the inner scope
    // drops the last one.
    std::weak_ptr<const Document> watched;
    {
        const auto held = intern_markdown_document("---\ntitle: notes\n---\n# Notes\n");
        watched = held;
        EXPECT_EQ(held->blocks.size(), 1u) << "the metadata block is not drawn";
    }
    EXPECT_TRUE(watched.expired());
    // Interning the same source after expiry must yield a usable document again, not the dead
    // entry.
    const auto again = intern_markdown_document("---\ntitle: notes\n---\n# Notes\n");
    EXPECT_EQ(again->blocks.size(), 1u);
}

} // namespace
} // namespace tarvex_widgets::markdown_links
