/*
 * Maps a GMCP message to a write in the session store and derives the list changes that some
 * message names bring. `gmcp_ingest_message` splits the name into a path, gets the value through a
 * cache, works out derived list and merge against the store as it stands, and then writes the
 * message before the derived list. The cache, the limits on warnings and the shown-notice flag
 * live in `GmcpState` and so span messages. Paths keep the letter case of the name, while cache,
 * merge keys and special names go by its lowercase form. A refused write is not returned as an
 * error; it ends as a log line and a notice.
 */
#include "session/runtime/gmcp/gmcp_ingest.hpp"

#include "json/codec.hpp"
#include "logging/log.hpp"
#include "record_files/quoted_text.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvex_core::session::runtime::gmcp {

namespace {

namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
using store::StorePath;

constexpr logging::Target kLog{"tarvex_core::session::runtime::gmcp"};

// Reads and writes here share this origin, so a merge or list update reads under the same origin
// it writes back under.
const Origin kGmcpOrigin{Origin::Protocol{ProtocolKind::Gmcp}};

// Cuts the name at its dots: "Char.Items.List" gives three segments. An empty segment voids the
// whole name, so "", ".a", "a..b" and "a." give nothing, and so does a name of more than
// `kMaxNameSegments` segments.
std::optional<StorePath> split_name(std::string_view name) {
    StorePath path;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        // For the last segment `dot` is npos, and `substr` cuts the huge length down to the end of
        // the name.
        const std::string_view segment = name.substr(start, dot - start);
        if (segment.empty() || path.size() == kMaxNameSegments) return std::nullopt;
        path.emplace_back(segment);
        if (dot == std::string_view::npos) return path;
        start = dot + 1;
    }
}

std::string compact_text(const json::Value& value) {
    auto text = json::to_text(value, {.layout = json::Layout::Compact,
                                      .non_finite_floats = json::NonFiniteFloats::WriteNull});
    // A value that cannot be written falls back to "null", so callers always get a text.
    return text ? std::move(*text) : std::string("null");
}

std::optional<json::Value> stored_value(const store::SessionStore& store,
                                        std::span<const std::string> path) {
    return store::store_get_value(store, kGmcpOrigin, path);
}

// The message's value: the cached one when its raw text repeats, else parsed and cached while
// there is room (then `scratch` holds it). A data part that is not JSON stays its own text.
const json::Value& message_value(GmcpState& state, const std::string& key, std::string_view data,
                                 json::Value& scratch) {
    auto cached = state.payload_cache.find(key);
    // A hit needs the same raw bytes, not merely an equal value; it skips both the parsing and the
    // warning.
    if (cached != state.payload_cache.end() && cached->second.raw.view() == data) {
        return cached->second.value;
    }
    // Of repeated member names the last one counts: `{"a":1,"a":2}` reads as `{"a":2}`.
    if (auto parsed = json::parse(data, {.duplicate_keys = json::DuplicateKeys::KeepLast})) {
        scratch = std::move(*parsed);
    } else {
        scratch = json::Value(data);
        // `insert` reports true only for a key not seen before, so each message name is warned
        // about once.
        if (state.invalid_json_warned.insert(key).second) {
            logging::warn(kLog,
                          "GMCP {} carried a data part that is not valid JSON ({}); stored as a "
                          "raw string",
                          tarvex_records::record_files::quoted_text(key),
                          parsed.error().short_text());
        }
    }
    if (cached == state.payload_cache.end()) {
        // A full cache turns away only new names; a name that already has an entry still gets it
        // replaced below.
        if (state.payload_cache.size() == kMaxCachedPayloads) return scratch;
        cached = state.payload_cache.try_emplace(key).first;
    }
    // This empties `scratch`, so the answer has to refer to the cached value. That reference holds
    // only until the entry is replaced by a later message of the same name.
    cached->second = {.value = std::move(scratch), .raw = SharedText(data)};
    return cached->second.value;
}

std::string goodbye_notice(const json::Value& value) {
    std::string text;
    if (const std::string* said = value.as_string()) {
        text = *said;
    } else if (!value.is_null()) {
        text = compact_text(value);
    }
    // A null and an empty string both give the bare sentence; other values that are not strings
    // follow as compact JSON.
    if (text.empty()) return "GMCP: the server says goodbye.";
    return "GMCP: the server says goodbye: " + text;
}

// Reads a player given as a bare string or as an object: "Bob" and `{"name":"Bob"}` both give Bob.
// The view points into `value`, and a name that is not a string gives nothing.
std::optional<std::string_view> player_name(const json::Value& value) {
    if (const std::string* name = value.as_string()) return *name;
    const json::Object* object = value.as_object();
    if (object == nullptr) return std::nullopt;
    const json::Value* name = object->find("name");
    if (name == nullptr || name->as_string() == nullptr) return std::nullopt;
    return *name->as_string();
}

// A second write that a message brings besides the one at its own path.
struct DerivedWrite {
    StorePath path;
    json::Value value;
};

// For items, `Add` appends without looking for a duplicate, and `Update` replaces the first match
// or appends when there is none.
enum class ListChange { Add, Remove, Update };

