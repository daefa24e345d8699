#include "windows/automations/session/update.hpp"

#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_page/running.hpp"
#include "windows/automations/steps.hpp"
#include "windows/automations/tasks.hpp"

#include <fmt/format.h>

#include <utility>

namespace tarvex_ui::windows::automations::session {
namespace {

namespace runtime_automations = components::runtime_automations;
using tarvex_core::session::runtime::catalogue::CatalogueNoticeBatch;

Update handle(State& state, RuntimeAutomations notices) {
    const CatalogueNoticeBatch& batch = notices.notices;
    if (!batch.notices) return {};
    switch (batch.kind) {
    case CatalogueNoticeBatch::Kind::Snapshot:
        runtime_automations::item_map_rebuild(state.item_map, *batch.notices);
        return {};
    case CatalogueNoticeBatch::Kind::Delta:
        runtime_automations::automation_deltas(state.item_map, *batch.notices);
        return {};
    }
    return {};
}

Update handle(State& state, SessionSnapshot snapshot) {
    state.session_snapshot = std::move(snapshot.snapshot);
    state.snapshot_received_at_ms = snapshot.received_at_ms;
    return {};
}

Update handle(State& state, PackagesBuilt built) {
    state.package_build = std::move(built.report);
    package_index::KeySet left_out;
    if (state.package_build) {
        for (const auto& package : state.package_build->left_out)
            left_out.insert(package.specifier);
    }
    state.packages.index.replace_left_out(std::move(left_out));
    if (!state.package_build) return {};
    // The install's toast said it was enabled; this build tells whether it runs.
    const std::optional<std::string> started = std::exchange(state.starting_package, std::nullopt);
    if (!started) return {};
    const std::optional<std::string> reason = package_page::not_running_reason(state, *started);
    if (!reason) return {};
    return {.task = show_status(state,
                                fmt::format("{} is installed but not running: {}",
                                            package_index::last_path_segment(*started), *reason),
                                StatusTone::Failed),
            .request = std::nullopt};
}

Update handle(State& state, ToggleParamNode toggle) {
    toggle_key(state.toggled_value_nodes, toggle.key);
    return {};
}

Update handle(State& state, Inspect) {
    return {.task = tasks::launch_inspector(state.session), .request = std::nullopt};
}

Update handle(State& state, InspectorLookedUp looked_up) {
    if (looked_up.launched) return {};
    return {.task = show_status(state, "No inspector yet \u2014 it starts when the session "
                                       "connects. Reconnect this session, then click Inspect "
                                       "again."),
            .request = std::nullopt};
}

} // namespace

Update session_update(State& state, Message message) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

} // namespace tarvex_ui::windows::automations::session
