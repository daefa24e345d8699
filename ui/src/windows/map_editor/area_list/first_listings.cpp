/*
 * Keeps the answers to the first folder and area listings out of the list until both can be
 * applied. await_first_listings puts an empty holder in the state, and take_message fills it,
 * returning empty updates until it is complete. Then the holder is cleared, both answers go
 * through area_list_update, and their two updates are merged into one.
 */
#include "windows/map_editor/area_list/first_listings.hpp"

#include "windows/map_editor/area_list/update.hpp"

#include <cassert>
#include <utility>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

// Both answers' updates as one: the tasks of both, and the map scope changes of both in one
// request (the only request either makes).
Update joined(Update first, Update second) {
    first.task.append(std::move(second.task));
    if (!second.request) return first;
    if (!first.request) {
        first.request = std::move(second.request);
        return first;
    }
    auto* into = std::get_if<request::ChangeMapScopes>(&*first.request);
    auto* from = std::get_if<request::ChangeMapScopes>(&*second.request);
    assert(into != nullptr && from != nullptr);
    if (into == nullptr || from == nullptr) return first;
    for (auto& change : from->changes)
        into->changes.push_back(std::move(change));
    return first;
}

bool complete(const FirstListings& first) {
    // When no areas are awaited, the folders alone complete the listing.
    return first.folders && (!first.areas_awaited || first.areas);
}

// Holds a first listing's answer; true when it was one.
bool held(FirstListings& first, AreaListMessage& message) {
    if (auto* folders = std::get_if<AtlasListLoaded>(&message)) {
        first.folders = std::move(*folders);
        return true;
    }
    if (auto* areas = std::get_if<AreaListLoaded>(&message)) {
        first.areas = std::move(*areas);
        return true;
    }
    return false;
}

} // namespace

void await_first_listings(State& state, bool areas_awaited) {
    // Replaces an earlier wait together with whatever it held.
    state.area_list.first_listings = FirstListings{.areas_awaited = areas_awaited};
}

Update take_message(State& state, AreaListMessage message) {
    std::optional<FirstListings>& awaited = state.area_list.first_listings;
    if (!awaited || !held(*awaited, message)) {
        return area_list_update(state, std::move(message));
    }
    if (!complete(*awaited)) return {};
    // Moved out and cleared before the updates run: list_rows gives no rows while the wait is set.
    FirstListings first = std::move(*awaited);
    awaited.reset();
    // A statement of its own, so the folders are applied before the areas are.
    Update update = area_list_update(state, std::move(*first.folders));
    // Areas that came before the folders are held even when not awaited, and are taken here too.
    if (!first.areas) return update;
    return joined(std::move(update), area_list_update(state, std::move(*first.areas)));
}

} // namespace tarvex_ui::windows::map_editor::area_list
