#include "automations/creator.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace tarvex_records::automations {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr std::string_view kRecordExpectation = "internally tagged enum Creator";
constexpr std::array<std::string_view, 3> kKindNames = {"user", "module", "package"};

// A failure's message before the caller places it (in text) or not (in a tree).
using Outcome = std::expected<Creator, std::string>;

// The string members `names` of an object, each required once; other members are skipped.
template <std::size_t N>
std::expected<std::array<std::string, N>, std::string>
read_text_members(std::span<const json::Member> members,
                  const std::array<std::string_view, N>& names) {
    std::array<std::string, N> texts;
    std::array<bool, N> seen{};
    for (const json::Member& member : members) {
        for (std::size_t i = 0; i < N; ++i) {
            if (member.name != names[i]) continue;
            if (seen[i]) return std::unexpected(json::duplicate_field_message(names[i]));
            seen[i] = true;
            const std::string* text = member.value.as_string();
            if (text == nullptr) {
                return std::unexpected(
                    json::invalid_type_message(json::found_in(member.value), "a string"));
            }
            texts[i] = *text;
        }
    }
    for (std::size_t i = 0; i < N; ++i) {
        if (!seen[i]) return std::unexpected(json::missing_field_message(names[i]));
    }
    return texts;
}

Outcome creator_from_members(std::span<const json::Member> members) {
    const json::Value* kind = nullptr;
    for (const json::Member& member : members) {
        if (member.name != "kind") continue;
        if (kind != nullptr) return std::unexpected(json::duplicate_field_message("kind"));
        kind = &member.value;
    }
    if (kind == nullptr) return std::unexpected(json::missing_field_message("kind"));
    const std::string* kind_name = kind->as_string();
    if (kind_name == nullptr) {
        return std::unexpected(
            json::invalid_type_message(json::found_in(*kind), "variant identifier"));
    }
    auto creator = creator_kind_from_json(*kind_name);
    if (!creator) return std::unexpected(creator.error().message());
    if (std::holds_alternative<Creator::Module>(creator->value)) {
        auto texts = read_text_members(members, std::array<std::string_view, 1>{"referrer"});
        if (!texts) return std::unexpected(std::move(texts.error()));
        return Creator{Creator::Module{std::move((*texts)[0])}};
    }
    if (std::holds_alternative<Creator::Package>(creator->value)) {
        auto texts =
            read_text_members(members, std::array<std::string_view, 3>{"owner", "name", "version"});
        if (!texts) return std::unexpected(std::move(texts.error()));
        auto& [owner, name, version] = *texts;
        return Creator{Creator::Package{std::move(owner), std::move(name), std::move(version)}};
    }
    return std::move(*creator);
}

Result<std::vector<json::Member>> read_members(json::Reader& reader) {
    auto kind = reader.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != json::ValueKind::Object) {
        return std::unexpected(reader.invalid_type(kRecordExpectation));
    }
    if (auto begin = reader.begin_object(); !begin) return std::unexpected(begin.error());
    std::vector<json::Member> members;
    while (true) {
        auto key = reader.next_key();
        if (!key) return std::unexpected(std::move(key.error()));
        if (!*key) return members;
        json::Member& member = members.emplace_back();
        member.name = **key;
        if (auto value = json::read_value(reader, member.value); !value) {
            return std::unexpected(std::move(value.error()));
        }
    }
}

} // namespace

Result<Creator> creator_kind_from_json(std::string_view kind) {
    if (kind == kKindNames[0]) return Creator{Creator::User{}};
    if (kind == kKindNames[1]) return Creator{Creator::Module{}};
    if (kind == kKindNames[2]) return Creator{Creator::Package{}};
    return std::unexpected(Error(json::unknown_variant_message(kind, kKindNames)));
}

Result<Creator> creator_deserialize(json::Reader& reader) {
    auto members = read_members(reader);
    if (!members) return std::unexpected(std::move(members.error()));
    Outcome creator = creator_from_members(*members);
    if (!creator) return std::unexpected(reader.error(creator.error()));
    return std::move(*creator);
}

} // namespace tarvex_records::automations

namespace tarvex_platform::json {

using tarvex_records::automations::Creator;

Result<void> Codec<Creator>::read(Reader& reader, Creator& out) {
    auto creator = tarvex_records::automations::creator_deserialize(reader);
    if (!creator) return std::unexpected(std::move(creator.error()));
    out = std::move(*creator);
    return {};
}

Result<void> Codec<Creator>::read(const Value& value, Creator& out) {
    const Object* object = value.as_object();
    if (object == nullptr) {
        return std::unexpected(Error(invalid_type_message(
            found_in(value), tarvex_records::automations::kRecordExpectation)));
    }
    const std::vector<Member> members(object->begin(), object->end());
    auto creator = tarvex_records::automations::creator_from_members(members);
    if (!creator) return std::unexpected(Error(std::move(creator.error())));
    out = std::move(*creator);
    return {};
}

void Codec<Creator>::write(Writer& writer, const Creator& value) {
    writer.begin_object();
    writer.write_key("kind");
    std::visit(
        [&](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, Creator::User>) {
                writer.write_string("user");
            } else if constexpr (std::is_same_v<Kind, Creator::Module>) {
                writer.write_string("module");
                writer.write_key("referrer");
                writer.write_string(kind.referrer);
            } else {
                writer.write_string("package");
                writer.write_key("owner");
                writer.write_string(kind.owner);
                writer.write_key("name");
                writer.write_string(kind.name);
                writer.write_key("version");
                writer.write_string(kind.version);
            }
        },
        value.value);
    writer.end_object();
}

} // namespace tarvex_platform::json
