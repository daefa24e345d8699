/*
 * Turns the creators, state roots and events that scripts name into small integer ids, interned
 * per isolate in InteropIdentities. A script resolves its creator to a seated root, then derives
 * producer roots and events from that id; consumer and procedure roots start from a producer spec
 * instead. Each resolve builds a text key and returns the existing id when that key is known, so
 * repeated calls add no entries. Reach is checked where a producer first enters, in the creator,
 * consumer and procedure operations, and ids derived from a root inherit its producer.
 */
#include "api_ops/interop_ops.hpp"

#include "api_ops/store_path.hpp"
#include "json/reader.hpp"
#include "module_loader/interop_modules.hpp"
#include "ops/op_binding.hpp"
#include "package_provider/package_provider.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>

#include <utility>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::HomeIsolateMap;
using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::lowercase_owner_name;
using tarvex_core::session::runtime::Origin;
using tarvex_core::session::runtime::origin_display;
using tarvex_core::session::runtime::origin_is_home_isolate;
using tarvex_core::session::runtime::origin_parse;
using tarvex_records::terminal_text::SharedText;
namespace catalogue = tarvex_core::session::runtime::catalogue;

namespace {

using tarvex_platform::text::to_ascii_lowercase;
using tarvex_script::module_loader::InteropKind;

// Keys are encoded as one text: a kind letter, then each part (`append_key_part`).
std::string creator_key(const tarvex_records::automations::Creator& creator) {
    // The version is part of the key, so two versions of one package are two creators. Owner
    // "acme", name "ui" and version "1.2" give "cp4:acme2:ui3:1.2".
    std::string key = "c";
    append_creator_key(key, creator, true);
    return key;
}

// Each segment is added with its length, so the split into segments counts: "p7:" with the path a,
// bc becomes "p7:1:a2:bc". An empty path leaves the key as it was.
std::string path_key(std::string key, std::span<const std::string> path) {
    for (const std::string& segment : path)
        append_key_part(key, segment);
    return key;
}

// The colon ends the number. Without it, id 1 followed by a part of length 2 would begin like id
// 12.
std::string id_key(char kind, std::uint32_t id) { return kind + std::to_string(id) + ':'; }

std::string full_table_message() {
    return fmt::format(
        "tarvex: this isolate's interop identity table is full ({} distinct handles/roots) "
        "\u2014 handle identities intern once per distinct (creator, name/path) and repeated "
        "construction reuses the entry, so reaching the cap means handle names or paths are "
        "being minted dynamically without bound; reuse a fixed set of handles",
        kMaxInteropIdentities);
}

// Roots and events count together against the cap. The cap of 16384 also keeps every index far
// below kEventIdBit, so a root id can never look like an event id.
bool table_full(const InteropIdentities& table) {
    return table.roots.size() + table.events.size() >= kMaxInteropIdentities;
}

// Finds or adds a root. All root kinds share root_index, and the leading letter of the key (c, p,
// s or v) keeps them apart. When the key is known, the passed entry is dropped and the stored one
// stays as first interned, its home flag included.
StoreResult<std::uint32_t> intern_root(OpState& state, std::string key, RootEntry entry) {
    auto table = write_slot<InteropIdentities>(state);
    if (auto found = table->root_index.find(key); found != table->root_index.end()) {
        return found->second;
    }
    // Checked only after the lookup misses, so identities already interned still resolve when the
    // table is full.
    if (table_full(*table)) return std::unexpected(full_table_message());
    // The id is the position the entry is about to take in roots, so it has to be read before the
    // push. Entries must never be removed or reordered, or ids held by scripts would name
    // something else.
    const auto id = static_cast<std::uint32_t>(table->roots.size());
    table->roots.push_back(std::make_shared<const RootEntry>(std::move(entry)));
    table->root_index.emplace(std::move(key), id);
    return id;
}

// A module's referrer keeps only what follows its last "/modules/", so the same module
// reached through different folders is one creator.
tarvex_records::automations::Creator normalised(tarvex_records::automations::Creator creator) {
    // For example "/home/a/modules/map/main.js" becomes "map/main.js". A referrer without that
    // folder is left whole.
    if (auto* module = std::get_if<tarvex_records::automations::Creator::Module>(&creator.value)) {
        constexpr std::string_view kModules = "/modules/";
        const std::size_t at = module->referrer.rfind(kModules);
        if (at != std::string::npos) module->referrer.erase(0, at + kModules.size());
    }
    return creator;
}

// A package creator produces under its own lower-cased owner and name, so spellings that differ
// only in ASCII case share one producer. Module creators, and whatever else is not a package,
// produce as the user.
Origin creator_producer(const tarvex_records::automations::Creator& creator) {
    if (const auto* package =
            std::get_if<tarvex_records::automations::Creator::Package>(&creator.value)) {
        return Origin{Origin::Package{SharedText(to_ascii_lowercase(package->owner)),
                                      SharedText(to_ascii_lowercase(package->name))}};
    }
    return Origin{Origin::User{}};
}

bool is_home(OpState& state, const Origin& producer) {
    const IsolateId isolate = clone_isolate_id(state);
    auto homes = read_slot<OpsHomeIsolates>(state);
    // Without a home table the question is still put to origin_is_home_isolate, with an empty map,
    // so its rule for unlisted producers decides.
    if (!homes->table) return origin_is_home_isolate(HomeIsolateMap{}, producer, isolate);
    return origin_is_home_isolate(*homes->table, producer, isolate);
}

StoreResult<std::uint32_t> op_tarvex_interop_resolve_creator(OpCall& call, std::string text) {
    tarvex_platform::json::Reader reader(text);
    auto creator = tarvex_records::automations::creator_deserialize(reader);
    // The reader is finished only if the creator parsed. Otherwise a success stands here as a
    // placeholder, and the error below is taken from the parse itself.
    tarvex_platform::Result<void> finished =
        creator ? reader.finish() : tarvex_platform::Result<void>{};
    if (!creator || !finished) {
        const tarvex_platform::Error& error = creator ? finished.error() : creator.error();
        return std::unexpected("tarvex: malformed interop creator: " + error.full_text());
    }
    OpState& state = op_state(call);
    // Normalised before the key is built, because the key is made from the referrer; the other
    // order would give one module a separate id for each folder.
    tarvex_records::automations::Creator seated = normalised(std::move(*creator));
    Origin producer = creator_producer(seated);
    // Refusal comes before interning, so a creator that may not be reached uses up no table entry.
    if (auto reached = check_producer_reach(state, producer, InteropKind::State); !reached) {
        return std::unexpected(std::move(reached.error()));
    }
    const bool home = is_home(state, producer);
    // Built while the creator is still intact; the entry below moves it into the seat.
    std::string key = creator_key(seated);
    return intern_root(state, std::move(key),
                       RootEntry{.path = {},
                                 .producer = producer,
                                 .seat = RootEntry::Seat{std::move(seated), home},
                                 .producer_text = SharedText(origin_display(producer)),
                                 .previous = false});
}

// Reach is not checked again, because a seated root can only come from a creator that passed the
// check or from another seated root. The new root takes over the seat, including its home flag, so
// it stays open to publishing.
StoreResult<std::uint32_t> op_tarvex_interop_resolve_producer_root(OpCall& call,
                                                                   std::uint32_t creator_id,
                                                                   std::string root_path) {
    OpState& state = op_state(call);
    auto creator = find_seated_root(state, creator_id);
    if (!creator) return std::unexpected(std::move(creator.error()));
    auto segments = parse_store_key_path(root_path);
    if (!segments) return std::unexpected(std::move(segments.error()));
    // Keyed by the creator's id rather than its text, which is enough because equal creators share
    // one id. The segments must be read here, before they move into the entry.
    std::string key = path_key(id_key('p', creator_id), *segments);
    return intern_root(state, std::move(key),
                       RootEntry{.path = std::move(*segments),
                                 .producer = (*creator)->producer,
                                 .seat = (*creator)->seat,
                                 .producer_text = (*creator)->producer_text,
                                 .previous = false});
}

// The consumer root of `producer` at `root_path`, once the caller may reach it.
StoreResult<std::uint32_t> consumer_root(OpState& state, Origin producer,
                                         std::string_view root_path) {
    auto segments = parse_store_key_path(root_path);
    if (!segments) return std::unexpected(std::move(segments.error()));
    // The display text serves as both the key part and the entry's producer_text, so it is made
    // before the producer is moved. For the user's producer and the path hp, the key is
    // "s4:user2:hp".
    std::string text = origin_display(producer);
    std::string key = "s";
    append_key_part(key, text);
    key = path_key(std::move(key), *segments);
    return intern_root(state, std::move(key),
                       RootEntry{.path = std::move(*segments),
                                 .producer = std::move(producer),
                                 .seat = std::nullopt,
                                 .producer_text = SharedText(std::move(text)),
                                 .previous = false});
}

// Errors come in a fixed order: an unknown producer first, then a refused reach, then a bad path.
// Nothing is interned until all three have passed.
StoreResult<std::uint32_t> op_tarvex_interop_resolve_consumer_root(OpCall& call, std::string spec,
                                                                   std::string root_path) {
    auto producer = parse_producer(spec);
    if (!producer) return std::unexpected(std::move(producer.error()));
    if (auto reached = check_producer_reach(op_state(call), *producer, InteropKind::State);
        !reached) {
        return std::unexpected(std::move(reached.error()));
    }
    return consumer_root(op_state(call), std::move(*producer), root_path);
}

// The root a post to the procedure `name` goes through; a refusal names that procedure.
StoreResult<std::uint32_t> op_tarvex_interop_resolve_procedure_root(OpCall& call, std::string spec,
                                                                    std::string name) {
    auto producer = parse_producer(spec);
    if (!producer) return std::unexpected(std::move(producer.error()));
    if (auto reached = check_producer_reach(op_state(call), *producer, InteropKind::Procedures);
        !reached) {
        // The reach error already starts with the prefix that the new message puts in front, so it
        // is cut off to appear once. The view points into the error held by reached, which lives
        // until the message has been formatted.
        constexpr std::string_view kPrefix = "tarvex: ";
        std::string_view why = reached.error().message;
        if (why.starts_with(kPrefix)) why.remove_prefix(kPrefix.size());
        return std::unexpected(
            fmt::format("tarvex: post to {}#{} refused: {}", origin_display(*producer), name, why));
    }
    // The procedure name is not part of the root, so all procedures of one producer resolve to the
    // same id.
    return consumer_root(op_state(call), std::move(*producer), "");
}

StoreResult<std::uint32_t> op_tarvex_interop_resolve_previous_root(OpCall& call,
                                                                   std::uint32_t base_id) {
    OpState& state = op_state(call);
    auto base = find_root(state, base_id);
    if (!base) return std::unexpected(std::move(base.error()));
    // A view goes back one generation only, so a view of a view is refused rather than stacked.
    if ((*base)->previous) {
        return std::unexpected(fmt::format(
            "tarvex: interop root id {} already names a previous-generation view", base_id));
    }
    // One view exists per base root: base 5 has the key "v5:". Leaving the seat empty makes
    // find_seated_root refuse the view, so no producer root or event can be derived from it.
    return intern_root(state, id_key('v', base_id),
                       RootEntry{.path = (*base)->path,
                                 .producer = (*base)->producer,
                                 .seat = std::nullopt,
                                 .producer_text = (*base)->producer_text,
                                 .previous = true});
}

// The key holds the name as written, so "Hit" and "hit" from one creator get two ids. Their
// entries still share the lower-cased key, which is what subscribers are matched by.
StoreResult<std::uint32_t> op_tarvex_interop_resolve_event(OpCall& call, std::uint32_t creator_id,
                                                           std::string name) {
    OpState& state = op_state(call);
    auto creator = find_seated_root(state, creator_id);
    if (!creator) return std::unexpected(std::move(creator.error()));
    std::string key = id_key('e', creator_id);
    append_key_part(key, name);
    // The table is borrowed for writing only now, after find_seated_root has finished its own read
    // of the same slot. What it returned is a shared entry, not a reference into the table.
    auto table = write_slot<InteropIdentities>(state);
    if (auto found = table->event_index.find(key); found != table->event_index.end()) {
        return found->second;
    }
    if (table_full(*table)) return std::unexpected(full_table_message());
    const RootEntry& root = **creator;
    std::string canonical = root.producer_text.str() + "#" + name;
    std::string folded = to_ascii_lowercase(name);
    // When the name has no capitals to fold, name and folded_name are built from this one text
    // instead of two.
    SharedText shown(name);
    EventEntry entry{.canonical = canonical,
                     .key = to_ascii_lowercase(canonical),
                     .producer = root.producer,
                     .producer_text = root.producer_text,
                     .name = shown,
                     .folded_name = folded == name ? shown : SharedText(std::move(folded)),
                     .home = root.seat->home};
    // The third event has index 2 and so gets the id 0x80000002. The index is read before the
    // push, as for roots.
    const std::uint32_t id = kEventIdBit | static_cast<std::uint32_t>(table->events.size());
    table->events.push_back(std::make_shared<const EventEntry>(std::move(entry)));
    table->event_index.emplace(std::move(key), id);
    return id;
}

// Only the root's producer text reaches the catalogue, so the declaration is made for the producer
// and not for the particular root or its path. The kind must match one of the three words exactly,
// and an unknown one is refused before the catalogue is touched.
StoreResult<void> op_tarvex_interop_declare(OpCall& call, std::uint32_t creator_id,
                                            std::string kind, std::string name) {
    OpState& state = op_state(call);
    auto root = find_root(state, creator_id);
    if (!root) return std::unexpected(std::move(root.error()));
    catalogue::CatalogueKind declared{};
    if (kind == "state") {
        declared = catalogue::CatalogueKind::State;
    } else if (kind == "event") {
        declared = catalogue::CatalogueKind::Event;
    } else if (kind == "procedure") {
        declared = catalogue::CatalogueKind::Procedure;
    } else {
        return std::unexpected("tarvex: unknown interop handle kind " + quote_store_text(kind));
    }
    catalogue::catalogue_confirm(session_state(state).catalogue, (*root)->producer_text.view(),
                                 declared, name);
    return {};
}

} // namespace

