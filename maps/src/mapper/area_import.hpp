#pragma once

#include "map/area_with_details.hpp"
#include "mapper/mapper.hpp"

#include <span>
#include <vector>

namespace tarvex_maps::mapper {

namespace map = tarvex_cloud::map;

/// `areas` made into new areas of their own: every area, exit, label and shape gets a fresh
/// random id; the user owns them outright (revision 1, full access, no atlas, owner, copy origin,
/// family or content hash, no linked areas); nothing stays secret; exits into an area of the
/// list lead to its new id, exits into any other area lose their destination. Areas sharing an
/// id all get the id made for the last of them.
[[nodiscard]] std::vector<map::AreaWithDetails>
areas_prepared_for_import(std::vector<map::AreaWithDetails> areas);

/// Puts `areas`, which storage already holds, into the snapshot in list order (a later area of
/// one id replaces an earlier one), one commit each, in one publish.
void mapper_install_areas(Mapper& mapper, std::span<const map::AreaWithDetails> areas);

} // namespace tarvex_maps::mapper
