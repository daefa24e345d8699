/*
 * Delivers named events to script callbacks. Subscribing stores a callback under the lowercased
 * event name in a map held in the op state. Emitting queues one action for each subscriber listed
 * at that moment, so the callbacks do not run inside the emit call. Unsubscribing matches on
 * isolate and callback id, so a script needs the id it got when subscribing.
 */
#include "api_ops/event_ops.hpp"

#include "api_ops/interop_ops.hpp"
#include "api_ops/procedure_ops.hpp"
#include "module_loader/interop_modules.hpp"
#include "ops/op_binding.hpp"
#include "session/runtime/catalogue/runtime_catalogue.hpp"
#include "session/runtime/store/store_watch.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>
#include <v8.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

namespace tarvex_engine::api_ops {

using tarvex_core::session::runtime::CallbackArgument;
using tarvex_core::session::runtime::Origin;
using tarvex_core::session::runtime::origin_parse;
using tarvex_core::session::runtime::ScriptFunctionRef;
namespace action = tarvex_core::session::runtime::action;
namespace catalogue = tarvex_core::session::runtime::catalogue;
namespace store = tarvex_core::session::runtime::store;

namespace {

using tarvex_platform::text::to_ascii_lowercase;
using tarvex_script::module_loader::InteropKind;

StoreResult<void> op_tarvex_emit(OpCall& call, std::uint32_t event_id, std::string payload) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::InteropWrite); !granted) {
        return std::unexpected(granted.error());
    }
    auto found = find_event(state, event_id);
    if (!found) return std::unexpected(std::move(found.error()));
    const EventEntry& event = **found;
    // An event not marked as home is reported and dropped, yet the script sees success.
    if (!event.home) {
        report_non_home(state, "emit", event.producer, clone_isolate_id(state));
        return {};
    }
    // Runs ahead of the depth and subscriber checks, so an event is observed even when nobody
    // listens or the delivery is dropped.
    catalogue::catalogue_observe(session_state(state).catalogue, event.producer_text.view(),
                                 catalogue::CatalogueKind::Event, event.name.view(),
                                 event.folded_name.view(), event.producer_text, payload);
    const std::uint32_t depth = delivery_depth(state);
    // Deliveries are queued one level deeper than the emit, which ends chains of events that set
    // each other off. If the limit were 3, emits at depths 0, 1 and 2 would go out and one at 3
    // would be dropped.
    if (depth >= store::kMaxDeliveryDepth) {
        warn_throttled(state, fmt::format("tarvex: event recursion limit reached emitting {}; "
                                          "dropping",
                                          event.key));
        return {};
    }
    // A copy, so the map slot is let go before anything is queued and the moves below do not empty
    // the stored list.
    std::vector<EventSubscriber> subscribers;
    {
        auto map = read_slot<OpsEventSubscribers>(state);
        auto listed = map->map->find(event.key);
        if (listed == map->map->end() || listed->second.empty()) return {};
        subscribers = listed->second;
    }
    // One argument list serves all subscribers; it is const from here on, so none can change what
    // another receives.
    auto fields = std::make_shared<std::vector<CallbackArgument>>();
    fields->emplace_back(event.canonical, "event");
    fields->emplace_back(std::move(payload), "payload");
    const std::shared_ptr<const std::vector<CallbackArgument>> shared = std::move(fields);
    for (EventSubscriber& subscriber : subscribers) {
        push_runtime_action(state,
                            action::RunScriptCallback{.payload = shared,
                                                      .isolate = std::move(subscriber.isolate),
                                                      .callback_id = subscriber.callback_index,
                                                      .captured = nullptr,
                                                      .depth = depth + 1,
                                                      .lease = std::move(subscriber.lease)});
    }
    return {};
}

// A subscription names its producer before "#"; platform events ("sys:connect") have none.
StoreResult<void> check_event_reach(OpState& state, std::string_view name) {
    // Only the first "#" splits the name: "a#b#c" gives "a".
    const std::size_t hash = name.find('#');
    if (hash == std::string_view::npos) return {};
    const std::string_view spec = name.substr(0, hash);
    std::optional<Origin> producer = origin_parse(spec);
    if (!producer) return {};
    return check_producer_reach(state, *producer, InteropKind::Events);
}

StoreResult<std::uint32_t> op_tarvex_on(OpCall& call, std::string name,
                                        v8::Local<v8::Function> callback) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::InteropRead); !granted) {
        return std::unexpected(granted.error());
    }
    if (auto reached = check_event_reach(state, name); !reached) {
        return std::unexpected(std::move(reached.error()));
    }
    // Stored after both checks, so a refused subscription takes no callback slot.
    ScriptFunctionRef function = push_leased_callback(call, callback);
    const std::uint64_t index = function.id;
    EventSubscriber subscriber{.isolate = clone_isolate_id(state),
                               .callback_index = index,
                               .lease = std::move(function.lease)};
    // Names differing only in ASCII case share one list. Unsubscribing has to fold the name the
    // same way to find it.
    auto map = write_slot<OpsEventSubscribers>(state);
    (*map->map)[to_ascii_lowercase(name)].push_back(std::move(subscriber));
    // An index beyond 32 bits is clamped, since wrapping could yield the small id of another
    // callback.
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(index, std::numeric_limits<std::uint32_t>::max()));
}

std::expected<void, NotCapable> op_tarvex_off(OpCall& call, std::string name, std::uint32_t id) {
    OpState& state = op_state(call);
    if (auto granted = check_grant(state, Grant::InteropRead); !granted) {
        return std::unexpected(granted.error());
    }
    // Serves only as a search key and has no lease, so equality must rest on the isolate and
    // callback index.
    const EventSubscriber gone{.isolate = clone_isolate_id(state), .callback_index = id};
    auto map = write_slot<OpsEventSubscribers>(state);
    auto listed = map->map->find(to_ascii_lowercase(name));
    // An unknown name or id is not an error, so unsubscribing twice succeeds both times.
    if (listed == map->map->end()) return {};
    std::erase(listed->second, gone);
    return {};
}

} // namespace

void bind_event_ops(std::vector<tarvex_jsrt::runtime::OpDecl>& decls) {
    namespace jsops = tarvex_jsrt::ops;
    replace_op(decls, jsops::sync_op<&op_tarvex_emit>("op_tarvex_emit"));
    replace_op(decls, jsops::sync_op<&op_tarvex_on>("op_tarvex_on"));
    replace_op(decls, jsops::sync_op<&op_tarvex_off>("op_tarvex_off"));
}

} // namespace tarvex_engine::api_ops