StoreResult<std::shared_ptr<const RootEntry>> find_root(OpState& state, std::uint32_t id) {
    // Tested before the range check, so an event id gets an error that says what it is instead of
    // being called unknown.
    if ((id & kEventIdBit) != 0) {
        return std::unexpected(fmt::format("tarvex: interop id {} names an event, not a root", id));
    }
    auto table = read_slot<InteropIdentities>(state);
    if (id >= table->roots.size()) {
        return std::unexpected(fmt::format("tarvex: unknown interop root id {}", id));
    }
    return table->roots[id];
}

// Mirrors find_root with the bit reversed: the bit must be set, and clearing it gives the index,
// so 0x80000002 looks up events[2].
StoreResult<std::shared_ptr<const EventEntry>> find_event(OpState& state, std::uint32_t id) {
    if ((id & kEventIdBit) == 0) {
        return std::unexpected(fmt::format("tarvex: interop id {} names a root, not an event", id));
    }
    auto table = read_slot<InteropIdentities>(state);
    const std::uint32_t index = id & ~kEventIdBit;
    if (index >= table->events.size()) {
        return std::unexpected(fmt::format("tarvex: unknown interop event id {}", id));
    }
    return table->events[index];
}

// The length is counted in bytes and read before the text, so digits or colons inside a part
// cannot be mistaken for a boundary. The parts ab, c give "2:ab1:c", while a, bc give "1:a2:bc".
void append_key_part(std::string& key, std::string_view part) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
}

