#pragma once

#include "editor/content.hpp"
#include "element/node.hpp"
#include "session/runtime/mapper.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// Per-session state of text editors and map views. It lives on the GUI thread with the
// session's record; render procedures, which take no arguments, find the registries of the
// session whose panes are being drawn through the render context.

namespace tarvex_widgets::render {

/// The map view widget's state of one view; what it holds is the map view's business.
class MapViewState {
public:
    virtual ~MapViewState() = default;
};

/// Draws map views. The session's map view widget is installed by the GUI; without one, a
/// map view shows a line saying so.
class MapViewSurface {
public:
    virtual ~MapViewSurface() = default;
    /// A fresh view state over the session's mapper.
    [[nodiscard]] virtual std::shared_ptr<MapViewState>
    make_state(const tarvex_core::session::runtime::SharedMapper& mapper) = 0;
    /// The view of `state`; its messages must be `WidgetMessage::MapViewMessage`s of `view_id`.
    [[nodiscard]] virtual tarvex_toolkit::element::NodePtr view(MapViewState& state,
                                                                std::uint64_t view_id) = 0;
    /// Applies one of the view's own messages to `state`.
    virtual void update(MapViewState& state, const std::shared_ptr<const void>& message) = 0;
    /// Tells the view of `state` that the player is in `room` of `area` (none: unknown).
    virtual void player_moved(MapViewState& state, const tarvex_platform::uuid::Uuid& area,
                              std::optional<std::int32_t> room) = 0;
};

/// Where the session last said the player is.
struct PlayerLocation {
    tarvex_platform::uuid::Uuid area{};
    std::optional<std::int32_t> room;
};

void install_map_view_surface(std::shared_ptr<MapViewSurface> surface);
[[nodiscard]] std::shared_ptr<MapViewSurface> map_view_surface();

/// Editor key to the editor's content.
using TextEditorRegistry =
    std::unordered_map<std::string, std::shared_ptr<tarvex_toolkit::editor::Content>>;
/// Map view id to its state.
using MapViewRegistry = std::unordered_map<std::uint64_t, std::shared_ptr<MapViewState>>;

/// A session's two registries; the GUI keeps them with the session record.
struct WidgetRegistries {
    std::shared_ptr<TextEditorRegistry> editors = std::make_shared<TextEditorRegistry>();
    std::shared_ptr<MapViewRegistry> map_views = std::make_shared<MapViewRegistry>();
    /// The player's last reported room; a map view made later starts there.
    std::shared_ptr<std::optional<PlayerLocation>> player =
        std::make_shared<std::optional<PlayerLocation>>();
};

/// Installs `registries` as the current render context of this thread for the scope's life,
/// restoring the previous one after; first drops the entries no living element holds.
class RenderContextScope {
public:
    explicit RenderContextScope(const WidgetRegistries& registries);
    RenderContextScope(const RenderContextScope&) = delete;
    RenderContextScope& operator=(const RenderContextScope&) = delete;
    ~RenderContextScope();

private:
    std::optional<WidgetRegistries> previous_;
};

/// The registries of the session being drawn on this thread; none outside a widget layer.
[[nodiscard]] const WidgetRegistries* current_registries();

/// Keeps the registry entry of one editor key or map view id while any render procedure
/// holding it lives, across sessions: the entry goes at the next layer once the last one is
/// gone. Made on the runtime thread, dropped on any.
class EditorKeyHold {
public:
    explicit EditorKeyHold(std::string key);
    EditorKeyHold(const EditorKeyHold&) = delete;
    EditorKeyHold& operator=(const EditorKeyHold&) = delete;
    ~EditorKeyHold();
    [[nodiscard]] const std::string& key() const { return key_; }

private:
    std::string key_;
};

class MapViewHold {
public:
    explicit MapViewHold(std::uint64_t view_id);
    MapViewHold(const MapViewHold&) = delete;
    MapViewHold& operator=(const MapViewHold&) = delete;
    ~MapViewHold();
    [[nodiscard]] std::uint64_t view_id() const { return view_id_; }

private:
    std::uint64_t view_id_;
};

/// Drops the entries of `registries` that no living element holds. GUI thread.
void sweep_registries(const WidgetRegistries& registries);

/// Applies `action` to the content under `key`: the full new text after an edit, else none;
/// nothing for a key that is not registered.
[[nodiscard]] std::optional<std::string>
apply_editor_action(TextEditorRegistry& editors, std::string_view key,
                    const tarvex_toolkit::editor::Action& action);

/// Applies a map view's own message to the view under `view_id`; ignored when unregistered.
void apply_map_view_message(MapViewRegistry& views, std::uint64_t view_id,
                            const std::shared_ptr<const void>& message);

/// Keeps the player's room in `registries` and tells every map view of them. GUI thread.
void map_views_player_moved(const WidgetRegistries& registries,
                            const tarvex_platform::uuid::Uuid& area,
                            std::optional<std::int32_t> room);

} // namespace tarvex_widgets::render
