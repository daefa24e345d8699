#include "map_keys/room_key.hpp"

#include <cstddef>

namespace tarvex_records::map_keys {
namespace {

constexpr std::size_t kHalfBytes = 8;

std::uint64_t big_endian_half(const settings::AreaId& area, std::size_t first) {
    std::uint64_t value = 0;
    for (std::size_t i = first; i < first + kHalfBytes; ++i)
        value = (value << 8) | area.bytes[i];
    return value;
}

void put_big_endian_half(settings::AreaId& area, std::size_t first, std::uint64_t value) {
    for (std::size_t i = first + kHalfBytes; i > first; --i) {
        area.bytes[i - 1] = static_cast<std::uint8_t>(value & 0xFFU);
        value >>= 8;
    }
}

} // namespace

settings::AreaId area_id_from_halves(std::uint64_t hi, std::uint64_t lo) {
    settings::AreaId area;
    put_big_endian_half(area, 0, hi);
    put_big_endian_half(area, kHalfBytes, lo);
    return area;
}

json::Value area_id_to_script_form(const settings::AreaId& area) {
    return json::Value(json::Array{big_endian_half(area, 0), big_endian_half(area, kHalfBytes)});
}

json::Value room_key_to_script_form(const RoomKey& room) {
    return json::Value(json::Array{area_id_to_script_form(room.area_id), room.room_number});
}

json::Value room_keys_to_script_form(std::span<const RoomKey> rooms) {
    json::Array keys;
    keys.reserve(rooms.size());
    for (const RoomKey& room : rooms)
        keys.push_back(room_key_to_script_form(room));
    return json::Value(std::move(keys));
}

json::Value area_ids_to_script_form(std::span<const settings::AreaId> areas) {
    json::Array ids;
    ids.reserve(areas.size());
    for (const settings::AreaId& area : areas)
        ids.push_back(area_id_to_script_form(area));
    return json::Value(std::move(ids));
}

} // namespace tarvex_records::map_keys
