#include "windows/map_editor/dialogs/transfer/update.hpp"

#include "components/share_picker/update.hpp"
#include "mapper/mapper.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/dialogs/sharing/tasks.hpp"
#include "windows/map_editor/dialogs/sharing/update.hpp"
#include "windows/map_editor/dialogs/transfer/tasks.hpp"
#include "windows/map_editor/dialogs/update.hpp"

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace task = tarvex_toolkit::task;

constexpr std::chrono::milliseconds kTransferCloseDelay{1600};

Message transfer_message(TransferMessage message) { return Transfer{std::move(message)}; }

Update transfer_step(State& state, TransferDialog& dialog, TransferMessage message) {
    using tarvex_platform::variant::Overloaded;
    return std::visit(Overloaded{
                          [&](transfer::Recipients picked) {
                              components::share_picker::share_picker_update(
                                  dialog.recipients, std::move(picked.message));
                              return Update{};
                          },
                          [&](transfer::SendOffer) {
                              const std::optional<UserId> to =
                                  components::share_picker::chosen(dialog.recipients);
                              if (!to || dialog.sending) return Update{};
                              dialog.sending = true;
                              dialog.error.reset();
                              return started(offer_transfer(state.cloud, dialog.target, *to));
                          },
                          [&](transfer::OfferSent sent) {
                              if (!sent.result) {
                                  dialog.sending = false;
                                  dialog.error = share_error_text(
                                      sent.result.error(),
                                      "You can only transfer something you own, to a current "
                                      "friend.");
                                  return Update{};
                              }
                              dialog.sent = true;
                              return started(task::after(kTransferCloseDelay,
                                                         transfer_message(transfer::AutoClose{})));
                          },
                          [&](transfer::AutoClose) {
                              if (dialog.sent) state.dialog.reset();
                              return Update{};
                          },
                      },
                      std::move(message));
}

} // namespace

TransferTarget transfer_target_of_area(const State& state, const AreaId& area) {
    TransferTarget target{.kind = TransferTarget::Kind::Map, .id = area, .name = {}};
    if (const auto& snapshot = editor_snapshot(state)) {
        if (const auto* found = snapshot->areas.get(area)) target.name = (*found)->name;
    }
    return target;
}

TransferTarget transfer_target_of_atlas(const State& state, const AtlasId& atlas) {
    TransferTarget target{.kind = TransferTarget::Kind::Folder, .id = atlas, .name = {}};
    const auto& folders = state.area_list.folders;
    const auto found = std::ranges::find(folders, atlas, &tarvex_cloud::map::AtlasListItem::id);
    if (found != folders.end()) target.name = found->name;
    return target;
}

Update open_transfer_dialog(State& state, TransferTarget target) {
    state.dialog = TransferDialog{.recipients = {},
                                  .error = std::nullopt,
                                  .target = std::move(target),
                                  .sending = false,
                                  .sent = false};
    return started(load_friends(state.cloud, [](components::share_picker::PickerMessage loaded) {
        return transfer_message(transfer::Recipients{std::move(loaded)});
    }));
}

Update transfer_dialog_update(State& state, TransferMessage message) {
    auto* dialog = open_dialog<TransferDialog>(state);
    if (dialog == nullptr) return {};
    return transfer_step(state, *dialog, std::move(message));
}

} // namespace tarvex_ui::windows::map_editor::dialogs
