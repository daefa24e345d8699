#include "render/render_context.hpp"

#include <atomic>
#include <mutex>

namespace tarvex_widgets::render {
namespace {

thread_local std::optional<WidgetRegistries> current;

std::atomic<std::shared_ptr<MapViewSurface>>& surface_cell() {
    static std::atomic<std::shared_ptr<MapViewSurface>> surface;
    return surface;
}

template <typename Key> class Holds {
public:
    void hold(const Key& key) {
        const std::lock_guard lock(mutex_);
        ++counts_[key];
    }
    void release(const Key& key) {
        const std::lock_guard lock(mutex_);
        auto found = counts_.find(key);
        if (found != counts_.end() && --found->second == 0) counts_.erase(found);
    }
    template <typename Map> void sweep(Map& map) {
        const std::lock_guard lock(mutex_);
        std::erase_if(map, [&](const auto& entry) { return !counts_.contains(entry.first); });
    }

private:
    std::mutex mutex_;
    std::unordered_map<Key, std::size_t> counts_;
};

Holds<std::string>& editor_holds() {
    static Holds<std::string> holds;
    return holds;
}

Holds<std::uint64_t>& map_view_holds() {
    static Holds<std::uint64_t> holds;
    return holds;
}

} // namespace

void install_map_view_surface(std::shared_ptr<MapViewSurface> surface) {
    surface_cell().store(std::move(surface));
}

std::shared_ptr<MapViewSurface> map_view_surface() { return surface_cell().load(); }

RenderContextScope::RenderContextScope(const WidgetRegistries& registries)
    : previous_(std::exchange(current, registries)) {
    sweep_registries(registries);
}

RenderContextScope::~RenderContextScope() { current = std::move(previous_); }

const WidgetRegistries* current_registries() { return current ? &*current : nullptr; }

EditorKeyHold::EditorKeyHold(std::string key) : key_(std::move(key)) { editor_holds().hold(key_); }
EditorKeyHold::~EditorKeyHold() { editor_holds().release(key_); }

MapViewHold::MapViewHold(std::uint64_t view_id) : view_id_(view_id) {
    map_view_holds().hold(view_id_);
}
MapViewHold::~MapViewHold() { map_view_holds().release(view_id_); }

void sweep_registries(const WidgetRegistries& registries) {
    if (registries.editors) editor_holds().sweep(*registries.editors);
    if (registries.map_views) map_view_holds().sweep(*registries.map_views);
}

std::optional<std::string> apply_editor_action(TextEditorRegistry& editors, std::string_view key,
                                               const tarvex_toolkit::editor::Action& action) {
    auto found = editors.find(std::string(key));
    if (found == editors.end() || !found->second) return std::nullopt;
    found->second->perform(action);
    if (!tarvex_toolkit::editor::is_edit(action)) return std::nullopt;
    return found->second->text();
}

void apply_map_view_message(MapViewRegistry& views, std::uint64_t view_id,
                            const std::shared_ptr<const void>& message) {
    auto found = views.find(view_id);
    const auto surface = map_view_surface();
    if (found == views.end() || !found->second || !surface) return;
    surface->update(*found->second, message);
}

void map_views_player_moved(const WidgetRegistries& registries,
                            const tarvex_platform::uuid::Uuid& area,
                            std::optional<std::int32_t> room) {
    if (registries.player) *registries.player = PlayerLocation{.area = area, .room = room};
    const auto surface = map_view_surface();
    if (!registries.map_views || !surface) return;
    for (const auto& [id, state] : *registries.map_views) {
        if (state) surface->player_moved(*state, area, room);
    }
}

} // namespace tarvex_widgets::render
