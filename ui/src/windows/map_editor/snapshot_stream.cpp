#include "windows/map_editor/snapshot_stream.hpp"

#include "mapper/mapper.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace tarvex_ui::windows::map_editor {
namespace {

namespace subscription = tarvex_toolkit::subscription;
namespace mapper = tarvex_maps::mapper;

boost::asio::awaitable<void> follow_published(std::weak_ptr<mapper::Mapper> weak,
                                              subscription::Sender<Message> sender) {
    std::optional<tarvex_platform::channel::WatchReceiver<mapper::PublishedSnapshot>> changes;
    mapper::PublishedSnapshot now;
    {
        const auto maps = weak.lock();
        if (!maps) co_return;
        // Subscribed before the first read: a publish between the two still wakes the loop.
        changes.emplace(maps->published_changes());
        now = maps->published();
    }
    // The window's state was made a while ago: what it holds may be older already.
    if (!sender.send(Message(SnapshotPublished{std::move(now)}))) co_return;
    for (;;) {
        auto changed = co_await changes->changed();
        if (!changed) co_return;
        if (!sender.send(Message(SnapshotPublished{std::move(*changed)}))) co_return;
    }
}

} // namespace

subscription::Subscription<Message>
published_snapshots(WindowId window, const std::shared_ptr<mapper::Mapper>& maps) {
    const std::string key = "map-editor-snapshots:" + std::to_string(window.value) + ":" +
                            std::to_string(reinterpret_cast<std::uintptr_t>(maps.get()));
    return subscription::run<Message>(
        key, [weak = std::weak_ptr(maps)](subscription::Sender<Message> sender) {
            return follow_published(weak, std::move(sender));
        });
}

Tick window_beat(const mapper::Mapper* maps, std::chrono::steady_clock::time_point at) {
    if (maps == nullptr) return {.at = at, .sync = std::nullopt, .sync_generation = std::nullopt};
    return {.at = at,
            .sync = sync_counts_of(maps->sync_counters()),
            .sync_generation = maps->sync_generation().load()};
}

} // namespace tarvex_ui::windows::map_editor
