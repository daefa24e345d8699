#include "windows/map_editor/area_list/area_choice.hpp"

#include "script_packages/package_names.hpp"

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

namespace tarvex_ui::windows::map_editor {
namespace {

struct Candidate {
    std::string key;
    const std::string* name = nullptr;
    tarvex_cloud::map::AreaId id;
};

void sort_by_name(std::vector<Candidate>& candidates) {
    std::ranges::stable_sort(candidates, [](const Candidate& a, const Candidate& b) {
        return std::tie(a.key, *a.name, a.id) < std::tie(b.key, *b.name, b.id);
    });
}

} // namespace

std::optional<tarvex_cloud::map::AreaId>
pick_default_area(const tarvex_maps::model::MapperSnapshot& snapshot,
                  const std::set<tarvex_cloud::map::AreaId>& excluded) {
    std::vector<Candidate> own;
    std::vector<Candidate> shared;
    for (const auto& [id, index] : snapshot.areas) {
        if (excluded.contains(id)) continue;
        Candidate candidate{tarvex_records::script_packages::to_unicode_lowercase(index->name),
                            &index->name, id};
        (tarvex_maps::model::area_is_own(*index) ? own : shared).push_back(std::move(candidate));
    }
    sort_by_name(own);
    if (!own.empty()) return own.front().id;
    sort_by_name(shared);
    if (!shared.empty()) return shared.front().id;
    return std::nullopt;
}

} // namespace tarvex_ui::windows::map_editor
