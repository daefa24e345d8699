/*
 * Carries messages posted to a producer's named procedure to the callbacks registered for it, and
 * holds posts that arrive before a registration. Both ops meet in the session's message bus under
 * one key made from producer and name: a post queues an action for each implementer or waits in
 * the bus, and a registration takes the waiting posts out and queues them. No script runs from
 * here directly; delivery goes through the runtime action queue with a depth one higher than the
 * caller's, which ends a loop of procedures that post to each other.
 */
#include "api_ops/procedure_ops.hpp"

#include "api_ops/interop_ops.hpp"
#include "ops/op_binding.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "session/runtime/message_bus.hpp"
#include "session/runtime/store/store_watch.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::CallbackArgument;
using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::kMaxPendingKeys;
using tarvex_core::session::runtime::kMaxPendingPostsPerKey;
using tarvex_core::session::runtime::MessageBus;
using tarvex_core::session::runtime::Origin;
using tarvex_core::session::runtime::origin_display;
using tarvex_core::session::runtime::PendingPost;
using tarvex_core::session::runtime::ProcedureImplementer;
using tarvex_core::session::runtime::ScriptFunctionRef;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace catalogue = tarvex_core::session::runtime::catalogue;
namespace store = tarvex_core::session::runtime::store;

namespace {

using tarvex_platform::text::to_ascii_lowercase;
using Fields = std::shared_ptr<const std::vector<CallbackArgument>>;

// Lower-cases producer and name together (A-Z only), so a post to `Chat` and an implementation of
// `chat` meet under one key. The bus maps compare exact text, so a key built any other way would
// never match.
std::string procedure_key(const Origin& producer, std::string_view name) {
    return to_ascii_lowercase(origin_display(producer) + "#" + std::string(name));
}

// Builds the callback's arguments once for a post. The shared pointer to a const vector lets the
// actions of several implementers use the same fields without copying the payload.
Fields post_fields(std::string payload, std::string sender) {
    auto fields = std::make_shared<std::vector<CallbackArgument>>();
    fields->emplace_back(std::move(payload), "payload");
    fields->emplace_back(std::move(sender), "sender");
    return fields;
}

// Copies the implementer's isolate, callback id and lease into the action, so a queued call does
// not depend on the bus entry, which a later registration may replace. `depth` is the depth the
// callback will run at, so callers pass their own plus one.
void queue_delivery(OpState& state, const ProcedureImplementer& implementer, Fields fields,
                    std::uint32_t depth) {
    push_runtime_action(state, action::RunScriptCallback{.payload = std::move(fields),
                                                         .isolate = implementer.isolate,
                                                         .callback_id = implementer.callback_index,
                                                         .captured = nullptr,
                                                         .depth = depth,
                                                         .lease = implementer.lease});
}

// Whether a post nobody implements yet may wait: the user's procedures always, a package's
// while the package is installed in this session.
bool may_hold(OpState& state, const Origin& producer) {
    if (std::holds_alternative<Origin::User>(producer.value)) return true;
    const auto* package = std::get_if<Origin::Package>(&producer.value);
    // A producer that is neither the user nor a package gets no waiting posts.
    if (package == nullptr) return false;
    // Without a home table no package counts as installed, and the caller drops the post.
    auto homes = read_slot<OpsHomeIsolates>(state);
    return homes->table && homes->table->find(package->owner.view(), package->name.view());
}

// Keeps a post for a later registration within two limits that act differently: past the key limit
// the new post is lost, while a full queue gives up its oldest post and takes the new one.
void hold_post(OpState& state, const RootEntry& root, std::string_view name, std::string key,
               PendingPost post) {
    MessageBus& bus = session_state(state).message_bus;
    auto queue = bus.pending.find(key);
    if (queue == bus.pending.end()) {
        // Tested only for a new key, so a procedure that already has a queue goes on taking posts
        // while the table is full.
        if (bus.pending.size() >= kMaxPendingKeys) {
            warn_throttled(state, fmt::format("tarvex: message post to {}#{} dropped: posts are "
                                              "already held for {} procedures",
                                              root.producer_text.view(), name, kMaxPendingKeys));
            return;
        }
        queue = bus.pending.emplace(std::move(key), std::deque<PendingPost>{}).first;
    }
    // Measured before the push, so a full queue loses one post at the front, gains one at the back
    // and keeps its size. The front is the oldest post, and registration delivers from there.
    const bool overflowed = queue->second.size() >= kMaxPendingPostsPerKey;
    if (overflowed) queue->second.pop_front();
    queue->second.push_back(std::move(post));
    if (overflowed) {
        warn_throttled(state, fmt::format("tarvex: pending-message buffer for {}#{} overflowed; "
                                          "dropped the oldest post",
                                          root.producer_text.view(), name));
    }
}

// Only a missing grant or an unknown root is an error. After those checks the script sees success
// whether its post was delivered, held or dropped, and a drop shows only as a warning.
StoreResult<void> op_tarvex_procedure_post(OpCall& call, std::uint32_t root_id, std::string name,
                                           std::string payload) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::InteropWrite); !granted) {
        return std::unexpected(granted.error());
    }
    auto found = find_root(state, root_id);
    if (!found) return std::unexpected(std::move(found.error()));
    const RootEntry& root = **found;
    // Taken from the calling isolate and not from an argument, so a script cannot choose the
    // sender it is shown as.
    std::string sender = sender_text(clone_isolate_id(state));
    // Comes before the depth and installation checks, so names of dropped posts are observed too,
    // and before `payload` is moved away.
    catalogue::catalogue_observe_name(session_state(state).catalogue, root.producer_text.view(),
                                      catalogue::CatalogueKind::Procedure, name, SharedText(sender),
                                      payload);
    const std::uint32_t depth = delivery_depth(state);
    if (depth >= store::kMaxDeliveryDepth) {
        warn_throttled(state,
                       fmt::format("tarvex: message recursion limit reached posting to {}#{}; "
                                   "dropping",
                                   root.producer_text.view(), name));
        return {};
    }
    std::string key = procedure_key(root.producer, name);
    const MessageBus& bus = session_state(state).message_bus;
    // An entry with an empty list counts as no implementer, and the post goes on to be held.
    if (auto implemented = bus.implementations.find(key);
        implemented != bus.implementations.end() && !implemented->second.empty()) {
        // A copy, so the loop does not rely on the bus's own list staying unchanged while actions
        // are queued.
        const std::vector<ProcedureImplementer> implementers = implemented->second;
        Fields fields = post_fields(std::move(payload), std::move(sender));
        for (const ProcedureImplementer& implementer : implementers)
            queue_delivery(state, implementer, fields, depth + 1);
        return {};
    }
    // Asked only when nobody implements the procedure: a registered one takes posts whatever the
    // home table says.
    if (!may_hold(state, root.producer)) {
        warn_throttled(state, fmt::format("tarvex: message post to {}#{} dropped: the producer "
                                          "is not installed",
                                          root.producer_text.view(), name));
        return {};
    }
    hold_post(state, root, name, std::move(key),
              PendingPost{.payload = std::move(payload), .sender = std::move(sender)});
    return {};
}

