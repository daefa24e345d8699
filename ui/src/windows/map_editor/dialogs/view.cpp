#include "windows/map_editor/dialogs/view.hpp"

#include "blocks/dialog_frame.hpp"
#include "looks/map_editor_look.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/dialogs/area_share/view.hpp"
#include "windows/map_editor/dialogs/copy_map/view.hpp"
#include "windows/map_editor/dialogs/delete_area/view.hpp"
#include "windows/map_editor/dialogs/delete_folder/view.hpp"
#include "windows/map_editor/dialogs/folder_share/view.hpp"
#include "windows/map_editor/dialogs/move_to_folder/view.hpp"
#include "windows/map_editor/dialogs/new_area/view.hpp"
#include "windows/map_editor/dialogs/new_folder/view.hpp"
#include "windows/map_editor/dialogs/parts.hpp"
#include "windows/map_editor/dialogs/secrets/view.hpp"
#include "windows/map_editor/dialogs/server_scopes/view.hpp"
#include "windows/map_editor/dialogs/transfer/view.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace element = tarvex_toolkit::element;
using element::Element;

constexpr double kTitleBarHeight = 34;
constexpr double kTitlePadding = 10;
constexpr double kBodyPadding = 14;
constexpr double kTitleTextSize = 14;
constexpr double kNarrowWidth = 380;
constexpr double kScrollingBodyHeight = 360;
constexpr double kWideWidth = 600;
constexpr double kTransferWidth = 460;

// A body taller than the dialog may be scrolls inside it; the title bar stays.
Element<Message> scrolling(Element<Message> body, const looks::MapEditorLook& look) {
    return element::container<Message>(
               element::scrollable<Message>(std::move(body)).style(look.styles.scrollable))
        .max_height(kScrollingBodyHeight);
}

struct Framed {
    std::string title;
    Element<Message> body;
    double width = kNarrowWidth;
};

Framed framed(const MapEditorModal& dialog, const tarvex_maps::model::SharedSnapshot& snapshot,
              const looks::MapEditorLook& look) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](const ServerScopesDialog& servers) {
                return Framed{"Show on servers", scrolling(server_scopes_body(servers, look), look),
                              kNarrowWidth};
            },
            [&](const DeleteAreaDialog& asked) {
                return Framed{"Delete area", delete_area_body(asked, look), kNarrowWidth};
            },
            [&](const NewAreaDialog& naming) {
                return Framed{"New area", new_area_body(naming, look), kNarrowWidth};
            },
            [&](const NewFolderDialog& naming) {
                return Framed{"New folder", new_folder_body(naming, look), kNarrowWidth};
            },
            [&](const DeleteFolderDialog& asked) {
                return Framed{"Delete folder", delete_folder_body(asked, look), kNarrowWidth};
            },
            [&](const MoveToFolderDialog& move) {
                return Framed{"Move to folder", scrolling(move_body(move, look), look),
                              kNarrowWidth};
            },
            [&](const TransferDialog& transfer) {
                return Framed{"Transfer \u201c" + transfer.target.name + "\u201d",
                              transfer_body(transfer, look), kTransferWidth};
            },
            [&](const FolderShareDialog& share) {
                return Framed{"Share folder \u201c" + share.folder_name + "\u201d",
                              folder_share_body(share, look), kWideWidth};
            },
            [&](const AreaShareDialog& share) {
                return Framed{"Share \u201c" + share.area_name + "\u201d",
                              area_share_body(share, look), kWideWidth};
            },
            [&](const CopyMapDialog& copy) {
                return Framed{copy.duplicate ? "Duplicate map" : "Copy to my maps",
                              copy_body(copy, look), kNarrowWidth};
            },
            [&](const SecretsDialog& secrets) {
                const tarvex_maps::model::AreaIndex* area = nullptr;
                if (snapshot) {
                    if (const auto* found = snapshot->areas.get(secrets.area_id)) {
                        area = found->get();
                    }
                }
                return Framed{"Secrets in this area", secrets_body(secrets, area, look),
                              kNarrowWidth};
            },
        },
        dialog);
}

} // namespace

Element<Message> map_editor_dialog_view(const MapEditorModal& dialog,
                                        const looks::MapEditorLook& look,
                                        const tarvex_maps::model::SharedSnapshot& snapshot) {
    Framed parts = framed(dialog, snapshot, look);
    auto title_bar =
        element::container<Message>(
            element::row<Message>({dialog_text(std::move(parts.title), kTitleTextSize)})
                .padding(element::Padding::axes(0, kTitlePadding))
                .height(element::fill)
                .align_y(element::Alignment::Center))
            .width(element::fill)
            .height(element::Length::fixed(kTitleBarHeight))
            .style(look.dialog_title);
    auto body = element::container<Message>(std::move(parts.body))
                    .padding(kBodyPadding)
                    .width(element::fill)
                    .style(look.dialog_body);
    return element::container<Message>(
               element::column<Message>({std::move(title_bar), std::move(body)}))
        .width(element::Length::fixed(parts.width))
        .style(look.dialog_shadow)
        .id("map-editor-dialog");
}

Element<Message> dialog_layer(Element<Message> frame, const MapEditorModal& dialog,
                              const looks::MapEditorLook& look,
                              const tarvex_maps::model::SharedSnapshot& snapshot) {
    auto backdrop = blocks::dialog_frame<Message>("map-editor-dialog-backdrop",
                                                  map_editor_dialog_view(dialog, look, snapshot),
                                                  CloseDialog{}, look.backdrop);
    return element::stack<Message>(
               {std::move(frame), element::opaque<Message>(std::move(backdrop))})
        .into();
}

} // namespace tarvex_ui::windows::map_editor::dialogs
