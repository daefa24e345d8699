#include "windows/map_editor/area_list/copy_links.hpp"

#include <boost/unordered/unordered_flat_set.hpp>

#include <algorithm>

namespace tarvex_ui::windows::map_editor {
namespace {

void link(CopyLinks& links, const AreaId& a, const AreaId& b) {
    links[a].push_back(b);
    links[b].push_back(a);
}

} // namespace

AreaIds snapshot_copy_sources(const tarvex_maps::model::MapperSnapshot& snapshot) {
    AreaIds sources;
    for (const auto& [id, index] : snapshot.areas) {
        const auto& source = index->copied_from_area_id;
        sources.insert_or_assign(
            id, source && snapshot.areas.contains(*source) ? source : std::optional<AreaId>());
    }
    return sources;
}

CopyLinks area_copy_links(const AreaIds& sources, const FamilyTokens& tokens) {
    CopyLinks links;
    for (const auto& [area, source] : sources) {
        if (source) link(links, area, *source);
    }
    boost::unordered_flat_map<std::string, AreaId> first_of_token;
    for (const auto& [area, token] : tokens) {
        const auto [first, inserted] = first_of_token.try_emplace(token, area);
        if (!inserted && first->second != area) link(links, area, first->second);
    }
    return links;
}

std::vector<AreaId> connected_areas(const tarvex_maps::model::MapperSnapshot& snapshot,
                                    const FamilyTokens& tokens, const AreaId& area) {
    const CopyLinks links = area_copy_links(snapshot_copy_sources(snapshot), tokens);
    boost::unordered_flat_set<AreaId, tarvex_platform::uuid::UuidHash> visited{area};
    std::vector<AreaId> stack{area};
    while (!stack.empty()) {
        const AreaId next = stack.back();
        stack.pop_back();
        const auto found = links.find(next);
        if (found == links.end()) continue;
        for (const AreaId& linked : found->second) {
            if (visited.insert(linked).second) stack.push_back(linked);
        }
    }
    std::vector<AreaId> family(visited.begin(), visited.end());
    std::ranges::sort(family);
    return family;
}

} // namespace tarvex_ui::windows::map_editor