// A creator that is neither a module nor a package adds just "u", so all of those share one key.
// With the version left out, every version of a package yields the same text. Parts go in with
// their case unchanged.
void append_creator_key(std::string& key, const tarvex_records::automations::Creator& creator,
                        bool with_version) {
    if (const auto* module =
            std::get_if<tarvex_records::automations::Creator::Module>(&creator.value)) {
        key += 'm';
        append_key_part(key, module->referrer);
    } else if (const auto* package =
                   std::get_if<tarvex_records::automations::Creator::Package>(&creator.value)) {
        key += 'p';
        append_key_part(key, package->owner);
        append_key_part(key, package->name);
        if (with_version) append_key_part(key, package->version);
    } else {
        key += 'u';
    }
}

// Callers may dereference the seat of the returned root without testing it, as the event operation
// does for its home flag. Consumer roots and previous views fail here.
StoreResult<std::shared_ptr<const RootEntry>> find_seated_root(OpState& state, std::uint32_t id) {
    auto root = find_root(state, id);
    if (!root) return root;
    if (!(*root)->seat) {
        return std::unexpected(
            fmt::format("tarvex: interop id {} does not name a creator-seated root", id));
    }
    return root;
}

StoreResult<void> check_producer_reach(OpState& state, const Origin& producer, InteropKind kind) {
    // Copies the shared pointer out, so the slot is not held while the provider is asked for its
    // packages. A null reach means the isolate is unrestricted.
    const std::shared_ptr<const InteropReach> reach = read_slot<OpsInteropReach>(state)->reach;
    if (!reach) return {};
    if (std::holds_alternative<Origin::User>(producer.value)) {
        return std::unexpected("tarvex: " +
                               tarvex_script::module_loader::reserved_producer_text(kind, "user"));
    }
    const auto* package = std::get_if<Origin::Package>(&producer.value);
    // A producer that is neither the user nor a package belongs to the platform and is open to
    // everyone.
    if (package == nullptr) return {};
    // Lower-cased before comparing, so the case used in the spec does not matter. The keys in self
    // and declared are compared as stored and must already be lower-cased.
    PackageKey key = lowercase_owner_name(package->owner.view(), package->name.view());
    if (key == reach->self || reach->declared.contains(key)) return {};
    // Packages the provider currently supplies are reachable too, even if not declared. This walk
    // over the list runs only once the direct comparisons have missed.
    if (reach->provider) {
        for (const auto& loaded : reach->provider->provided_package_refs())
            if (lowercase_owner_name(loaded.owner, loaded.name) == key) return {};
    }
    return std::unexpected("tarvex: " +
                           tarvex_script::module_loader::undeclared_consumer_text(
                               reach->package_name, "tarvex://" + key.first + "/" + key.second));
}

