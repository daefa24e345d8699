#pragma once

#include "extension/prop_reader.hpp"
#include "extension/widget_message.hpp"
#include "ops/errors.hpp"

#include <v8.h>

#include <expected>
#include <memory>
#include <optional>

namespace tarvex_jsrt::ops {
class OpCall;
}

namespace tarvex_widgets::extension {

/// "widgets: a prop getter may not call widget operations".
[[nodiscard]] tarvex_jsrt::ops::OpError reentered_error();

/// Refuses a widget operation called from inside a builder's prop reads.
[[nodiscard]] std::expected<void, tarvex_jsrt::ops::OpError>
check_not_building(tarvex_jsrt::ops::OpCall& call);

/// One builder call: marks the isolate as building for its life, frees the callback slots that
/// released elements handed back, and gives the props reader and callback handles over the
/// isolate's own store bindings and callback table. Lives on the runtime thread, inside the op.
class BuildFrame {
public:
    /// Fails when a builder of this isolate is already reading its props.
    [[nodiscard]] static std::expected<BuildFrame, tarvex_jsrt::ops::OpError>
    enter(tarvex_jsrt::ops::OpCall& call);

    BuildFrame(BuildFrame&& other) noexcept;
    BuildFrame(const BuildFrame&) = delete;
    BuildFrame& operator=(const BuildFrame&) = delete;
    BuildFrame& operator=(BuildFrame&&) = delete;
    ~BuildFrame();

    [[nodiscard]] PropReader reader(v8::Local<v8::Object> props) const;
    /// `props[key]` when it is a function, kept in the isolate's callback table; none for any
    /// other value or a throwing getter.
    [[nodiscard]] SharedCallback callback(v8::Local<v8::Object> props, std::string_view key) const;
    [[nodiscard]] const BindingLookup& lookup() const { return lookup_; }
    [[nodiscard]] v8::Local<v8::Context> context() const;

private:
    explicit BuildFrame(tarvex_jsrt::ops::OpCall& call);

    tarvex_jsrt::ops::OpCall* call_;
    BindingLookup lookup_;
    std::shared_ptr<CallbackReleases> releases_;
    bool owns_ = true;
};

/// Resolves binding ids the way the calling isolate may: ids its own `bind` returned, looked up
/// in the session's binding registry. Null for any other id, or outside a session.
[[nodiscard]] BindingLookup isolate_binding_lookup(tarvex_jsrt::ops::OpCall& call);

} // namespace tarvex_widgets::extension
