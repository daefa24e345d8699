#pragma once

#include "mapper/mapper.hpp"
#include "mapper/mapper_pool.hpp"
#include "mapper/sync_status.hpp"
#include "sessions/session_mapper_handle.hpp"
#include "sessions/session_maps.hpp"
#include "storage/local_backend.hpp"
#include "support/cloud_handle.hpp"
#include "support/log_lines.hpp"
#include "task/send.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"
#include "view/editor_state.hpp"
#include "windows/map_editor/area_list/tasks.hpp"
#include "windows/map_editor/canvas/map_canvas.hpp"
#include "windows/map_editor/tasks.hpp"
#include "windows/map_editor/update.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// An editor window on a real session mapper over a local store in a temporary home: its areas
// are real files, its creations real storage calls.
namespace tarvex_ui::windows::map_editor::testing {

namespace maps = tarvex_maps;
namespace map = tarvex_cloud::map;
namespace view = tarvex_mapview::view;

/// Runs `work` (an awaitable) on the mappers' strand and waits for its result.
template <typename Awaitable> auto await_on_mapper(Awaitable work) {
    return boost::asio::co_spawn(maps::mapper::mapper_strand(), std::move(work),
                                 boost::asio::use_future)
        .get();
}

inline AreaId area_id(std::uint8_t last) {
    AreaId id;
    id.bytes[0] = 0xa0;
    id.bytes[15] = last;
    return id;
}

/// A room record numbered `number` at (x, y) with `title`.
inline map::RoomWithDetails room_at(std::int32_t number, float x, float y, std::string title = {}) {
    map::RoomWithDetails room;
    room.room_number = number;
    room.x = x;
    room.y = y;
    room.title = std::move(title);
    return room;
}

/// An exit with its own id, leading to `to` of `area`.
inline map::Exit exit_record(std::uint8_t id, map::Direction from, const AreaId& area,
                             std::int32_t to, map::Direction back) {
    map::Exit exit;
    exit.id.bytes[0] = 0xe0;
    exit.id.bytes[15] = id;
    exit.from_direction = from;
    exit.to_area_id = area;
    exit.to_room_number = to;
    exit.to_direction = back;
    exit.weight = 1;
    return exit;
}

inline map::AreaWithDetails area_record(const AreaId& id, std::string name,
                                        std::vector<map::RoomWithDetails> rooms = {}) {
    map::AreaWithDetails area;
    area.area.id = id;
    area.area.name = std::move(name);
    area.rooms = std::move(rooms);
    return area;
}

/// The mapper's cloud tier: the map API at `url` under `credential`.
struct CloudTier {
    std::string url;
    tarvex_cloud::cloud_api::CredentialSlot credential;
};

inline Update answered(State& state, Update update);

/// The update of `message` on `state`, with its edits run as the runtime runs them.
inline Update settled(State& state, Message message) {
    return answered(state, map_editor_update(state, std::move(message)));
}

/// Runs the edits (the inspector's secret marks, the area list's writes) of `update` as the
/// runtime does, each answer handled before anything else; what is left is the update's other
/// tasks and those the answers gave, and the update's request or else an answer's.
inline Update answered(State& state, Update update) {
    std::vector<tarvex_toolkit::task::Action> left;
    for (const tarvex_toolkit::task::Action& action : update.task.actions()) {
        if (action.name != kRunEditTask && action.name != kSetInspectorSecretMarksTask &&
            action.name != area_list::kWriteAreasTask) {
            left.push_back(action);
            continue;
        }
        for (Message& reply : tarvex_toolkit::task::run_replies<Message>({action})) {
            Update more = settled(state, std::move(reply));
            const std::vector<tarvex_toolkit::task::Action> actions = more.task.actions();
            left.insert(left.end(), actions.begin(), actions.end());
            if (!update.request) update.request = std::move(more.request);
        }
    }
    return {.task = tarvex_toolkit::task::Task<Message>(std::move(left)),
            .request = std::move(update.request)};
}

class EditorFixture {
public:
    /// `stored` go into the local store before the mapper loads it; with `cloud`, the mapper
    /// has a cloud tier too.
    explicit EditorFixture(std::vector<map::AreaWithDetails> stored = {},
                           std::optional<CloudTier> cloud = std::nullopt)
        : maps_(open_store(home_.path(), std::move(stored), std::move(cloud))),
          state(make_state({.id = window,
                            .mapper = sessions::session_mapper_handle(maps_),
                            .cloud = tarvex_ui::testing::cloud_handle(false),
                            .server_name = "ice",
                            .clipboard = clipboard})) {}
    ~EditorFixture() { await_on_mapper(maps::mapper::mapper_close(maps_)); }
    EditorFixture(const EditorFixture&) = delete;
    EditorFixture& operator=(const EditorFixture&) = delete;