std::string unknown_producer_message(std::string_view spec) {
    return "tarvex: unknown store producer " + quote_store_text(spec) +
           " (expected \"user\", \"gmcp\", or \"tarvex://owner/name\")";
}

// Settles only which producer the text names, not whether the caller may use it; the operations
// above follow it with check_producer_reach.
StoreResult<Origin> parse_producer(std::string_view spec) {
    std::optional<Origin> origin = origin_parse(spec);
    if (!origin) return std::unexpected(unknown_producer_message(spec));
    return std::move(*origin);
}

// The operations sit in the unnamed namespace, so scripts get them only through this list; a new
// operation needs its own entry here.
void bind_interop_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    namespace jsops = tarvex_jsrt::ops;
    replace_op(decls, jsops::sync_op<&op_tarvex_interop_resolve_creator>(
                          "op_tarvex_interop_resolve_creator"));
    replace_op(decls, jsops::sync_op<&op_tarvex_interop_resolve_producer_root>(
                          "op_tarvex_interop_resolve_producer_root"));
    replace_op(decls, jsops::sync_op<&op_tarvex_interop_resolve_consumer_root>(
                          "op_tarvex_interop_resolve_consumer_root"));
    replace_op(decls, jsops::sync_op<&op_tarvex_interop_resolve_procedure_root>(
                          "op_tarvex_interop_resolve_procedure_root"));
    replace_op(decls, jsops::sync_op<&op_tarvex_interop_resolve_previous_root>(
                          "op_tarvex_interop_resolve_previous_root"));
    replace_op(decls,
               jsops::sync_op<&op_tarvex_interop_resolve_event>("op_tarvex_interop_resolve_event"));
    replace_op(decls, jsops::sync_op<&op_tarvex_interop_declare>("op_tarvex_interop_declare"));
}

} // namespace tarvex_engine::api_ops
