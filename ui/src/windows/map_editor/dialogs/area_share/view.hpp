#pragma once

#include "element/element.hpp"
#include "looks/map_editor_look.hpp"
#include "windows/map_editor/dialogs/area_share/state.hpp"
#include "windows/map_editor/message.hpp"

#include <map>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {

/// The map share dialog's body: scope, recipients, permissions, servers, the secrets kept
/// back, the owner's preview, the last results, who has access, and the footer.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
area_share_body(const AreaShareDialog& dialog, const looks::MapEditorLook& look);

/// The preview button with its hint and the preview's outcome; nothing for a user who does not
/// own the map.
[[nodiscard]] std::vector<tarvex_toolkit::element::Element<Message>>
recipient_preview_view(const AreaShareDialog& dialog, const looks::MapEditorLook& look);

/// "Who has access": the grant tree, each grant's editor or revoke question under its line.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
shared_with_list_view(const AreaShareDialog& dialog, const looks::MapEditorLook& look);

/// The grant's rights (`grant_flags_text`), then " (atlas)" for a grant on a whole atlas.
[[nodiscard]] std::string grant_rights_text(const tarvex_cloud::shares::records::ShareGrant& grant);

/// Who passed the grant on: "shared by you", "via {}" (a re-share, by the parent grant's
/// grantee in `nicknames`, keyed by grant id), or the owner.
[[nodiscard]] std::string grant_origin_text(const tarvex_cloud::shares::records::ShareGrant& grant,
                                            const AreaShareDialog& dialog,
                                            const std::map<UserId, std::string>& nicknames);

} // namespace tarvex_ui::windows::map_editor::dialogs
