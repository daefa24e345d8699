#pragma once

#include "map/area.hpp"
#include "map/label.hpp"
#include "map/map_json.hpp"
#include "map/room.hpp"
#include "map/shape.hpp"

#include <optional>
#include <string>
#include <vector>

namespace tarvex_cloud::map {

/// The area document: one area with all its content, the unit in which a whole area is stored
/// (one local area file) and fetched (one cloud answer). The area's own members stand directly
/// in the document's object, beside the document's; readers check no relation between parts.
struct AreaWithDetails {
    Area area{};
    /// The cloud service's, carried through unchanged.
    std::optional<std::string> content_hash{};
    std::vector<Property> properties{};
    std::vector<RoomWithDetails> rooms{};
    std::vector<Label> labels{};
    std::vector<Shape> shapes{};
    std::vector<LinkedAreaInfo> linked_areas{};

    friend bool operator==(const AreaWithDetails&, const AreaWithDetails&) = default;
};

/// A document is an object only. Its own members are read first as they come; the area is
/// read last from the members that name its fields, so a document's errors come in this
/// order: a fault while walking it, a missing list (`properties`, `rooms`, `labels`,
/// `shapes`), then the area's own. `linked_areas` is written only when not empty and
/// `content_hash` only when set.
template <> struct MapCodec<AreaWithDetails> {
    static Result<void> read(json::Reader& reader, AreaWithDetails& out);
    static Result<void> read(const json::Value& value, AreaWithDetails& out);
    static void write(json::Writer& writer, const AreaWithDetails& document);
};

} // namespace tarvex_cloud::map
