#include "markdown/view.hpp"

namespace tarvex_toolkit::markdown {

namespace {
// Looks stay few (a size or theme change), so a handful of trees per document is plenty.
constexpr std::size_t kMaxCachedViews = 4;
} // namespace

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
            font = style.code_font;
            span.size = std::min(size, settings.code_size / settings.text_size * size);
            span.color = style.inline_code_color;
            span.highlight = style.inline_code_highlight;
            span.highlight_border.radius = element::Radius::all(style.inline_code_radius);
            span.padding_x = style.inline_code_padding;
        }
        span.font = font;
        span.strikethrough = run.strikethrough;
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
    element::NodePtr tree = build();
    std::lock_guard lock(cache.mutex);
    if (cache.entries.size() >= kMaxCachedViews) cache.entries.erase(cache.entries.begin());
    cache.entries.push_back({settings, style, type, tree});
    return tree;
}

} // namespace detail

} // namespace tarvex_toolkit::markdown
