#pragma once

#include "account/records/account_snapshot.hpp"
#include "element/element.hpp"
#include "map_keys/map_scopes.hpp"
#include "subscription/subscription.hpp"
#include "terminal_text/shared_text.hpp"
#include "window/settings.hpp"
#include "windows/app_context.hpp"
#include "windows/box.hpp"
#include "windows/map_editor/ids.hpp"
#include "windows/map_editor/request.hpp"
#include "windows/window_update.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

/// A map editor as the application holds it: its state and messages boxed, so that only the
/// window's own sources compile them.
namespace tarvex_ui::looks {
struct WindowLooks;
}

namespace tarvex_ui::windows::map_editor {

struct State;
/// One message of the window, as a type the box can name before it is complete.
struct Envelope;

} // namespace tarvex_ui::windows::map_editor

TARVEX_BOXES_COMPILED_APART(tarvex_ui::windows::map_editor);

namespace tarvex_ui::windows::map_editor {

namespace commands {
class ClipboardCell;
}

/// What opening a map editor asks: the maps it shows and the server they are scoped to.
struct Open {
    SharedMapperHandle mapper;
    tarvex_records::terminal_text::SharedText server_name;
};

/// The window's row of the application's window table.
struct Window {
    using StateBox = Box<State>;
    using MessageBox = Box<Envelope>;
    using Request = map_editor::Request;
    using Open = map_editor::Open;

    [[nodiscard]] static tarvex_toolkit::window::Settings settings();
    /// "tarvex map editor - " and the shown area's name; without one, "tarvex map editor".
    [[nodiscard]] static std::string title(const State& state);
    /// The canvas's keys (as `Shortcut`, with the window they went to), a `Tick` every 500 ms
    /// with the mapper's sync counts (`sync_counts.hpp`), and the mapper's snapshot stream
    /// (`snapshot_stream.hpp`: each new snapshot as `SnapshotPublished`).
    [[nodiscard]] static tarvex_toolkit::subscription::Subscription<MessageBox>
    subscription(const State& state);
    [[nodiscard]] static WindowUpdate<MessageBox, Request> update(State& state, MessageBox message);
    /// Drawn in `looks`' map editor look.
    [[nodiscard]] static tarvex_toolkit::element::Element<MessageBox>
    view(const State& state, const looks::WindowLooks& looks);
    /// An editor on `open.mapper`'s maps with the application's map scopes, clipboard and
    /// cloud; the sign-in banner stays closed when this version's was dismissed.
    [[nodiscard]] static StateBox open(const Open& open, const AppContext& context);
};

/// The mapper whose maps the editor shows; none for an editor without one.
[[nodiscard]] const SharedMapperHandle& editor_mapper(const State& editor);

/// The server whose map scopes the editor follows.
[[nodiscard]] const std::string& editor_server_name(const State& editor);
/// The editor shows its maps as `scopes` tie them to servers, from its next view on.
void set_editor_map_scopes(State& editor, const tarvex_records::map_keys::MapScopes& scopes);

/// A clipboard for every editor the application opens to share.
[[nodiscard]] std::shared_ptr<commands::ClipboardCell> shared_clipboard();

/// The editor reads `account` from its next message on: the application tells each editor of
/// every account it publishes, as the update never reads the cell.
void set_window_account(
    State& editor,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account);
/// The account the editor reads.
[[nodiscard]] const std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot>&
window_account(const State& editor);

/// The message that the player of the editor's session is now in `room_number` of `area`.
[[nodiscard]] Box<Envelope> current_location(std::optional<std::int32_t> room_number, AreaId area);

} // namespace tarvex_ui::windows::map_editor
