/*
 * Script operations that mount, remove, toggle and look up widgets in the session's registry, plus
 * the sweep that clears out widgets of packages no longer loaded. The three writing operations go
 * through `writable`, which hands back the registry only once every check has held. The two
 * reading ones check just for a running builder and for reach, and answer empty or false for a
 * creator out of reach. A creator arrives as JSON text that is parsed only to decide about
 * packages; the raw text itself is what goes into the widget key.
 */
#include "extension/widget_ops.hpp"

#include "api_ops/op_frame.hpp"
#include "automations/creator.hpp"
#include "extension/build_frame.hpp"
#include "extension/widgets_state.hpp"
#include "json/reader.hpp"
#include "logging/log.hpp"
#include "ops/op_binding.hpp"
#include "ops_state.hpp"
#include "text/ascii.hpp"

#include <v8.h>

#include <optional>
#include <string>
#include <variant>

namespace tarvex_widgets::extension {
namespace {

namespace engine = tarvex_engine;
namespace records = tarvex_records;
using tarvex_jsrt::ops::ErrorClass;
using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::ops::OpError;
using tarvex_jsrt::ops::Truthy;
using tarvex_jsrt::ops::Wrapped;
using tarvex_jsrt::runtime::OpState;
using widget::WidgetKey;

constexpr tarvex_platform::logging::Target kLog{"tarvex_widgets::extension"};
constexpr std::string_view kNotOwnWidgets = "tarvex: a package may only change its own widgets";

// A state without the entry and a borrow that fails both come back as no registry, so callers have
// one case to handle. The root is copied out, so the borrow ends here and is not held while the
// registry is changed.
std::optional<widget::WidgetRoot> registry_of(OpState& state) {
    if (!state.has<WidgetsRegistry>()) return std::nullopt;
    auto held = state.borrow<WidgetsRegistry>();
    if (!held) return std::nullopt;
    return (*held)->root;
}

// The package a creator text names, when it is a package creator at all.
std::optional<records::automations::Creator::Package> package_creator(std::string_view creator) {
    tarvex_platform::json::Reader reader(creator);
    auto parsed = records::automations::creator_deserialize(reader);
    // Both the parse and the reader's finish have to succeed. Otherwise the text counts as no
    // package, which denies a package isolate access and spares the widget in the unload sweep.
    if (!parsed || !reader.finish()) return std::nullopt;
    if (auto* package = std::get_if<records::automations::Creator::Package>(&parsed->value)) {
        return std::move(*package);
    }
    return std::nullopt;
}

// A sandboxed package's isolate reaches only its own package's widgets, at any version; the
// main isolate reaches every creator's.
bool may_reach(OpState& state, std::string_view creator) {
    const records::automations::IsolateId isolate = engine::api_ops::clone_isolate_id(state);
    const auto* own = std::get_if<records::automations::IsolateId::Package>(&isolate.value);
    // An isolate that is not a package's gets through without the creator text being parsed.
    if (own == nullptr) return true;
    const auto named = package_creator(creator);
    using tarvex_platform::text::to_ascii_lowercase;
    // Owner and name compare without regard to ASCII case, and the version is left out: a package
    // at 2.0 still reaches the widgets it mounted at 1.0. A creator that is no package leaves
    // `named` empty, so the answer is false.
    return named && to_ascii_lowercase(named->owner) == to_ascii_lowercase(own->owner.str()) &&
           to_ascii_lowercase(named->name) == to_ascii_lowercase(own->name.str());
}

// The gate of the three writing operations: not inside a builder, the widgets grant, then
// the caller's own widgets; the registry to write to.
std::expected<widget::WidgetRoot, OpError> writable(OpCall& call, std::string_view creator) {
    // The builder check comes first, so a getter that runs while props are being read gets that
    // error whatever its grant or creator.
    if (auto outside = check_not_building(call); !outside) {
        return std::unexpected(outside.error());
    }
    OpState& state = call.state();
    if (auto granted = engine::api_ops::check_grant(state, engine::api_ops::Grant::Widgets);
        !granted) {
        return std::unexpected(
            OpError{.error_class = ErrorClass::Error, .message = granted.error().text()});
    }
    if (!may_reach(state, creator)) {
        return std::unexpected(
            OpError{.error_class = ErrorClass::Error, .message = std::string(kNotOwnWidgets)});
    }
    auto root = registry_of(state);
    if (!root) {
        return std::unexpected(OpError{.error_class = ErrorClass::Error,
                                       .message = "widgets: this session has no widget registry"});
    }
    return std::move(*root);
}

std::expected<void, OpError> op_tarvex_widget_create(OpCall& call, std::string creator,
                                                     std::string name, Wrapped<Element> root,
                                                     std::int32_t target) {
    // Has to run before the key is made: `writable` only views `creator`, which is moved from
    // below.
    auto registry = writable(call, creator);
    if (!registry) return std::unexpected(registry.error());
    std::optional<std::int32_t> pane;
    // Scripts pass a plain integer, so a negative target stands for no pane: -1 leaves `pane`
    // empty, while 0 is pane 0.
    if (target >= 0) pane = target;
    registry->upsert(WidgetKey{std::move(creator), std::move(name)}, root.payload->render, pane);
    return {};
}

std::expected<void, OpError> op_tarvex_widget_remove(OpCall& call, std::string creator,
                                                     std::string name) {
    auto registry = writable(call, creator);
    if (!registry) return std::unexpected(registry.error());
    registry->remove(WidgetKey{std::move(creator), std::move(name)});
    return {};
}

std::expected<void, OpError> op_tarvex_widget_set_enabled(OpCall& call, std::string creator,
                                                          std::string name, Truthy enabled) {
    auto registry = writable(call, creator);
    if (!registry) return std::unexpected(registry.error());
    registry->set_enabled(WidgetKey{std::move(creator), std::move(name)}, enabled.value);
    return {};
}

std::expected<std::vector<std::string>, OpError> op_tarvex_widget_list(OpCall& call,
                                                                       std::string creator) {
    if (auto outside = check_not_building(call); !outside) {
        return std::unexpected(outside.error());
    }
    auto registry = registry_of(call.state());
    // No grant is asked for here. A missing registry and a creator out of reach both give an empty
    // list, which a script cannot tell from a creator without widgets.
    if (!registry || !may_reach(call.state(), creator)) return std::vector<std::string>{};
    return registry->names_of(creator);
}

std::expected<bool, OpError> op_tarvex_widget_exists(OpCall& call, std::string creator,
                                                     std::string name) {
    if (auto outside = check_not_building(call); !outside) {
        return std::unexpected(outside.error());
    }
    auto registry = registry_of(call.state());
    // False covers a missing registry and a creator out of reach as well as a widget that is not
    // there.
    if (!registry || !may_reach(call.state(), creator)) return false;
    return registry->exists(WidgetKey{std::move(creator), std::move(name)});
}

} // namespace

std::size_t remove_unloaded_package_widgets(widget::WidgetRoot& root,
                                            const engine::PackageLoaded& loaded) {
    const std::size_t removed = root.remove_where([&](const WidgetKey& key) {
        const auto package = package_creator(key.creator);
        // Unlike in `may_reach`, the version counts: with only 2.0 loaded, a widget mounted by 1.0
        // of the same package goes. Creators that do not parse as a package are kept.
        return package && !loaded(package->owner, package->name, package->version);
    });
    if (removed > 0) {
        tarvex_platform::logging::info(kLog, "Unmounted {} widget(s) of packages no longer loaded",
                                       removed);
    }
    return removed;
}

// The names given here have to match `kOpNames` letter for letter, since `ops_in_table_order`
// finds declarations by name.
std::vector<tarvex_jsrt::runtime::OpDecl> registry_ops() {
    using tarvex_jsrt::ops::sync_op;
    return {
        sync_op<op_tarvex_widget_create>("op_tarvex_widget_create"),
        sync_op<op_tarvex_widget_remove>("op_tarvex_widget_remove"),
        sync_op<op_tarvex_widget_set_enabled>("op_tarvex_widget_set_enabled"),
        sync_op<op_tarvex_widget_list>("op_tarvex_widget_list"),
        sync_op<op_tarvex_widget_exists>("op_tarvex_widget_exists"),
    };
}

} // namespace tarvex_widgets::extension
