/*
 * Gives scripts access to a session store in which each producer publishes JSON state under a
 * path. Reads and writes start from a numeric root id, which is resolved to a producer and a path
 * prefix, and the script's subpath is joined to it. Watches and bindings instead name their
 * producer by a text spec and check that the caller can reach it. Grants are checked before
 * anything is resolved, and refusals travel back as error results. Reads come in a head view,
 * which can include the caller's own pending writes, and a previous view.
 */
#include "api_ops/store_ops.hpp"

#include "api_ops/interop_ops.hpp"
#include "api_ops/procedure_ops.hpp"
#include "api_ops/store_path.hpp"
#include "json/value.hpp"
#include "module_loader/interop_modules.hpp"
#include "ops/op_binding.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "session/runtime/gmcp/gmcp_state.hpp"
#include "session/runtime/store/store_watch.hpp"

#include <v8.h>

#include <optional>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::Origin;
using tarvex_core::session::runtime::ScriptFunctionRef;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace catalogue = tarvex_core::session::runtime::catalogue;
namespace gmcp = tarvex_core::session::runtime::gmcp;
namespace store = tarvex_core::session::runtime::store;

namespace {

using std::optional;
using std::string;
using tarvex_script::module_loader::InteropKind;

// The root and the full path of a read or write: the root's prefix and the subpath.
struct Addressed {
    // Shared ownership keeps the root entry alive for the whole operation, including after `path`
    // has been moved out.
    std::shared_ptr<const RootEntry> root;
    store::StorePath path;
};

// Checks no grant itself, so callers must do that first. The root is looked up before the subpath
// is parsed, so an unknown root id is the error reported when both are bad. An empty subpath
// addresses the root's own path.
StoreResult<Addressed> address(OpState& state, std::uint32_t root_id, std::string_view subpath) {
    auto root = find_root(state, root_id);
    if (!root) return std::unexpected(std::move(root.error()));
    auto path = join_root_path((*root)->path, subpath);
    if (!path) return std::unexpected(std::move(path.error()));
    return Addressed{std::move(*root), std::move(*path)};
}

// Which state of the store a read looks at; it is fixed for each op when the ops are bound, never
// chosen by the script at run time.
enum class View { Head, Previous };

// The node a get or tagged read of the previous view finds; reads of the head view that
// need the pending keys go through `store_lookup_path` instead.
optional<store::StoreNode> node_at(OpState& state, View view, const Addressed& at) {
    // The reading isolate is passed along with the path, since what the store returns can depend
    // on who asks.
    const IsolateId reader = clone_isolate_id(state);
    const store::SessionStore& store = session_state(state).store;
    if (view == View::Head) return store::store_get_node(store, at.root->producer, at.path, reader);
    return store::store_previous_node(store, at.root->producer, at.path, reader);
}

// The common first step of the three readers: the read grant, then the address. Checking the grant
// first means a caller without it learns nothing about whether a root id exists.
StoreResult<Addressed> readable(OpCall& call, std::uint32_t root_id, std::string_view subpath) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::InteropRead); !granted) {
        return std::unexpected(granted.error());
    }
    return address(state, root_id, subpath);
}

// Puts a one-letter kind before the JSON so the script side can tell the shape without parsing:
// the number 5 gives "v5" and an empty array "a[]". An object gives a bare "o" with no content, so
// its members have to be read through the keys op and further reads.
string tagged_text(const store::StoreNode& node) {
    if (node.as_object() != nullptr) return "o";
    const string json = store::store_node_to_json(node);
    return (node.as_array() != nullptr ? "a" : "v") + json;
}

// Returns the whole node as JSON text, objects included. An empty optional inside a successful
// result means nothing is stored there, which is distinct from a stored JSON null, whose text is
// "null".
StoreResult<optional<string>> get(OpCall& call, View view, std::uint32_t root_id,
                                  std::string_view subpath) {
    auto at = readable(call, root_id, subpath);
    if (!at) return std::unexpected(std::move(at.error()));
    optional<store::StoreNode> node = node_at(op_state(call), view, *at);
    if (!node) return std::nullopt;
    return store::store_node_to_json(*node);
}

// The two views need different lookups: the previous view has only a node to find, while the head
// view may also hold an object that so far exists just as pending keys.
StoreResult<optional<string>> get_tagged(OpCall& call, View view, std::uint32_t root_id,
                                         std::string_view subpath) {
    auto at = readable(call, root_id, subpath);
    if (!at) return std::unexpected(std::move(at.error()));
    OpState& state = op_state(call);
    if (view == View::Previous) {
        optional<store::StoreNode> node = node_at(state, view, *at);
        if (!node) return std::nullopt;
        return tagged_text(*node);
    }
    optional<store::StoreLookup> found = store::store_lookup_path(
        session_state(state).store, at->root->producer, at->path, clone_isolate_id(state));
    if (!found) return std::nullopt;
    // Only the reader's own pending writes made an object here.
    if (!found->node) return string("o");
    return tagged_text(*found->node);
}

