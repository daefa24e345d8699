#include "markdown_links/markdown_link.hpp"

#include "markdown/source_events.hpp"
#include "markdown_links/command_autolinks.hpp"
#include "markdown_links/parser_profile.hpp"

#include <optional>

namespace tarvex_widgets::markdown_links {
namespace {

using tarvex_toolkit::markdown::SourceEvent;
using tarvex_toolkit::markdown::SpanKind;
using tarvex_toolkit::markdown::TextKind;

bool is_label_text(TextKind kind) {
    switch (kind) {
    case TextKind::Normal:
    case TextKind::NullCharacter:
    case TextKind::Entity:
    case TextKind::Code:
        return true;
    case TextKind::HardBreak:
    case TextKind::SoftBreak:
    case TextKind::Html:
    case TextKind::Other:
        return false;
    }
    return false;
}

bool is_line_break(TextKind kind) {
    return kind == TextKind::HardBreak || kind == TextKind::SoftBreak;
}

constexpr std::string_view kMailtoScheme = "mailto:";

class LinkCollector {
public:
    explicit LinkCollector(std::string_view text) : text_(text) {}

    void operator()(const SourceEvent& event) {
        switch (event.kind) {
        case SourceEvent::Kind::EnterSpan:
            enter(event);
            return;
        case SourceEvent::Kind::LeaveSpan:
            leave(event);
            return;
        case SourceEvent::Kind::Text:
            text(event);
            return;
        case SourceEvent::Kind::Metadata:
        case SourceEvent::Kind::EnterBlock:
        case SourceEvent::Kind::LeaveBlock:
            return;
        }
    }

    std::vector<MarkdownLink> links;

private:
    void enter(const SourceEvent& event) {
        if (event.span == SpanKind::Link) {
            current_ = MarkdownLink{"", std::string(event.text)};
            label_range_.reset();
        }
        if (event.span == SpanKind::Image) ++image_depth_;
    }

    void leave(const SourceEvent& event) {
        if (event.span == SpanKind::Image && image_depth_ > 0) --image_depth_;
        if (event.span != SpanKind::Link || !current_) return;
        if (current_->label.empty()) current_->label = current_->url;
        if (is_email_autolink()) current_->url = current_->label;
        links.push_back(std::move(*current_));
        current_.reset();
    }

    void text(const SourceEvent& event) {
        if (image_depth_ > 0 || !current_) return;
        if (is_label_text(event.text_kind)) {
            if (current_->label.empty()) label_range_ = event.range;
            current_->label += event.text;
        }
        if (is_line_break(event.text_kind)) current_->label += ' ';
    }

    // The parser gives an e-mail autolink the destination "mailto:" and the address; the
    // address as written is what a click hands on, as for every other autolink.
    bool is_email_autolink() const {
        if (!label_range_ || current_->url != std::string(kMailtoScheme) + current_->label) {
            return false;
        }
        const auto [begin, end] = *label_range_;
        return end - begin == current_->label.size() && begin > 0 && end < text_.size() &&
               text_[begin - 1] == '<' && text_[end] == '>';
    }

    std::string_view text_;
    std::optional<MarkdownLink> current_;
    std::optional<tarvex_toolkit::markdown::ByteRange> label_range_;
    std::size_t image_depth_ = 0;
};

} // namespace

std::vector<MarkdownLink> collect_markdown_links(std::string_view text) {
    LinkCollector collector(text);
    visit_source_events(text, markdown_parser_profile(),
                        [&collector](const SourceEvent& event) { collector(event); });
    return std::move(collector.links);
}

std::vector<MarkdownLink> extract_markdown_links(std::string_view source) {
    const std::optional<std::string> expanded = expand_command_autolinks(source);
    return collect_markdown_links(expanded ? std::string_view(*expanded) : source);
}

} // namespace tarvex_widgets::markdown_links