    static std::shared_ptr<maps::mapper::Mapper>
    open_store(const std::filesystem::path& home, std::vector<map::AreaWithDetails> stored,
               std::optional<CloudTier> cloud) {
        for (map::AreaWithDetails& area : stored) {
            auto imported = await_on_mapper(
                maps::storage::LocalBackend(home / "maps").import_area(std::move(area)));
            EXPECT_TRUE(imported.has_value());
        }
        sessions::SessionMapsOptions options;
        options.local_store_dir = home / "maps";
        options.cache_dir = home / "cache";
        if (cloud) {
            options.api_base_url = std::move(cloud->url);
            options.credential = std::move(cloud->credential);
        }
        auto opened = sessions::open_session_mapper(std::move(options));
        auto loaded = await_on_mapper(maps::mapper::mapper_load_areas(opened));
        EXPECT_TRUE(loaded.has_value());
        // The load wakes the sync engine, whose tick unloads every area no tier lists: an area
        // a test puts straight into the snapshot must come after that tick.
        const bool ticked = tarvex_testing::wait_until(std::chrono::seconds(30), [&] {
            const auto status = opened->sync_status();
            return status->state == maps::mapper::SyncState::LocalOnly ||
                   status->last_success.has_value() ||
                   (status->state != maps::mapper::SyncState::Syncing && status->message);
        });
        EXPECT_TRUE(ticked) << "the first sync tick did not end";
        return opened;
    }

    std::filesystem::path store_dir() const { return home_.path() / "maps"; }
    maps::mapper::Mapper& mapper() { return *maps_; }
    const std::shared_ptr<maps::mapper::Mapper>& shared_mapper() { return maps_; }

    /// Puts `area` into the snapshot only, as a shared map that storage does not hold.
    void put(map::AreaWithDetails area) {
        const AreaId id = area.area.id;
        auto index = std::make_shared<const maps::model::AreaIndex>(
            maps::model::area_index_build(std::move(area)));
        auto current = maps_->snapshot();
        while (!maps_->publish(current, std::make_shared<const maps::model::MapperSnapshot>(
                                            maps::model::mapper_commit(*current, id, index)))) {
        }
        catch_up();
    }

    /// Shows `area` as the user picking it in the list would.
    Update show(const AreaId& area) { return send(area_list::SelectArea{area}); }

    /// The update of `message`, with its edits run as the runtime runs them (`answered`). What
    /// the mapper announced since the window last heard reaches it first, as the window's
    /// subscription brings it before the user's next input.
    Update send(Message message) {
        catch_up();
        // A beat carries the sync generation, as the window's subscription reads it.
        if (auto* beat = std::get_if<Tick>(&message); beat != nullptr && !beat->sync_generation) {
            beat->sync_generation = maps_->sync_generation().load();
        }
        return testing::settled(state, std::move(message));
    }
    /// The window hears of the mapper's newest snapshot, when it has not yet.
    void catch_up() {
        const maps::mapper::PublishedSnapshot now = maps_->published();
        if (now.serial == state.published.serial && now.snapshot == state.published.snapshot) {
            return;
        }
        (void)map_editor_update(state, SnapshotPublished{now});
    }
    Update key(CanvasAction action) { return send(Shortcut{window, std::move(action)}); }
    Update canvas(view::MapEditorMessage message) {
        return send(map_canvas_message(std::move(message)));
    }

    /// Runs the update's tasks here, handing each message back to the window, and theirs.
    void finish(const Update& update) {
        update.task.run_now([this](Message message) { finish(send(std::move(message))); });
    }
    Update answered(Update update) { return testing::answered(state, std::move(update)); }
    Update finished(Update update) {
        finish(update);
        return update;
    }

    const maps::model::AreaIndex& area(const AreaId& id) {
        const auto* found = maps_->snapshot()->areas.get(id);
        EXPECT_NE(found, nullptr);
        return **found;
    }
    maps::model::SharedRoom room(const AreaId& id, std::int32_t number) {
        return maps::model::area_find_room(area(id), number);
    }
    std::vector<std::int32_t> room_numbers(const AreaId& id) {
        std::vector<std::int32_t> numbers;
        for (const auto& room : area(id).rooms) {
            numbers.push_back(room->room_number);
        }
        std::ranges::sort(numbers);
        return numbers;
    }
    void select(std::vector<view::MapItem> items) {
        state.view->selection.clear();
        state.view->selection.insert(items.begin(), items.end());
    }

private:
    tarvex_testing::TempDir home_;
    std::shared_ptr<maps::mapper::Mapper> maps_;

public:
    const WindowId window = tarvex_toolkit::window::WindowId{7};
    commands::SharedClipboard clipboard = std::make_shared<commands::ClipboardCell>();
    State state;
};

} // namespace tarvex_ui::windows::map_editor::testing