std::optional<DerivedWrite> update_players(const store::SessionStore& store,
                                           const json::Value& message, ListChange change) {
    const StorePath path{"Room", "Players"};
    const std::optional<std::string_view> name = player_name(message);
    if (!name) return std::nullopt;
    std::optional<json::Value> stored = stored_value(store, path);
    json::Array players;
    // If no array is stored, an added player starts a new list, while a removal has nothing to
    // work on.
    if (stored && stored->as_array() != nullptr) {
        players = std::move(*stored->as_array());
    } else if (change == ListChange::Remove) {
        return std::nullopt;
    }
    // An entry without a readable name compares as empty and never equals the wanted name, so it
    // is kept.
    const auto same_player = [&](const json::Value& entry) { return player_name(entry) == name; };
    if (change == ListChange::Remove) {
        std::erase_if(players, same_player);
    } else if (std::ranges::none_of(players, same_player)) {
        // A player already listed keeps the old entry, even if the new message carries other
        // details.
        players.push_back(message);
    }
    return DerivedWrite{path, json::Value(std::move(players))};
}

std::optional<DerivedWrite> update_items(const store::SessionStore& store,
                                         const json::Value& message, ListChange change) {
    const StorePath path{"Char", "Items", "List"};
    const json::Object* request = message.as_object();
    if (request == nullptr) return std::nullopt;
    const json::Value* location = request->find("location");
    const json::Value* item = request->find("item");
    if (location == nullptr || item == nullptr) return std::nullopt;

    // A local value that the pointers below reach into. The edits become visible only when the
    // answered write is carried out.
    std::optional<json::Value> stored = stored_value(store, path);
    json::Object* list = stored ? stored->as_object() : nullptr;
    if (list == nullptr) return std::nullopt;
    const json::Value* stored_location = list->find("location");
    json::Value* items_value = list->find("items");
    // Only the list of the same location is changed: with the items of "inv" stored, a message for
    // "room" leaves them alone.
    if (stored_location == nullptr || !json_equal(*stored_location, *location) ||
        items_value == nullptr || items_value->as_array() == nullptr) {
        return std::nullopt;
    }
    json::Array& items = *items_value->as_array();
    // Adding needs no id; removing and updating do, because they must find the entry.
    if (change == ListChange::Add) {
        items.push_back(*item);
        return DerivedWrite{path, std::move(*stored)};
    }
    const std::optional<std::string> id = gmcp_item_id_text(*item);
    if (!id) return std::nullopt;
    // Ids are compared as text, so the number 12 and the string "12" name the same item, and
    // entries without an id never match.
    const auto same_item = [&](const json::Value& entry) { return gmcp_item_id_text(entry) == id; };
    if (change == ListChange::Remove) {
        std::erase_if(items, same_item);
    } else if (auto found = std::ranges::find_if(items, same_item); found != items.end()) {
        *found = *item;
    } else {
        items.push_back(*item);
    }
    return DerivedWrite{path, std::move(*stored)};
}

// The notice or derived list write that a message of a special name brings.
std::optional<DerivedWrite> special_handling(const store::SessionStore& store,
                                             const std::string& key, const json::Value& value,
                                             std::vector<std::string>& notices) {
    // `key` arrives in lowercase, so the names compared here must be written in lowercase to
    // match.
    if (key == "core.goodbye") {
        notices.push_back(goodbye_notice(value));
        return std::nullopt;
    }
    if (key == "room.addplayer") return update_players(store, value, ListChange::Add);
    if (key == "room.removeplayer") return update_players(store, value, ListChange::Remove);
    if (key == "char.items.add") return update_items(store, value, ListChange::Add);
    if (key == "char.items.remove") return update_items(store, value, ListChange::Remove);
    if (key == "char.items.update") return update_items(store, value, ListChange::Update);
    return std::nullopt;
}

// The stored object with `value` merged in, for a merge key whose value and stored value are
// both objects; nothing when `value` is to be written as it is.
std::optional<json::Value> merged_value(const GmcpState& state, const store::SessionStore& store,
                                        const std::string& key, const StorePath& path,
                                        const json::Value& value) {
    const json::Object* incoming = value.as_object();
    // Only an object can be merged, and only under a registered key; the store is not read
    // otherwise.
    if (incoming == nullptr || !state.merge_keys.contains(key)) return std::nullopt;
    std::optional<json::Value> stored = stored_value(store, path);
    json::Object* base = stored ? stored->as_object() : nullptr;
    if (base == nullptr) return std::nullopt;
    // Merges into the local value that `base` points into, so the store stays unchanged until the
    // caller writes the answer.
    json_object_deep_merge(*base, *incoming);
    return stored;
}

bool objects_equal(const json::Object& a, const json::Object& b) {
    // Member order does not matter: `{"a":1,"b":2}` equals `{"b":2,"a":1}`. With equal sizes and
    // unique names, looking up the members of `a` in `b` is enough.
    if (a.size() != b.size()) return false;
    return std::ranges::all_of(a, [&](const json::Member& member) {
        const json::Value* other = b.find(member.name);
        return other != nullptr && json_equal(member.value, *other);
    });
}

} // namespace

