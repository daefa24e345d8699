#include "map/area_with_details.hpp"

#include "json/messages.hpp"

#include <array>
#include <bitset>
#include <span>
#include <tuple>

namespace tarvex_cloud::map {
namespace {

using tarvex_platform::Error;

constexpr std::string_view kRecordName = "AreaWithDetails";

enum class OwnMember { ContentHash, Properties, Rooms, Labels, Shapes, LinkedAreas };

constexpr std::array<std::string_view, 6> kOwnNames = {
    "content_hash", "properties", "rooms", "labels", "shapes", "linked_areas"};

// The lists a document must hold, in the order their absence is reported.
constexpr std::array kRequiredLists = {OwnMember::Properties, OwnMember::Rooms, OwnMember::Labels,
                                       OwnMember::Shapes};

using Seen = std::bitset<kOwnNames.size()>;

std::optional<OwnMember> own_member(std::string_view name) {
    for (std::size_t i = 0; i < kOwnNames.size(); ++i) {
        if (kOwnNames[i] == name) return static_cast<OwnMember>(i);
    }
    return std::nullopt;
}

bool is_area_member(std::string_view name) {
    return std::apply([&](const auto&... fields) { return ((fields.name == name) || ...); },
                      json::kFieldTable<Area>.fields);
}

// Reads one of the document's own members from `source`, a reader or a parsed value.
template <typename Source>
Result<void> read_own(Source& source, OwnMember member, AreaWithDetails& out) {
    switch (member) {
    case OwnMember::ContentHash:
        return MapCodec<std::optional<std::string>>::read(source, out.content_hash);
    case OwnMember::Properties:
        return MapCodec<std::vector<Property>>::read(source, out.properties);
    case OwnMember::Rooms:
        return MapCodec<std::vector<RoomWithDetails>>::read(source, out.rooms);
    case OwnMember::Labels:
        return MapCodec<std::vector<Label>>::read(source, out.labels);
    case OwnMember::Shapes:
        return MapCodec<std::vector<Shape>>::read(source, out.shapes);
    case OwnMember::LinkedAreas:
        return MapCodec<std::vector<LinkedAreaInfo>>::read(source, out.linked_areas);
    }
    return {};
}

// After the walk: the first required list not given, or the area's own error.
std::optional<std::string> settle(const Seen& seen, std::span<const json::Member> area_members,
                                  AreaWithDetails& out) {
    for (const OwnMember list : kRequiredLists) {
        if (!seen[static_cast<std::size_t>(list)]) {
            return json::missing_field_message(kOwnNames[static_cast<std::size_t>(list)]);
        }
    }
    if (auto area = MapCodec<Area>::read_members(area_members, out.area); !area) {
        return area.error().message();
    }
    return std::nullopt;
}

} // namespace

Result<void> MapCodec<AreaWithDetails>::read(json::Reader& reader, AreaWithDetails& out) {
    auto kind = reader.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != json::ValueKind::Object) {
        return std::unexpected(reader.invalid_type(json::record_expectation(kRecordName)));
    }
    if (auto begin = reader.begin_object(); !begin) return begin;
    Seen seen;
    std::vector<json::Member> area_members;
    while (true) {
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) break;
        if (const std::optional<OwnMember> member = own_member(**key)) {
            const auto index = static_cast<std::size_t>(*member);
            if (seen[index]) {
                return std::unexpected(reader.error(json::duplicate_field_message(**key)));
            }
            seen.set(index);
            if (auto read = read_own(reader, *member, out); !read) return read;
        } else if (is_area_member(**key)) {
            json::Member& member = area_members.emplace_back();
            member.name = **key;
            if (auto read = json::read_value(reader, member.value); !read) return read;
        } else if (auto skipped = reader.skip_value(); !skipped) {
            return skipped;
        }
    }
    if (auto failure = settle(seen, area_members, out)) {
        return std::unexpected(reader.error(*failure));
    }
    return {};
}

Result<void> MapCodec<AreaWithDetails>::read(const json::Value& value, AreaWithDetails& out) {
    const json::Object* members = value.as_object();
    if (members == nullptr) {
        return std::unexpected(Error(json::invalid_type_message(
            json::found_in(value), json::record_expectation(kRecordName))));
    }
    Seen seen;
    std::vector<json::Member> area_members;
    for (const json::Member& member : *members) {
        if (const std::optional<OwnMember> own = own_member(member.name)) {
            seen.set(static_cast<std::size_t>(*own));
            if (auto read = read_own(member.value, *own, out); !read) return read;
        } else if (is_area_member(member.name)) {
            area_members.push_back(member);
        }
    }
    if (auto failure = settle(seen, area_members, out)) return std::unexpected(Error(*failure));
    return {};
}

void MapCodec<AreaWithDetails>::write(json::Writer& writer, const AreaWithDetails& document) {
    writer.begin_object();
    MapCodec<Area>::write_members(writer, document.area);
    if (document.content_hash) {
        writer.write_key("content_hash");
        writer.write_string(*document.content_hash);
    }
    writer.write_key("properties");
    MapCodec<std::vector<Property>>::write(writer, document.properties);
    writer.write_key("rooms");
    MapCodec<std::vector<RoomWithDetails>>::write(writer, document.rooms);
    writer.write_key("labels");
    MapCodec<std::vector<Label>>::write(writer, document.labels);
    writer.write_key("shapes");
    MapCodec<std::vector<Shape>>::write(writer, document.shapes);
    if (!document.linked_areas.empty()) {
        writer.write_key("linked_areas");
        MapCodec<std::vector<LinkedAreaInfo>>::write(writer, document.linked_areas);
    }
    writer.end_object();
}

} // namespace tarvex_cloud::map
