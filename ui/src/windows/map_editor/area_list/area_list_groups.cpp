#include "windows/map_editor/area_list/area_list_groups.hpp"

#include "model/area_index.hpp"
#include "script_packages/package_names.hpp"

#include <algorithm>
#include <numeric>

namespace tarvex_ui::windows::map_editor::area_list {
namespace {

using tarvex_records::script_packages::to_unicode_lowercase;

// Lower-cases each name once, not once per comparison.
template <typename T, typename NameOf> void sort_by_name(std::vector<T>& items, NameOf name_of) {
    std::vector<std::string> lowered;
    lowered.reserve(items.size());
    for (const T& item : items)
        lowered.push_back(to_unicode_lowercase(name_of(item)));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
        if (lowered[a] != lowered[b]) return lowered[a] < lowered[b];
        return name_of(items[a]) < name_of(items[b]);
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (const std::size_t place : order)
        sorted.push_back(std::move(items[place]));
    items = std::move(sorted);
}

} // namespace

bool name_less(std::string_view a, std::string_view b) {
    const std::string lower_a = to_unicode_lowercase(a);
    const std::string lower_b = to_unicode_lowercase(b);
    if (lower_a != lower_b) return lower_a < lower_b;
    return a < b;
}

void sort_entries_by_name(std::vector<AreaListEntry>& entries) {
    sort_by_name(entries,
                 [](const AreaListEntry& entry) -> std::string_view { return entry.name; });
}

std::vector<SharedAreaGroup> build_area_list_groups(std::map<Uuid, SharedOwner> owners) {
    std::vector<SharedAreaGroup> groups;
    groups.reserve(owners.size());
    for (auto& [user, owner] : owners) {
        SharedAreaGroup group{.name = "Shared by " + owner.nickname, .folders = {}, .loose = {}};
        group.folders.reserve(owner.folders.size());
        for (auto& [atlas, folder] : owner.folders) {
            sort_entries_by_name(folder.entries);
            group.folders.push_back({.name = std::move(folder.name),
                                     .entries = std::move(folder.entries),
                                     .listed = false,
                                     .key = AreaListSectionKey::folder(atlas)});
        }
        sort_by_name(group.folders,
                     [](const AreaListGroup& folder) -> std::string_view { return folder.name; });
        sort_entries_by_name(owner.loose);
        group.loose = std::move(owner.loose);
        groups.push_back(std::move(group));
    }
    return groups;
}

SessionAreaWalk walk_session_areas(const tarvex_maps::model::AreaMap& areas,
                                   const std::set<AreaId>& session_ids,
                                   const tarvex_maps::model::AreaSet* disabled) {
    return {
        .at = areas.begin(), .end = areas.end(), .session_ids = &session_ids, .disabled = disabled};
}

std::optional<AreaListEntry> next_session_area_entry(SessionAreaWalk& walk) {
    for (; walk.at != walk.end; ++walk.at) {
        const auto& [id, area] = *walk.at;
        if (!walk.session_ids->contains(id)) continue;
        AreaListEntry entry{.name = area->name,
                            .owner = std::nullopt,
                            .sharer = std::nullopt,
                            .id = id,
                            .has_secrets = false,
                            .own = true,
                            .can_edit = true,
                            .can_admin = true,
                            .active = walk.disabled == nullptr || !walk.disabled->contains(id),
                            .is_copy = false,
                            .servers_target = std::nullopt};
        ++walk.at;
        return entry;
    }
    return std::nullopt;
}

std::vector<std::pair<AtlasId, std::string>>
collect_folders_by_membership(const std::vector<tarvex_cloud::map::AtlasListItem>& folders,
                              const std::set<AtlasId>& ids, Membership inside) {
    std::vector<std::pair<AtlasId, std::string>> kept;
    for (const tarvex_cloud::map::AtlasListItem& folder : folders) {
        if (ids.contains(folder.id) == (inside == Membership::Inside))
            kept.emplace_back(folder.id, folder.name);
    }
    return kept;
}

} // namespace tarvex_ui::windows::map_editor::area_list