std::vector<std::string> gmcp_ingest_message(GmcpState& state, store::SessionStore& store,
                                             catalogue::RuntimeCatalogue& catalogue,
                                             std::string_view name,
                                             std::optional<std::string_view> data) {
    // Runs before the name is split, so the catalogue also sees names that have no store path.
    // Missing data is reported to it as "null".
    catalogue::catalogue_observe_name(catalogue, state.producer.view(),
                                      catalogue::CatalogueKind::State, name, state.producer,
                                      data.value_or("null"));
    std::vector<std::string> notices;
    std::optional<StorePath> path = split_name(name);
    if (!path) {
        // The same limiter counts refused writes, so a flood of either kind also holds back the
        // other's log lines.
        if (auto admitted = state.warnings.admit(); admitted.log) {
            logging::warn(kLog, "GMCP message name {} does not map to a store path; dropped{}",
                          tarvex_records::record_files::quoted_text(name),
                          suppressed_suffix(admitted, "warnings"));
        }
        return notices;
    }
    const std::string key = tarvex_platform::text::to_ascii_lowercase(name);
    // Declared here because `value` may refer to it until the last write. Without a data part it
    // is the value, as default-constructed.
    json::Value scratch;
    const json::Value& value = data ? message_value(state, key, *data, scratch) : scratch;

    // Takes the message's own value, not the merged one. Both this and the merge read the store
    // before either write, and the merge must also come before `path` is moved away.
    std::optional<DerivedWrite> derived = special_handling(store, key, value, notices);
    const std::optional<json::Value> merged = merged_value(state, store, key, *path, value);
    gmcp_store_write(state, store, std::move(*path), merged ? *merged : value, notices);
    // A "Room.AddPlayer" message is thus stored at its own path first, and the changed list then
    // goes to Room, Players. This write is tried even when the first was refused.
    if (derived) gmcp_store_write(state, store, std::move(derived->path), derived->value, notices);
    return notices;
}

void gmcp_store_write(GmcpState& state, store::SessionStore& store, StorePath path,
                      const json::Value& value, std::vector<std::string>& notices) {
    auto written = store::store_write(store, kGmcpOrigin, std::move(path), value, IsolateId{}, 0);
    if (written) return;
    const std::string reason = written.error().text();
    if (auto admitted = state.warnings.admit(); admitted.log) {
        logging::warn(kLog, "GMCP write refused: {}{}", reason,
                      suppressed_suffix(admitted, "warnings"));
    }
    // The notice has its own limit, apart from the log: the first refused write shows it, and
    // later ones add none while the flag stays set.
    if (state.budget_notice_shown) return;
    state.budget_notice_shown = true;
    notices.push_back(fmt::format("GMCP: the server's data exceeded the session store budget and "
                                  "is no longer being retained ({}). Existing state is intact.",
                                  reason));
}

std::optional<std::string> gmcp_item_id_text(const json::Value& value) {
    // Takes an item object or a bare id: `{"id":12}`, 12 and "12" all give "12".
    if (const json::Object* object = value.as_object()) {
        const json::Value* id = object->find("id");
        // Admits only a number or a string as the id, so the call below goes exactly one level
        // down.
        if (id == nullptr || !(id->number_kind() || id->as_string() != nullptr)) {
            return std::nullopt;
        }
        return gmcp_item_id_text(*id);
    }
    if (const std::string* text = value.as_string()) return *text;
    if (value.number_kind()) return compact_text(value);
    return std::nullopt;
}

bool json_equal(const json::Value& a, const json::Value& b) {
    const json::Object* a_object = a.as_object();
    const json::Object* b_object = b.as_object();
    // If just one side is an object the values differ; the array test below works the same way.
    // Arrays are compared in order, and the remaining kinds by `==`.
    if (a_object != nullptr || b_object != nullptr) {
        return a_object != nullptr && b_object != nullptr && objects_equal(*a_object, *b_object);
    }
    const json::Array* a_array = a.as_array();
    const json::Array* b_array = b.as_array();
    if (a_array != nullptr || b_array != nullptr) {
        return a_array != nullptr && b_array != nullptr &&
               std::ranges::equal(*a_array, *b_array, json_equal);
    }
    return a == b;
}

// Merging `{"hp":{"cur":7}}` into `{"hp":{"cur":5,"max":9},"lvl":1}` gives
// `{"hp":{"cur":7,"max":9},"lvl":1}`: members that are absent from `incoming` stay.
void json_object_deep_merge(json::Object& stored, const json::Object& incoming) {
    for (const json::Member& member : incoming) {
        json::Value* existing = stored.find(member.name);
        json::Object* existing_object = existing ? existing->as_object() : nullptr;
        const json::Object* incoming_object = member.value.as_object();
        if (existing_object != nullptr && incoming_object != nullptr) {
            json_object_deep_merge(*existing_object, *incoming_object);
        } else {
            // Unless both sides are objects, the incoming member replaces the stored one whole.
            // Arrays are not joined, and a null is stored as a null, not taken as a removal.
            stored.insert_or_assign(member.name, member.value);
        }
    }
}

} // namespace tarvex_core::session::runtime::gmcp
