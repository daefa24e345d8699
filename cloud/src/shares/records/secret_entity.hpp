#pragma once

#include "json/enum_text.hpp"
#include "json/value.hpp"
#include "map/map_json.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The parts of a cloud area its owner marked secret: they stay hidden from those the area is
// shared with unless their share includes secrets.

namespace tarvex_cloud::shares::records {

/// Which kind of map element a secret entity is.
enum class SecretEntityKind { Room, Exit, Label, Shape, RoomProperty, AreaProperty };

constexpr auto json_variants(tarvex_platform::json::Tag<SecretEntityKind>) {
    namespace json = tarvex_platform::json;
    return json::variants<SecretEntityKind>({{SecretEntityKind::Room, "room"},
                                             {SecretEntityKind::Exit, "exit"},
                                             {SecretEntityKind::Label, "label"},
                                             {SecretEntityKind::Shape, "shape"},
                                             {SecretEntityKind::RoomProperty, "room_property"},
                                             {SecretEntityKind::AreaProperty, "area_property"}});
}

/// One secret part of an area. Read from an object or an array of one to four fields; the
/// reader does not check that the members present fit the kind.
struct SecretEntity {
    SecretEntityKind kind = SecretEntityKind::Room;
    /// Exits, labels and shapes.
    std::optional<tarvex_platform::uuid::Uuid> id{};
    /// Rooms and room properties.
    std::optional<std::int32_t> room_number{};
    /// Room and area properties.
    std::optional<std::string> name{};

    bool operator==(const SecretEntity&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<SecretEntity>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("SecretEntity", map_field("kind", &SecretEntity::kind),
                        map_field("id", &SecretEntity::id).or_default(),
                        map_field("room_number", &SecretEntity::room_number).or_default(),
                        map_field("name", &SecretEntity::name).or_default());
}

/// One room property to mark.
struct RoomPropertyMark {
    std::int32_t room_number = 0;
    std::string name;
};

/// The elements a marks call sets (`secret` true) or clears.
struct SecretMarksRequest {
    bool secret = true;
    std::vector<std::int32_t> rooms{};
    std::vector<tarvex_platform::uuid::Uuid> exits{};
    std::vector<tarvex_platform::uuid::Uuid> labels{};
    std::vector<tarvex_platform::uuid::Uuid> shapes{};
    std::vector<RoomPropertyMark> room_properties{};
    std::vector<std::string> area_properties{};
};

/// How many elements of each kind a marks call changed, as the service counts them.
struct SecretMarksResult {
    std::uint64_t rooms = 0;
    std::uint64_t exits = 0;
    std::uint64_t labels = 0;
    std::uint64_t shapes = 0;
    std::uint64_t room_properties = 0;
    std::uint64_t area_properties = 0;

    bool operator==(const SecretMarksResult&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<SecretMarksResult>) {
    namespace json = tarvex_platform::json;
    using map::map_field;
    return json::record("SecretMarksResult", map_field("rooms", &SecretMarksResult::rooms),
                        map_field("exits", &SecretMarksResult::exits),
                        map_field("labels", &SecretMarksResult::labels),
                        map_field("shapes", &SecretMarksResult::shapes),
                        map_field("room_properties", &SecretMarksResult::room_properties),
                        map_field("area_properties", &SecretMarksResult::area_properties));
}

/// The marks body: all seven members, in order, each list written even when empty.
[[nodiscard]] tarvex_platform::json::Value secret_marks_body(const SecretMarksRequest& request);

/// Reads a kind: its wire name, or an object of that one name holding null.
[[nodiscard]] tarvex_platform::Result<SecretEntityKind>
secret_entity_kind_from_json_value(const tarvex_platform::json::Value& value);

} // namespace tarvex_cloud::shares::records
