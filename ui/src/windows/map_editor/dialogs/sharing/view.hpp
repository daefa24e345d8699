#pragma once

#include "components/share_picker/share_picker.hpp"
#include "components/share_picker/view.hpp"
#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "shares/records/share_grant.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/sharing/state.hpp"
#include "windows/map_editor/message.hpp"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The sections both share dialogs are built of, each sending its dialog's own messages.
namespace tarvex_ui::windows::map_editor::dialogs {

using components::share_picker::kShareHint;
using components::share_picker::kShareNote;
using components::share_picker::kShareText;

/// The shared picker pieces in the map editor's look.
[[nodiscard]] components::share_picker::PickerLook picker_look(const looks::MapEditorLook& look);

/// The user id in its 36-character lower-case form.
[[nodiscard]] std::string user_id_text(const UserId& id);

/// A checkbox of the share dialogs (box 14, label at `text_size`); without `on_toggle` it is
/// drawn disabled and sends nothing.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
share_checkbox(const looks::MapEditorLook& look, std::string label, bool checked, std::string id,
               std::function<Message(bool)> on_toggle, double text_size = kShareText);

/// `content` in a vertical scroll area at most `max_height` high.
[[nodiscard]] inline tarvex_toolkit::element::Element<Message>
scrolled(tarvex_toolkit::element::Element<Message> content, double max_height,
         const looks::MapEditorLook& look) {
    return components::share_picker::scrolled<Message>(picker_look(look), std::move(content),
                                                       max_height);
}

/// "Recipients", the filter and a box a friend: the share picker in the map editor's look and
/// ids; `wrap` makes the picker's message the dialog's.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
recipient_picker_section(const components::share_picker::Recipients& recipients,
                         std::function<Message(components::share_picker::PickerMessage)> wrap,
                         const looks::MapEditorLook& look);

/// "Disclose servers", what it means, and a box a host.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
server_disclosure_section(const std::vector<ServerDisclosure>& servers,
                          std::function<Message(std::string, bool)> server_toggled,
                          const looks::MapEditorLook& look);

/// A line a recipient of the last submission: shared, or why not.
[[nodiscard]] inline tarvex_toolkit::element::Element<Message>
share_result_lines(const std::vector<ShareResult>& results, const looks::MapEditorLook& look) {
    return components::share_picker::share_result_lines<Message>(picker_look(look), results);
}

/// Close and Share; Share reads "Sharing…" while sharing and is disabled then or with nobody
/// selected.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
share_dialog_footer(bool sharing, std::size_t selected, Message share,
                    const looks::MapEditorLook& look);

/// The sections, scrolled at most 540 high, over the footer that stays in view.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
share_dialog_body(std::vector<tarvex_toolkit::element::Element<Message>> sections,
                  tarvex_toolkit::element::Element<Message> footer,
                  const looks::MapEditorLook& look);

/// `label` muted at a fixed width, then `count` in plain digits.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
count_row(std::string label, std::uint64_t count, const looks::MapEditorLook& look);

/// The words whose right is given, joined by " · "; "view" when none is.
[[nodiscard]] std::string
rights_words(std::initializer_list<std::pair<bool, std::string_view>> words);

/// "edit", "re-share", "copy", "secrets" and "admin" as the grant allows, joined by " · ";
/// "view" for none.
[[nodiscard]] std::string grant_flags_text(const tarvex_cloud::shares::records::ShareGrant& grant);

/// `children` indented under a row of a grant list, as its editor or confirmation.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
under_row_block(std::vector<tarvex_toolkit::element::Element<Message>> children);
/// Cancel, then the confirming button ("Revoking…" and disabled while `revoking`).
[[nodiscard]] tarvex_toolkit::element::Element<Message>
revoke_buttons(bool revoking, Message cancel, Message confirm, const looks::MapEditorLook& look);

/// "Who has access", a failure kept beside the rows, then `list`.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
access_section(const std::optional<std::string>& notice,
               tarvex_toolkit::element::Element<Message> list, const looks::MapEditorLook& look);
/// What an access list shows instead of rows: "Loading…", its failure or "Not shared with
/// anyone yet."; none when there are rows.
template <typename T>
[[nodiscard]] std::optional<tarvex_toolkit::element::Element<Message>>
access_placeholder(const LoadState<T>& grants, const looks::MapEditorLook& look) {
    if (std::holds_alternative<Loading<T>>(grants))
        return muted_text("Loading\u2026", kShareNote, look);
    if (const auto* failed = std::get_if<LoadFailed>(&grants)) {
        return danger_text(failed->text, kShareNote, look);
    }
    if (std::get<std::vector<T>>(grants).empty()) {
        return muted_text("Not shared with anyone yet.", kShareNote, look);
    }
    return std::nullopt;
}

} // namespace tarvex_ui::windows::map_editor::dialogs
