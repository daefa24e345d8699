#pragma once

#include "lists/row_list.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvex_ui::windows::settings::social {

struct SocialPanel;

/// One line of the panel's scrolled part, worked out before any element is built, so the list
/// builds only the lines in view.
struct PanelRow {
    enum class Kind : std::uint8_t {
        Divider,
        Heading,  ///< `text` is the heading
        Text,     ///< "Loading…" or a list's empty text
        Incoming, ///< `index` into the incoming requests, as the other kinds below
        Outgoing,
        Received,
        Offered,
        Friend,
        UnfriendConfirmation, ///< the friend whose unfriend waits for "Confirm"
        BlockForm,
        BlockConfirmation,
        Blocked,
        Note,
    };
    Kind kind = Kind::Divider;
    std::size_t index = 0;
    std::string_view text{};
};

struct PanelRows {
    std::vector<PanelRow> rows;
    std::shared_ptr<const tarvex_toolkit::lists::RowLayout> layout;
};

/// Heights of the lines, in logical pixels.
inline constexpr float kHeadingRowHeight = 20;
inline constexpr float kTextRowHeight = 18;
inline constexpr float kListRowHeight = 26;
inline constexpr float kFormRowHeight = 32;
inline constexpr float kNoteRowHeight = 16;
inline constexpr float kRowSpacing = 12;
/// The width the panel's list assumes before it was laid out.
inline constexpr float kUnsizedWidth = 600;
/// A confirmation's warning is drawn at this size and wraps within the list's width.
inline constexpr double kWarningSize = 13;

/// The lines `text` takes at `size` points wrapped within `width`, reckoned from a wide
/// glyph, so it may count a line more than a layout does and never fewer.
[[nodiscard]] std::size_t wrapped_lines(std::string_view text, double size, float width);

/// The two confirmations' warnings, as the view shows them.
inline constexpr std::string_view kUnfriendWarning =
    "Really unfriend? This ends all map sharing between you, both directions.";
inline constexpr std::string_view kBlockWarning =
    "Blocking is silent — they won't be told. It removes any friendship and ends all sharing "
    "between you, both directions. Unblocking restores nothing.";

/// The scrolled part's lines for the panel's lists and confirmations, worked out again only
/// when one of those changed since the last call on this panel.
[[nodiscard]] std::shared_ptr<const PanelRows> panel_rows(const SocialPanel& panel);

} // namespace tarvex_ui::windows::settings::social
