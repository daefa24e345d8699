/*
 * Feeds Markdown through visit_source_events and checks which raw HTML, metadata and link events
 * come out under a given parse profile. events_of gathers them into a Seen, cutting HTML and
 * metadata out of the source by the event's range, so a wrong range shows up as wrong text. One
 * test goes through parse instead and looks at the finished document.
 */
#include "markdown/source_events.hpp"

#include "markdown/document.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_toolkit::markdown {
namespace {

constexpr ParseProfile kCommonMarkWithMetadata{.tables = true,
                                               .strikethrough = true,
                                               .task_lists = true,
                                               .permissive_autolinks = false,
                                               .raw_html = true,
                                               .metadata_blocks = true};

struct Seen {
    std::vector<std::string> html;     // raw HTML read back from the source through its range
    std::vector<std::string> metadata; // likewise
    std::vector<std::string> links;    // link destinations
};

Seen events_of(std::string_view source, const ParseProfile& profile) {
    Seen seen;
    visit_source_events(source, profile, [&](const SourceEvent& event) {
        if (event.kind == SourceEvent::Kind::EnterSpan && event.span == SpanKind::Link) {
            seen.links.emplace_back(event.text);
        }
        // An event without a range has no source bytes to cut out and ends here. Links are
        // recorded above this line, so they need no range.
        if (!event.range) return;
        const std::string from_source(source.substr(event.range->begin, event.range->size()));
        if (event.kind == SourceEvent::Kind::Metadata) seen.metadata.push_back(from_source);
        if (event.kind == SourceEvent::Kind::Text && event.text_kind == TextKind::Html) {
            EXPECT_EQ(from_source, event.text);
            seen.html.push_back(from_source);
        }
    });
    return seen;
}

TEST(SourceEvents, RawHtmlCarriesItsSourceBytesOneLineOfABlockAtATime) {
    // The `<code>` in backticks is a code span, so it must not turn up among the HTML.
    const Seen seen = events_of("a <look> and `<code>` b\n\n<div>\n  <say hi!>\n</div>\n",
                                kCommonMarkWithMetadata);
    // The line's indentation comes apart, as text of the parser's own.
    EXPECT_EQ(seen.html, (std::vector<std::string>{"<look>", "<div>", "<say hi!>", "</div>"}));
    EXPECT_TRUE(seen.metadata.empty());
}

TEST(SourceEvents, LeadingMetadataBlockComesFirstAndIsNotParsed) {
    // The look tag stands both in the title and in the body, and the link destination holds an
    // entity that has to arrive decoded, as a&b.
    const std::string source = "---\ntitle: <look>\n---\n<look> [x](a&amp;b)\n";
    const Seen seen = events_of(source, kCommonMarkWithMetadata);
    EXPECT_EQ(seen.metadata, (std::vector<std::string>{"---\ntitle: <look>\n---\n"}));
    EXPECT_EQ(seen.html, (std::vector<std::string>{"<look>"}));
    EXPECT_EQ(seen.links, (std::vector<std::string>{"a&b"}));

    // With metadata blocks off the same bytes are ordinary Markdown, so the tag in the title line
    // counts as HTML too, which makes two.
    ParseProfile without = kCommonMarkWithMetadata;
    without.metadata_blocks = false;
    EXPECT_EQ(events_of(source, without).html.size(), 2u);
}

TEST(SourceEvents, DocumentParseLeavesTheMetadataBlockOut) {
    const auto document = parse("---\ntitle: x\n---\n# Hi\n", kCommonMarkWithMetadata);
    ASSERT_FALSE(document->blocks.empty());
    // The heading has to be the very first block: the metadata leaves no block of its own in front
    // of it.
    const auto* heading = std::get_if<Heading>(&document->blocks[0].content);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(plain_text(heading->content), "Hi");
    EXPECT_EQ(heading->level, 1);
}

TEST(SourceEvents, ProfileSwitchesExtensionsOff) {
    EXPECT_EQ(events_of("see https://example.org now", kGithubProfile).links,
              (std::vector<std::string>{"https://example.org"}));
    EXPECT_TRUE(events_of("see https://example.org now", kCommonMarkWithMetadata).links.empty());
    EXPECT_TRUE(events_of("a <b>", kGithubProfile).html.empty());
}

} // namespace
} // namespace tarvex_toolkit::markdown
