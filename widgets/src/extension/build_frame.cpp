/*
 * Guards the span in which a builder reads script props, and supplies what it needs for that.
 * Entering fails while the isolate's building flag is up; otherwise the new frame frees callback
 * slots queued by released elements, raises the flag, and lowers it again when destroyed. The flag
 * and the release queue live in the op state, so frames of separate calls see the same ones.
 * Readers resolve store bindings through the frame's lookup, and callbacks are put in the
 * isolate's table under an id.
 */
#include "extension/build_frame.hpp"

#include "api_ops/op_frame.hpp"
#include "extension/prop_lookup.hpp"
#include "extension/widgets_state.hpp"
#include "ops/op_binding.hpp"
#include "ops_state.hpp"

namespace tarvex_widgets::extension {
namespace {

namespace engine = tarvex_engine;
using tarvex_jsrt::ops::ErrorClass;
using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::ops::OpError;
using tarvex_jsrt::runtime::OpState;

// A flag that was never stored, or that cannot be borrowed, counts as not building.
bool building(OpState& state) {
    if (!state.has<WidgetsBuilding>()) return false;
    auto flag = state.borrow<WidgetsBuilding>();
    return flag && (*flag)->active;
}

void set_building(OpState& state, bool active) {
    if (!state.has<WidgetsBuilding>()) state.put(WidgetsBuilding{});
    if (auto flag = state.borrow_mut<WidgetsBuilding>()) (*flag)->active = active;
}

// Created on first use. Later frames get the same queue, and so does each ScriptCallback made by
// callback().
std::shared_ptr<CallbackReleases> releases_of(OpState& state) {
    if (!state.has<WidgetsCallbackReleases>()) state.put(WidgetsCallbackReleases{});
    auto held = state.borrow<WidgetsCallbackReleases>();
    return held ? (*held)->releases : nullptr;
}

// Slots whose elements are gone are freed here, on the runtime thread, never where the last
// element copy happened to be dropped.
void free_released(OpState& state, CallbackReleases& releases) {
    const std::vector<std::uint64_t> released = releases.take();
    if (released.empty() || !state.has<engine::OpsCallbackTable>()) return;
    auto table = state.borrow_mut<engine::OpsCallbackTable>();
    if (!table || !(*table)->table) return;
    for (std::uint64_t id : released)
        (*table)->table->remove(id);
}

} // namespace

OpError reentered_error() {
    return OpError{.error_class = ErrorClass::Error,
                   .message = "widgets: a prop getter may not call widget operations"};
}

std::expected<void, OpError> check_not_building(OpCall& call) {
    if (building(call.state())) return std::unexpected(reentered_error());
    return {};
}

// The returned function keeps a plain pointer to the op state, so it must not outlive that state.
// It checks the ids and the session on each call, not when it is created.
BindingLookup isolate_binding_lookup(OpCall& call) {
    OpState* state = &call.state();
    return [state](BindingId id) -> std::shared_ptr<const BindingCell> {
        if (!state->has<engine::BoundBindingIds>() || !state->has<engine::OpsScriptSession>()) {
            return nullptr;
        }
        {
            // The block ends this borrow before the session is borrowed.
            auto bound = state->borrow<engine::BoundBindingIds>();
            if (!bound || !(*bound)->ids.contains(id)) return nullptr;
        }
        auto session = state->borrow<engine::OpsScriptSession>();
        if (!session || !(*session)->session) return nullptr;
        const auto& registry = (*session)->session->store.binding_registry;
        return registry ? registry->find(id) : nullptr;
    };
}

std::expected<BuildFrame, OpError> BuildFrame::enter(OpCall& call) {
    if (building(call.state())) return std::unexpected(reentered_error());
    return BuildFrame(call);
}

BuildFrame::BuildFrame(OpCall& call)
    : call_(&call), lookup_(isolate_binding_lookup(call)), releases_(releases_of(call.state())) {
    // Old slots are freed before this frame can push new callbacks.
    if (releases_) free_released(call.state(), *releases_);
    set_building(call.state(), true);
}

// Exactly one frame may lower the flag. The source gives up ownership, so destroying it after a
// move, as start_list does, leaves the flag up for the frame that is still reading.
BuildFrame::BuildFrame(BuildFrame&& other) noexcept
    : call_(other.call_), lookup_(std::move(other.lookup_)), releases_(std::move(other.releases_)),
      owns_(std::exchange(other.owns_, false)) {}

BuildFrame::~BuildFrame() {
    if (owns_) set_building(call_->state(), false);
}

v8::Local<v8::Context> BuildFrame::context() const { return call_->context(); }

PropReader BuildFrame::reader(v8::Local<v8::Object> props) const {
    return PropReader(call_->context(), props, lookup_);
}

SharedCallback BuildFrame::callback(v8::Local<v8::Object> props, std::string_view key) const {
    v8::Local<v8::Value> value;
    // This lookup can run a script getter, which is why it belongs inside the frame's life.
    if (!lookup_prop(call_->context(), props, key).ToLocal(&value) || !value->IsFunction()) {
        return nullptr;
    }
    if (!call_->state().has<engine::OpsCallbackTable>()) return nullptr;
    const std::uint64_t id = engine::api_ops::push_callback(*call_, value.As<v8::Function>());
    return std::make_shared<const ScriptCallback>(id, releases_);
}

} // namespace tarvex_widgets::extension
