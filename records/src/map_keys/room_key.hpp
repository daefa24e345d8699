#pragma once

#include "json/value.hpp"
#include "settings/settings.hpp"

#include <cstdint>
#include <span>

namespace tarvex_records::map_keys {

namespace json = tarvex_platform::json;

/// One room of the map: its area and its number in that area.
struct RoomKey {
    settings::AreaId area_id{};
    std::int32_t room_number = 0;

    auto operator<=>(const RoomKey&) const = default;
};

/// [hi, lo]: the UUID's first and last eight bytes, each read as a big-endian unsigned number.
/// Scripts get each half as a Number below 2^53 and a BigInt from there up.
[[nodiscard]] json::Value area_id_to_script_form(const settings::AreaId& area);

/// The area id whose script form is [hi, lo].
[[nodiscard]] settings::AreaId area_id_from_halves(std::uint64_t hi, std::uint64_t lo);

/// [[hi, lo], roomNumber].
[[nodiscard]] json::Value room_key_to_script_form(const RoomKey& room);

/// The keys in list order.
[[nodiscard]] json::Value room_keys_to_script_form(std::span<const RoomKey> rooms);

/// The area ids in list order.
[[nodiscard]] json::Value area_ids_to_script_form(std::span<const settings::AreaId> areas);

} // namespace tarvex_records::map_keys
