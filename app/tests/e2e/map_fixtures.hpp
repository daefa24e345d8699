#pragma once

#include "map/room.hpp"
#include "mapper/mapper_pool.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include <cstdint>
#include <string>
#include <utility>

namespace tarvex_app::e2e {

/// Runs `work` (a map store's call) on the mapper's strand, as the program does, and waits
/// for its result.
template <typename Awaitable> auto on_mapper_strand(Awaitable work) {
    return boost::asio::co_spawn(tarvex_maps::mapper::mapper_strand(), std::move(work),
                                 boost::asio::use_future)
        .get();
}

/// Room `number` titled `title` at (`x`, `y`) on level 0.
inline tarvex_cloud::map::RoomWithDetails room_at(std::int32_t number, float x, float y,
                                                  std::string title) {
    tarvex_cloud::map::RoomWithDetails room;
    room.room_number = number;
    room.x = x;
    room.y = y;
    room.title = std::move(title);
    return room;
}

} // namespace tarvex_app::e2e