// Makes `implementation` the sole implementer and hands it the posts that waited. The callback is
// registered only after grant, root and home gate have passed, so a refused or ignored call leaves
// none behind.
StoreResult<void> op_tarvex_procedure_on(OpCall& call, std::uint32_t creator_id, std::string name,
                                         v8::Local<v8::Function> implementation) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::InteropWrite); !granted) {
        return std::unexpected(granted.error());
    }
    auto found = find_root(state, creator_id);
    if (!found) return std::unexpected(std::move(found.error()));
    const RootEntry& root = **found;
    auto gate = home_gate(state, root, "procedure implement");
    if (!gate) return std::unexpected(std::move(gate.error()));
    if (*gate == GateAnswer::NotPassed) return {};
    ScriptFunctionRef function = push_leased_callback(call, implementation);
    const ProcedureImplementer implementer{.isolate = clone_isolate_id(state),
                                           .callback_index = function.id,
                                           .lease = std::move(function.lease)};
    std::string key = procedure_key(root.producer, name);
    MessageBus& bus = session_state(state).message_bus;
    // Held posts leave the bus before anything is queued, so they are delivered at most once, and
    // they do not stay behind when the depth check below discards them.
    std::deque<PendingPost> held;
    if (auto pending = bus.pending.find(key); pending != bus.pending.end()) {
        held = std::move(pending->second);
        bus.pending.erase(pending);
    }
    // Assigns a list of one: a second registration under the same key displaces the first. The key
    // is moved here, so the pending lookup has to come before.
    bus.implementations[std::move(key)] = {implementer};
    const std::uint32_t depth = delivery_depth(state);
    // The registration stands even at the limit; only the held posts are lost.
    if (depth >= store::kMaxDeliveryDepth) {
        if (!held.empty()) {
            warn_throttled(state, fmt::format("tarvex: {} held posts to {}#{} discarded: the "
                                              "implementation registered at the recursion limit",
                                              held.size(), root.producer_text.view(), name));
        }
        return {};
    }
    // A held post carries no depth of its own, so the count goes on from the registering call and
    // not from the one that posted.
    for (PendingPost& post : held)
        queue_delivery(state, implementer,
                       post_fields(std::move(post.payload), std::move(post.sender)), depth + 1);
    return {};
}

} // namespace

