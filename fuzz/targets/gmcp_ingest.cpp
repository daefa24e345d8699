// GMCP ingest: inbound messages (module name and JSON data) stored in the session store. One
// message a line, "Name data" or "Name" alone; a line "#" ends a run-loop turn (the store
// commits) and "!" is GMCP coming on again. After each message the store holds what it said:
// the data read as JSON (or its text when not JSON) at the name's path, merged into the stored
// object for merge keys.
#include "session/runtime/gmcp/gmcp_ingest.hpp"

#include "json/codec.hpp"
#include "session/runtime/origin.hpp"
#include "support/check.hpp"
#include "support/input_reader.hpp"
#include "text/ascii.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace {

namespace gmcp = tarvex_core::session::runtime::gmcp;
namespace runtime = tarvex_core::session::runtime;
namespace store = tarvex_core::session::runtime::store;
namespace json = tarvex_platform::json;
using tarvex_fuzz::fail;

// Names with list upkeep or notices of their own, whose stored value is not simply the data.
constexpr std::array<std::string_view, 6> kSpecialNames = {
    "core.goodbye",   "room.addplayer",    "room.removeplayer",
    "char.items.add", "char.items.remove", "char.items.update"};

std::optional<store::StorePath> path_of(std::string_view name) {
    store::StorePath path;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        const std::string_view segment = name.substr(start, dot - start);
        if (segment.empty() || path.size() == gmcp::kMaxNameSegments) return std::nullopt;
        path.emplace_back(segment);
        if (dot == std::string_view::npos) return path;
        start = dot + 1;
    }
}

json::Value value_of(std::optional<std::string_view> data) {
    if (!data) return json::Value();
    auto parsed = json::parse(*data, {.duplicate_keys = json::DuplicateKeys::KeepLast});
    return parsed ? std::move(*parsed) : json::Value(*data);
}

const json::Value* find_ignoring_case(const json::Object& object, std::string_view name) {
    for (const json::Member& member : object) {
        if (tarvex_platform::text::equals_ignoring_ascii_case(member.name, name)) {
            return &member.value;
        }
    }
    return nullptr;
}

// `value` as the store holds it: object keys are equal ignoring ASCII case, so of two such
// keys the later value wins, in the earlier key's place and spelling.
json::Value store_form(const json::Value& value) {
    if (const json::Array* elements = value.as_array()) {
        json::Array stored;
        for (const json::Value& element : *elements)
            stored.push_back(store_form(element));
        return json::Value(std::move(stored));
    }
    const json::Object* members = value.as_object();
    if (members == nullptr) return value;
    json::Object stored;
    for (const json::Member& member : *members) {
        std::string name = member.name;
        for (const json::Member& earlier : stored) {
            if (tarvex_platform::text::equals_ignoring_ascii_case(earlier.name, member.name)) {
                name = earlier.name;
                break;
            }
        }
        stored.insert_or_assign(std::move(name), store_form(member.value));
    }
    return json::Value(std::move(stored));
}

// Every member of `part` is in `whole` with the same value, objects compared member-wise.
bool holds_members(const json::Object& whole, const json::Object& part) {
    for (const json::Member& member : part) {
        const json::Value* found = find_ignoring_case(whole, member.name);
        if (found == nullptr) return false;
        const json::Object* inner = member.value.as_object();
        if (inner != nullptr && found->as_object() != nullptr) {
            if (!holds_members(*found->as_object(), *inner)) return false;
        } else if (!gmcp::json_equal(*found, member.value)) {
            return false;
        }
    }
    return true;
}

void require_stored(const gmcp::GmcpState& state, const store::SessionStore& session_store,
                    std::string_view name, const json::Value& data) {
    const std::optional<store::StorePath> path = path_of(name);
    const std::string key = tarvex_platform::text::to_ascii_lowercase(name);
    if (!path || std::ranges::find(kSpecialNames, key) != kSpecialNames.end()) return;
    const runtime::Origin origin{runtime::Origin::Protocol{runtime::ProtocolKind::Gmcp}};
    const std::optional<json::Value> stored = store::store_get_value(session_store, origin, *path);
    const json::Value sent = store_form(data);
    if (!stored) fail(std::source_location::current(), "nothing stored for GMCP {}", name);
    const bool merges = state.merge_keys.contains(key) && sent.as_object() != nullptr &&
                        stored->as_object() != nullptr;
    if (merges ? holds_members(*stored->as_object(), *sent.as_object())
               : gmcp::json_equal(*stored, sent)) {
        return;
    }
    auto shown = json::to_text(*stored, {.layout = json::Layout::Compact,
                                         .non_finite_floats = json::NonFiniteFloats::WriteNull});
    fail(std::source_location::current(), "GMCP {} stored as {}, which is not what it sent", name,
         shown ? *shown : std::string("(unwritable)"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader input(data, size);
    gmcp::GmcpState state = gmcp::gmcp_runtime_state_new(gmcp::SharedGmcpEnabled{});
    store::SessionStore session_store;
    runtime::catalogue::RuntimeCatalogue catalogue;
    while (!input.empty()) {
        const std::string_view line = input.text_until('\n');
        if (line == "#") {
            (void)store::store_commit(session_store);
            continue;
        }
        if (line == "!") {
            gmcp::gmcp_state_enable(state, session_store);
            continue;
        }
        const std::size_t space = line.find(' ');
        const std::string_view name = line.substr(0, space);
        const std::optional<std::string_view> message_data =
            space == std::string_view::npos ? std::nullopt : std::optional(line.substr(space + 1));
        const std::vector<std::string> notices =
            gmcp::gmcp_ingest_message(state, session_store, catalogue, name, message_data);
        for (const std::string& notice : notices) {
            tarvex_fuzz::require(!notice.starts_with("GMCP: the server's data exceeded"),
                                 "a small input stays within the store's budget");
        }
        require_stored(state, session_store, name, value_of(message_data));
    }
    return 0;
}
