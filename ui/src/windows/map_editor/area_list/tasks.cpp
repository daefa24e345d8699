/*
 * Carries out the area list's writes on the mapper and reports what came of each. A write is first
 * checked against the current snapshot, made only if nothing refuses it, and answered together
 * with the maps as published afterwards. The task at the end wraps that sequence and turns its
 * answer into a window message.
 */
#include "windows/map_editor/area_list/tasks.hpp"

#include "task/send.hpp"
#include "variant/overloaded.hpp"
#include "windows/map_editor/area_list/area_choice.hpp"
#include "windows/map_editor/area_list/managed_areas.hpp"

#include <string>
#include <utility>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

namespace mapper = tarvex_maps::mapper;
using tarvex_maps::model::MapperSnapshot;

// Why the maps as they are now refuse `write`; none when it may be made.
std::optional<AreaWriteRefusal> refusal(const AreaWrite& write, const MapperSnapshot& now) {
    using tarvex_platform::variant::Overloaded;
    // Presence is tested before permission, so a deleted map answers `Gone`, and `NotYours` is
    // left for a map that still exists but for which `allowed` finds nothing.
    const auto checked = [&now](const AreaId& area,
                                auto allowed) -> std::optional<AreaWriteRefusal> {
        if (!now.areas.contains(area)) return AreaWriteRefusal::Gone;
        if (allowed(now, area) == nullptr) return AreaWriteRefusal::NotYours;
        return std::nullopt;
    };
    return std::visit(
        Overloaded{
            [](const area_write::SetActive&) -> std::optional<AreaWriteRefusal> {
                // Switching maps on or off is not refused here, whoever owns them and whether or
                // not they still exist.
                return std::nullopt;
            },
            [&](const area_write::Rename& rename) { return checked(rename.area, managed_area); },
            [&](const area_write::Delete& deleted) { return checked(deleted.area, managed_area); },
            [&](const area_write::Move& moved) { return checked(moved.area, own_area); },
        },
        write);
}

void make(mapper::Mapper& maps, const AreaWrite& write) {
    using tarvex_platform::variant::Overloaded;
    std::visit(Overloaded{
                   [&](const area_write::SetActive& set) {
                       for (const auto& [area, active] : set.areas) {
                           mapper::mapper_set_area_active(maps, area, active);
                       }
                   },
                   [&](const area_write::Rename& rename) {
                       mapper::mapper_rename_area(maps, rename.area, rename.name);
                   },
                   [&](const area_write::Delete& deleted) {
                       mapper::mapper_delete_area(maps, deleted.area);
                   },
                   [&](const area_write::Move& moved) {
                       mapper::mapper_move_area_to_atlas(maps, moved.area, moved.atlas);
                   },
               },
               write);
}

} // namespace

// The write is moved into the answer first; the check, the mapper call and later the window's
// handler all read it from there.
AreasWritten AreaWriter::call(AreaWrite write) const {
    AreasWritten written{.write = std::move(write), .refused = {}, .after = {}, .shown_next = {}};
    written.refused = refusal(written.write, *mapper->snapshot());
    if (!written.refused) make(*mapper, written.write);
    // Taken after a refusal too, so the window catches up with the change that caused it.
    written.after = mapper->published();
    if (std::holds_alternative<area_write::Delete>(written.write)) {
        // Picked from the maps after the write, so a map just deleted is no longer among the
        // candidates. A refused deletion fills this in as well, but `areas_written` returns before
        // reading it.
        written.shown_next = pick_default_area(*written.after.snapshot,
                                               mapper::stores_of(written.after).session_areas);
    }
    return written;
}

tarvex_toolkit::task::Task<Message> write_areas(std::shared_ptr<mapper::Mapper> maps,
                                                AreaWrite write) {
    return tarvex_toolkit::task::send_with_reply(
        std::string(kWriteAreasTask), AreaWriter{std::move(maps)}, std::move(write),
        [](AreasWritten written) { return Message(std::move(written)); });
}

} // namespace tarvex_ui::windows::map_editor::area_list