std::string sender_text(const IsolateId& isolate) {
    const auto* package = std::get_if<IsolateId::Package>(&isolate.value);
    if (package == nullptr) return "user";
    return "tarvex://" + to_ascii_lowercase(package->owner.view()) + "/" +
           to_ascii_lowercase(package->name.view());
}

StoreResult<GateAnswer> home_gate(OpState& state, const RootEntry& root, std::string_view verb) {
    if (root.previous) {
        return std::unexpected(
            fmt::format("tarvex: interop {} through a read-only previous-generation view", verb));
    }
    if (root.is_consumer()) {
        return std::unexpected(
            fmt::format("tarvex: interop {} through a read-only consumer root", verb));
    }
    // A root that is neither a previous view nor a consumer must have a seat, as it is read here
    // without a test.
    if (root.seat->home) return GateAnswer::Passed;
    report_non_home(state, verb, root.producer, clone_isolate_id(state));
    return GateAnswer::NotPassed;
}

void report_non_home(OpState& state, std::string_view verb, const Origin& producer,
                     const IsolateId& isolate) {
    const std::string shown = origin_display(producer);
    warn_throttled(state, fmt::format("tarvex: interop {} by {} ignored in {}: not its home "
                                      "instance",
                                      verb, shown,
                                      tarvex_records::automations::isolate_id_display(isolate)));
    auto& reported = session_state(state).store.foreign_write_warned;
    // The insert is itself the test: a pair already in the set ends here, after the warning.
    // `verb` is not part of the pair, so a copy reported for one act gets no second echo for
    // another.
    if (!reported.emplace(producer, isolate).second) return;
    push_runtime_action(
        state,
        action::Echo{.text = SharedText(fmt::format(
                         "[interop] {}: {} ignored \u2014 this copy of the package is not its "
                         "installed (home) instance, so it can read shared state but not "
                         "publish. If you code-imported it, import types only or consume its "
                         "published state instead.",
                         shown, verb))});
}

void bind_procedure_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    namespace jsops = tarvex_jsrt::ops;
    replace_op(decls, jsops::sync_op<&op_tarvex_procedure_post>("op_tarvex_procedure_post"));
    replace_op(decls, jsops::sync_op<&op_tarvex_procedure_on>("op_tarvex_procedure_on"));
}

} // namespace tarvex_engine::api_ops
