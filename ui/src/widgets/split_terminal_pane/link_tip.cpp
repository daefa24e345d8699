#include "widgets/split_terminal_pane/link_tip.hpp"

#include "text/utf8.hpp"
#include "url/web_link.hpp"
#include "widgets/terminal_pane/visible_text.hpp"

#include <algorithm>
#include <vector>

namespace tarvex_ui::widgets::split_terminal_pane {
namespace {

namespace element = tarvex_toolkit::element;
namespace canvas = tarvex_toolkit::canvas;
using element::Color;
using element::Rectangle;
using tarvex_core::session::LinkTarget;

constexpr float kPadding = 6;
/// Below the pointer, clear of the cursor's shape.
constexpr float kGap = 18;
constexpr float kMaxWidth = 480;
constexpr float kRadius = 4;

std::string shown(std::string_view target) {
    const std::string_view kept =
        tarvex_platform::text::truncate_code_points(target, kLinkTipCharacters);
    std::string text = terminal_pane::with_visible_controls(kept);
    if (kept.size() < target.size()) text += "\u2026";
    return text;
}

} // namespace

std::optional<std::string> link_tip_text(const LinkTarget& link) {
    if (const auto* address = std::get_if<LinkTarget::Url>(&link.value)) {
        // A click opens the checked form, so that is what the tip names.
        const auto checked = tarvex_platform::url::check_web_link(address->url.view());
        return shown(checked ? std::string_view(checked->text()) : address->url.view());
    }
    if (const auto* command = std::get_if<LinkTarget::ServerCommand>(&link.value)) {
        return "send: " + shown(command->command.view());
    }
    if (const auto* command = std::get_if<LinkTarget::ScriptCommand>(&link.value)) {
        return "send: " + shown(command->command.view());
    }
    return std::nullopt;
}

void draw_link_tip(LinkTip& tip, const terminal_pane::TerminalLook& look, canvas::Frame& frame,
                   Rectangle bounds) {
    const float wrap = std::max(std::min(bounds.width, kMaxWidth) - 2 * kPadding, 1.0f);
    if (!tip.paragraph || tip.paragraph->wrap_width() != wrap) {
        auto spans = std::make_shared<const std::vector<element::Span>>(
            std::vector<element::Span>{{.text = tip.text, .color = Color::rgba(1, 1, 1, 0.9)}});
        tip.paragraph = std::make_shared<terminal_pane::TerminalParagraph>(
            std::move(spans), terminal_pane::paragraph_style(look), wrap);
    }
    const float width = tip.paragraph->min_width() + 2 * kPadding;
    const float height = tip.paragraph->height() + 2 * kPadding;
    const float right = bounds.x + bounds.width;
    const float bottom = bounds.y + bounds.height;
    const float x = std::max(std::min(tip.at.x, right - width), bounds.x);
    float y = tip.at.y + kGap;
    if (y + height > bottom) y = std::max(tip.at.y - kGap / 2 - height, bounds.y);
    const Rectangle box{x, y, width, height};
    const auto visible = canvas::intersection(box, bounds);
    if (!visible) return;
    frame.push_clip(*visible);
    const canvas::Path outline =
        canvas::Path::rounded_rectangle(box, element::Radius::all(kRadius));
    // As the consent card: the tip is about the same decision.
    frame.fill(outline, Color::from_hex(0x202026));
    frame.stroke(outline, canvas::Stroke{.paint = Color::rgba(1, 1, 1, 0.12), .width = 1});
    frame.fill_paragraph(*tip.paragraph, {x + kPadding, y + kPadding}, *visible);
    frame.pop_clip();
}

} // namespace tarvex_ui::widgets::split_terminal_pane
