/*
 * Holds the parts of the Markdown view that don't depend on the message type: sizes, text spans,
 * height guesses and the cache of built trees. The View template turns a document's runs into
 * spans with spans_of, while the lazy column takes a guess_of for each block up front and asks
 * guessed_height for its height at a given width. The guesses repeat the gaps and padding that
 * View lays out, so the two must change together.
 */
#include "markdown/view.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace tarvex_toolkit::markdown {

namespace {
// Looks stay few (a size or theme change), so a handful of trees per document is plenty.
constexpr std::size_t kMaxCachedViews = 4;
} // namespace

// A base of 16 gives headings of 32, 28, 24, 20, 16 and 16, code of 12 and spacing of 14.
Settings Settings::with_text_size(double size) {
    Settings settings;
    const float base = element::sanitize_pixels(size, 16);
    settings.text_size = base;
    constexpr float kHeadingScale[6] = {2, 1.75f, 1.5f, 1.25f, 1, 1};
    for (int level = 0; level < 6; ++level) {
        settings.heading_sizes[level] = base * kHeadingScale[level];
    }
    settings.code_size = base * 0.75f;
    settings.spacing = base * 0.875f;
    return settings;
}

std::vector<element::Span> spans_of(const Inlines& content, const Settings& settings,
                                    const Style& style, float size) {
    std::vector<element::Span> spans;
    spans.reserve(content.size());
    for (const Inline& run : content) {
        element::Span span = element::span(run.text);
        element::Font font = style.text_font;
        if (run.strong) font.weight = element::FontWeight::Bold;
        if (run.emphasis) font.style = element::FontStyle::Italic;
        if (run.code) {
            // Replaces the whole font, so bold and italic set above do not carry over to inline
            // code.
            font = style.code_font;
            // Code keeps its ratio to the surrounding text but never exceeds it: with text 16 and
            // code 12, a chip in a heading of 32 is 24.
            span.size = std::min(size, settings.code_size / settings.text_size * size);
            span.color = style.inline_code_color;
            span.highlight = style.inline_code_highlight;
            span.highlight_border.radius = element::Radius::all(style.inline_code_radius);
            span.padding_x = style.inline_code_padding;
        }
        span.font = font;
        span.strikethrough = run.strikethrough;
        // Comes after the code branch so that linked code gets the link colour and keeps its chip
        // highlight.
        if (run.link) {
            span.link = run.link;
            span.underline = true;
            span.color = style.link_color;
        }
        spans.push_back(std::move(span));
    }
    return spans;
}

namespace detail {

namespace {
void add_guess(BlockGuess& into, const Block& block, const Settings& settings);

// Each text adds one to min_lines, because chars pools all texts of a block and short ones would
// otherwise share a line.
void add_text(BlockGuess& into, const Inlines& content) {
    for (const Inline& run : content) {
        into.chars += static_cast<float>(run.text.size());
    }
    into.min_lines += 1;
}

void add_blocks(BlockGuess& into, const std::vector<Block>& blocks, const Settings& settings) {
    for (const Block& block : blocks) {
        add_guess(into, block, settings);
    }
    // The check also keeps size() - 1 from wrapping when there are no blocks.
    if (blocks.size() > 1) into.fixed += settings.spacing * static_cast<float>(blocks.size() - 1);
}

float line_of(float size) { return element::LineHeight{}.to_pixels(size); }

void add_guess(BlockGuess& into, const Block& block, const Settings& settings) {
    std::visit(
        [&](const auto& item) {
            using T = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<T, Heading>) {
                into.size = settings.heading_sizes[std::clamp(item.level, 1, 6) - 1];
                add_text(into, item.content);
            } else if constexpr (std::is_same_v<T, Paragraph>) {
                add_text(into, item.content);
            } else if constexpr (std::is_same_v<T, CodeBlock>) {
                // 1.5 is the 0.75 of padding View puts around a code block, counted above and
                // below. Code lines don't wrap, so they count as fixed height.
                into.fixed += settings.code_size * 1.5f +
                              line_of(settings.code_size) * static_cast<float>(item.lines.size());
            } else if constexpr (std::is_same_v<T, List>) {
                for (const ListItem& entry : item.items) {
                    add_blocks(into, entry.blocks, settings);
                }
                if (item.items.size() > 1) {
                    into.fixed += settings.spacing / 2 * static_cast<float>(item.items.size() - 1);
                }
            } else if constexpr (std::is_same_v<T, Quote>) {
                add_blocks(into, item.blocks, settings);
            } else if constexpr (std::is_same_v<T, Rule>) {
                into.fixed += 1;
            } else if constexpr (std::is_same_v<T, Table>) {
                // Cell text is not counted, so a table's guess is the same at any width.
                const std::size_t rows = item.rows.size() + (item.header.empty() ? 0 : 1);
                into.fixed += static_cast<float>(rows) * (line_of(settings.text_size) + 9);
            }
        },
        block.content);
}
} // namespace

BlockGuess guess_of(const Block& block, const Settings& settings) {
    BlockGuess guess{.size = settings.text_size};
    add_guess(guess, block, settings);
    return guess;
}

// At width 400 and size 16 a line holds 50 characters, so 120 characters make 3 lines. The floor
// of 1 keeps a zero width from dividing by zero.
float guessed_height(const BlockGuess& guess, float width) {
    // Half an em a character, as a proportional face averages.
    const float per_line = std::max(width, 1.0f) / (guess.size * 0.5f);
    const float lines = std::max(guess.min_lines, std::ceil(guess.chars / per_line));
    return guess.fixed + lines * line_of(guess.size);
}

element::NodePtr cached_view(const Document& document, const Settings& settings, const Style& style,
                             const std::type_info& link_type,
                             const std::function<element::NodePtr()>& build) {
    ViewCache& cache = *document.views;
    const std::type_index type(link_type);
    {
        std::lock_guard lock(cache.mutex);
        for (const ViewCache::Entry& entry : cache.entries) {
            if (entry.link_type == type && entry.settings == settings && entry.style == style) {
                return entry.tree;
            }
        }
    }
    // Built without the lock, so a slow build doesn't block other lookups. Two threads that miss
    // together both build and both add an entry; later lookups find the earlier one.
    element::NodePtr tree = build();
    std::lock_guard lock(cache.mutex);
    // Drops the entry added first, however recently it was used, since a hit does not reorder the
    // list.
    if (cache.entries.size() >= kMaxCachedViews) cache.entries.erase(cache.entries.begin());
    cache.entries.push_back({settings, style, type, tree});
    return tree;
}

} // namespace detail

} // namespace tarvex_toolkit::markdown
