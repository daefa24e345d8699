#include "windows/map_editor/dialogs/update.hpp"

#include "variant/overloaded.hpp"
#include "windows/map_editor/dialogs/area_share/update.hpp"
#include "windows/map_editor/dialogs/copy_map/update.hpp"
#include "windows/map_editor/dialogs/folder_share/update.hpp"
#include "windows/map_editor/dialogs/transfer/update.hpp"

namespace tarvex_ui::windows::map_editor::dialogs {

Update dialogs_update(State& state, DialogMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(
        Overloaded{
            [&](CloseDialog) {
                state.dialog.reset();
                return Update{};
            },
            [&](const OpenTransferArea& open) {
                return open_transfer_dialog(state, transfer_target_of_area(state, open.area));
            },
            [&](const OpenTransferAtlas& open) {
                return open_transfer_dialog(state, transfer_target_of_atlas(state, open.atlas));
            },
            [&](Transfer& transfer) {
                return transfer_dialog_update(state, std::move(transfer.message));
            },
            [&](const OpenShareAtlas& open) { return open_folder_share_dialog(state, open.atlas); },
            [&](ShareAtlas& share) {
                return folder_share_dialog_update(state, std::move(share.message));
            },
            [&](OpenAreaShare) { return open_area_share_dialog(state); },
            [&](AreaShare& share) { return share_dialog_update(state, std::move(share.message)); },
            [&](OpenCopyToMyMaps) {
                open_copy_dialog(state, false);
                return Update{};
            },
            [&](OpenDuplicate) {
                open_copy_dialog(state, true);
                return Update{};
            },
            [&](CopyNameChanged& changed) {
                copy_name_changed(state, std::move(changed.text));
                return Update{};
            },
            [&](CopySubmit) { return copy_submit(state); },
            [&](CopyWholeAtlas) { return copy_whole_atlas(state); },
            [&](CopyFinished& finished) { return copy_finished(state, std::move(finished)); },
            [&](AtlasCopyFinished& finished) {
                return atlas_copy_finished(state, std::move(finished));
            },
        },
        message);
}

} // namespace tarvex_ui::windows::map_editor::dialogs
