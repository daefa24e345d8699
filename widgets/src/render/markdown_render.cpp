#include "render/markdown_render.hpp"

#include "editor/highlight.hpp"
#include "element/element.hpp"
#include "markdown/view.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvex_widgets::render {
namespace {

namespace el = tarvex_toolkit::element;
namespace md = tarvex_toolkit::markdown;
namespace editor = tarvex_toolkit::editor;
using extension::WidgetMessage;

constexpr std::string_view kMonospace = "monospace";

// The published Base16 Ocean (dark) colours of the token kinds.
el::Color token_color(editor::TokenKind kind) {
    switch (kind) {
    case editor::TokenKind::Keyword:
        return el::Color::from_hex(0xB48EAD);
    case editor::TokenKind::String:
        return el::Color::from_hex(0xA3BE8C);
    case editor::TokenKind::Comment:
        return el::Color::from_hex(0x65737E);
    case editor::TokenKind::Number:
        return el::Color::from_hex(0xD08770);
    }
    return el::Color::from_hex(0xC0C5CE);
}

el::Font monospace() { return el::Font::with_family(std::string(kMonospace)); }

// Links become command chips; other text without a colour of its own takes the palette's.
std::vector<el::Span> restyled(std::vector<el::Span> spans, const MarkdownPalette& palette) {
    for (el::Span& span : spans) {
        if (span.link) {
            span.font = monospace();
            span.color = palette.link;
            span.highlight = el::Background(palette.link_chip);
            span.highlight_border = el::Border{
                .color = el::Color::transparent(), .width = 0, .radius = el::Radius::all(3)};
            span.padding_x = 2;
            span.underline = true;
        } else if (!span.color) {
            span.color = palette.text;
        }
    }
    return spans;
}

std::vector<el::Span> code_line_spans(const std::string& line, editor::Language language,
                                      editor::Carry& carry, const MarkdownPalette& palette) {
    std::vector<el::Span> spans;
    std::size_t at = 0;
    auto plain = [&](std::size_t end) {
        if (end <= at) return;
        el::Span span = el::span(line.substr(at, end - at));
        span.color = palette.code_text;
        spans.push_back(std::move(span));
    };
    for (const editor::Token& token : editor::tokenize(line, language, carry)) {
        plain(token.start);
        el::Span span = el::span(line.substr(token.start, token.length));
        span.color = token_color(token.kind);
        spans.push_back(std::move(span));
        at = token.start + token.length;
    }
    plain(line.size());
    if (spans.empty()) {
        el::Span blank = el::span(" ");
        blank.color = palette.code_text;
        spans.push_back(std::move(blank));
    }
    return spans;
}

} // namespace

md::Settings script_markdown_settings(float base) {
    md::Settings settings;
    settings.text_size = base;
    const float factors[6] = {2, 1.75F, 1.5F, 1.25F, 1, 1};
    for (int level = 0; level < 6; ++level)
        settings.heading_sizes[level] = factors[level] * base;
    settings.code_size = 0.75F * base;
    settings.spacing = 0.875F * base;
    return settings;
}

md::Style script_markdown_style(const MarkdownPalette& palette) {
    md::Style style;
    style.text_font = el::Font{};
    style.code_font = monospace();
    style.inline_code_color = palette.code_text;
    style.inline_code_highlight = el::Background(palette.code_background);
    style.inline_code_radius = 4;
    style.inline_code_padding = 3;
    style.link_color = palette.link;
    return style;
}

el::NodePtr render_script_markdown(const md::Document& document, float base,
                                   const LinkAction& links) {
    const std::shared_ptr<const MarkdownPalette> palette = current_markdown_palette();
    const md::Settings settings = script_markdown_settings(base);
    const md::Style style = script_markdown_style(*palette);
    // Copies of the token and callback travel in the handler the rich texts keep.
    const el::Handler<std::string> kept = [links](std::string url) {
        if (links.on_link) {
            return el::AnyMessage(WidgetMessage{
                WidgetMessage::Callback{links.token, {std::move(url)}, links.on_link}});
        }
        if (links.default_relabelled) {
            const bool relabelled = links.default_relabelled->contains(url);
            return el::AnyMessage(
                WidgetMessage{WidgetMessage::DefaultLink{std::move(url), relabelled, links.token}});
        }
        return el::AnyMessage(WidgetMessage{WidgetMessage::Noop{}});
    };
    const md::Inlines* first_heading = nullptr;
    if (!document.blocks.empty()) {
        if (const auto* heading = std::get_if<md::Heading>(&document.blocks.front().content)) {
            first_heading = &heading->content;
        }
    }
    auto rich = [&](const md::Inlines& content, float size) {
        return el::rich_text<WidgetMessage>(
                   restyled(md::spans_of(content, settings, style, size), *palette))
            .size(size)
            .font(style.text_font)
            .width(el::fill)
            .on_link_handler(kept);
    };
    md::Viewer<WidgetMessage> viewer;
    viewer.heading = [&](int level, const md::Inlines& content) -> el::Element<WidgetMessage> {
        const float size = settings.heading_sizes[std::clamp(level, 1, 6) - 1];
        const float top = &content == first_heading ? 0 : settings.text_size / 2;
        el::Element<WidgetMessage> text = rich(content, size);
        return el::container<WidgetMessage>(std::move(text))
            .padding(el::Padding::sides(top, 0, 0, 0))
            .width(el::fill);
    };
    viewer.paragraph = [&](const md::Inlines& content) -> el::Element<WidgetMessage> {
        return rich(content, settings.text_size);
    };
    viewer.code_block = [&](const md::CodeBlock& code) -> el::Element<WidgetMessage> {
        const std::string_view info = code.language;
        const editor::Language language = editor::language_of(info.substr(0, info.find(',')));
        editor::Carry carry = editor::Carry::Nothing;
        auto lines = el::column<WidgetMessage>();
        for (const std::string& line : code.lines) {
            lines.push(
                el::rich_text<WidgetMessage>(code_line_spans(line, language, carry, *palette))
                    .font(style.code_font)
                    .size(settings.code_size)
                    .wrapping(el::Wrapping::None));
        }
        const float bar = settings.code_size / 2;
        el::Element<WidgetMessage> padded =
            el::container<WidgetMessage>(lines.into()).padding(settings.code_size);
        el::Element<WidgetMessage> scroll =
            el::scrollable<WidgetMessage>(std::move(padded))
                .direction(el::ScrollDirection::Horizontal)
                .horizontal_scrollbar(el::Scrollbar{.width = bar, .scroller_width = bar})
                .width(el::fill);
        el::ContainerStyle panel;
        panel.background = el::Background(palette->code_background);
        panel.border.radius = el::Radius::all(4);
        return el::container<WidgetMessage>(std::move(scroll))
            .padding(settings.code_size / 4)
            .width(el::fill)
            .style(panel);
    };
    return md::View<WidgetMessage>(settings, style, kept, viewer)
        .blocks(document.blocks)
        .shared_node();
}

} // namespace tarvex_widgets::render