// Lists the member names at a path as the text of a JSON list of strings. Both a missing path and
// a value that is not an object give null; an object without members gives an empty list instead.
StoreResult<optional<string>> keys(OpCall& call, View view, std::uint32_t root_id,
                                   std::string_view subpath) {
    auto at = readable(call, root_id, subpath);
    if (!at) return std::unexpected(std::move(at.error()));
    OpState& state = op_state(call);
    optional<store::StoreLookup> found;
    if (view == View::Previous) {
        // A previous-view node is wrapped with an empty second part, as that view has no pending
        // keys, so both views can share the code below.
        if (auto node = node_at(state, view, *at)) found = store::StoreLookup{std::move(node), {}};
    } else {
        found = store::store_lookup_path(session_state(state).store, at->root->producer, at->path,
                                         clone_isolate_id(state));
    }
    if (!found) return std::nullopt;
    // The node is tested before its kind because a lookup can succeed without one, when only
    // pending writes make up the object. Such a lookup must go on to list its keys.
    if (found->node && found->node->as_object() == nullptr) return std::nullopt;
    return gmcp::json_string_list_text(store::store_lookup_keys(*found));
}

// The script result of a read: its text, or null when nothing is there.
std::expected<v8::Local<v8::Value>, tarvex_jsrt::ops::OpError>
as_script_value(OpCall& call, StoreResult<optional<string>> read) {
    // Three outcomes are unpacked in order: a failed read becomes an op error, an empty one
    // becomes null, and the rest becomes a string.
    if (!read) return std::unexpected(as_op_error(read.error()));
    if (!*read) return v8::Null(call.isolate()).As<v8::Value>();
    v8::Local<v8::String> text;
    // Making the string fails when the text is longer than the engine allows, so a very large
    // value ends in a TypeError for the script and not in an empty handle.
    if (!tarvex_jsrt::convert::make_string(call.isolate(), **read).ToLocal(&text)) {
        return std::unexpected(tarvex_jsrt::ops::OpError{
            .error_class = tarvex_jsrt::ops::ErrorClass::TypeError,
            .message = "failed to allocate string; buffer exceeds maximum length"});
    }
    return text.As<v8::Value>();
}

// Turns one reader and one view into an op function. Both are template arguments because the
// binding needs a distinct function address for each op; three readers and two views yield the six
// read ops bound below.
template <auto Read, View Which>
std::expected<v8::Local<v8::Value>, tarvex_jsrt::ops::OpError>
read_op(OpCall& call, std::uint32_t root_id, string subpath) {
    return as_script_value(call, Read(call, Which, root_id, subpath));
}

// Records the state names a write publishes: the first segment, or the top-level keys of an
// object written at the producer's root.
void record_state_names(OpState& state, const RootEntry& root, const store::StorePath& path,
                        const tarvex_platform::json::Value& value) {
    catalogue::RuntimeCatalogue& catalogue = session_state(state).catalogue;
    // Only the first segment counts as a state name: a write to hp.max records "hp", while writing
    // {"hp":1,"mp":2} at the producer's root records both "hp" and "mp". A value at the root that
    // is not an object has no names to record.
    if (!path.empty()) {
        catalogue::catalogue_record_state_name(catalogue, root.producer_text.view(), path.front());
        return;
    }
    if (const auto* object = value.as_object()) {
        for (const auto& member : *object)
            catalogue::catalogue_record_state_name(catalogue, root.producer_text.view(),
                                                   member.name);
    }
}

// Writes one JSON value at a path. The order matters: grant, address and JSON are checked before
// the gate is asked, and the gate before anything in the session changes.
StoreResult<void> op_tarvex_store_set(OpCall& call, std::uint32_t root_id, string subpath,
                                      string value_text) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::InteropWrite); !granted) {
        return std::unexpected(granted.error());
    }
    auto at = address(state, root_id, subpath);
    if (!at) return std::unexpected(std::move(at.error()));
    auto value = tarvex_platform::json::parse(value_text);
    if (!value) {
        return std::unexpected("tarvex: store value must be JSON: " + value.error().full_text());
    }
    auto gate = home_gate(state, *at->root, "state write");
    if (!gate) return std::unexpected(std::move(gate.error()));
    // A gate that is not passed ends the call as a success without a write, so the script sees no
    // exception and no state name is recorded.
    if (*gate == GateAnswer::NotPassed) return {};
    // Has to come before the write, which moves the path out of `at`.
    record_state_names(state, *at->root, at->path, *value);
    const IsolateId writer = clone_isolate_id(state);
    // The current delivery depth goes with the write, so the store knows how deeply it is nested
    // in deliveries already under way.
    const std::uint32_t depth = delivery_depth(state);
    auto written = store::store_write(session_state(state).store, at->root->producer,
                                      std::move(at->path), *value, writer, depth);
    // A failed write is reported twice with the same text: as a throttled warning in the session
    // and as the error the script receives.
    if (!written) {
        const string message = "tarvex: " + written.error().text();
        warn_throttled(state, message);
        return std::unexpected(message);
    }
    // The write has already succeeded here. Two keys such as "HP" and "hp" count as one, so the
    // user is told that the later value was kept; the script gets no error.
    if (written->first_duplicate_keys) {
        push_runtime_action(
            state,
            action::Echo{.text = SharedText("[interop] " + at->root->producer_text.str() +
                                            ": a published object contained two case-fold-equal "
                                            "spellings of one key (keys are case-insensitive); the "
                                            "later value won")});
    }
    return {};
}

// A watch's or binding's producer and path, for a caller that may read.
struct Watched {
    Origin origin;
    store::StorePath path;
};

// The checks for a watch or binding, cheapest refusal first: the read grant, the producer spec,
// whether the caller may reach that producer's state, and then the key path. Here the path starts
// at the producer's root with no prefix joined to it.
StoreResult<Watched> watched(OpState& state, std::string_view spec, std::string_view path) {
    if (auto granted = check_grant(state, Grant::InteropRead); !granted) {
        return std::unexpected(granted.error());
    }
    auto origin = parse_producer(spec);
    if (!origin) return std::unexpected(std::move(origin.error()));
    if (auto reached = check_producer_reach(state, *origin, InteropKind::State); !reached) {
        return std::unexpected(std::move(reached.error()));
    }
    auto segments = parse_store_key_path(path);
    if (!segments) return std::unexpected(std::move(segments.error()));
    return Watched{std::move(*origin), std::move(*segments)};
}

// Registers a callback for changes at a path and returns the id that unwatch takes.
StoreResult<std::uint32_t> op_tarvex_store_watch(OpCall& call, string spec, string path,
                                                 v8::Local<v8::Function> callback, bool per_write) {
    OpState& state = op_state(call);
    auto target = watched(state, spec, path);
    if (!target) return std::unexpected(std::move(target.error()));
    // Done only after every check has passed, so a refused watch leaves no leased callback behind.
    ScriptFunctionRef function = push_leased_callback(call, callback);
    // The lease moves into the watch, tying the callback's lifetime to it. The id is copied first,
    // as designated initializers run in order.
    return store::store_watch(session_state(state).store,
                              store::StoreWatch{.path = std::move(target->path),
                                                .origin = std::move(target->origin),
                                                .watcher = clone_isolate_id(state),
                                                .callback_id = function.id,
                                                .per_write = per_write,
                                                .lease = std::move(function.lease)});
}

StoreResult<void> op_tarvex_store_unwatch(OpCall& call, std::uint32_t watch_id) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::InteropRead); !granted) {
        return std::unexpected(granted.error());
    }
    // The caller's identity goes along with the id, so the store can tell whose watch is meant;
    // the call reports success without saying whether a watch was removed.
    store::store_unwatch(session_state(state).store, watch_id, clone_isolate_id(state));
    return {};
}

// Uses the same checks as a watch but takes no callback; the returned id stands for the bound
// producer and path.
StoreResult<std::uint32_t> op_tarvex_store_bind(OpCall& call, string spec, string path) {
    OpState& state = op_state(call);
    auto target = watched(state, spec, path);
    if (!target) return std::unexpected(std::move(target.error()));
    const std::uint32_t id =
        store::store_bind(session_state(state).store, target->origin, std::move(target->path));
    // Remembers the id in this isolate's own state, so the bindings made from here can be found
    // again later.
    write_slot<BoundBindingIds>(state)->ids.insert(id);
    return id;
}

} // namespace

// The get, tagged and keys readers are each bound twice, once per view; only the template argument
// differs, so a change to a reader affects both its ops.
void bind_store_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    namespace jsops = tarvex_jsrt::ops;
    replace_op(decls, jsops::sync_op<&read_op<&get, View::Head>>("op_tarvex_store_get"));
    replace_op(decls,
               jsops::sync_op<&read_op<&get_tagged, View::Head>>("op_tarvex_store_get_tagged"));
    replace_op(decls, jsops::sync_op<&read_op<&keys, View::Head>>("op_tarvex_store_keys"));
    replace_op(decls,
               jsops::sync_op<&read_op<&get, View::Previous>>("op_tarvex_store_previous_get"));
    replace_op(decls, jsops::sync_op<&read_op<&get_tagged, View::Previous>>(
                          "op_tarvex_store_previous_get_tagged"));
    replace_op(decls,
               jsops::sync_op<&read_op<&keys, View::Previous>>("op_tarvex_store_previous_keys"));
    replace_op(decls, jsops::sync_op<&op_tarvex_store_set>("op_tarvex_store_set"));
    replace_op(decls, jsops::sync_op<&op_tarvex_store_watch>("op_tarvex_store_watch"));
    replace_op(decls, jsops::sync_op<&op_tarvex_store_unwatch>("op_tarvex_store_unwatch"));
    replace_op(decls, jsops::sync_op<&op_tarvex_store_bind>("op_tarvex_store_bind"));
}

} // namespace tarvex_engine::api_ops
