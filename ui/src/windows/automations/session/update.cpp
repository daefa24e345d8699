#include "windows/automations/session/update.hpp"

#include "windows/automations/package_index/requirement_index.hpp"
#include "windows/automations/package_page/running.hpp"
#include "windows/automations/session/tasks.hpp"

#include <fmt/format.h>

#include <utility>

namespace tarvex_ui::windows::automations::session {
namespace {

namespace runtime_automations = components::runtime_automations;
using tarvex_core::session::runtime::catalogue::CatalogueNoticeBatch;
using SessionUpdate = OwnPageUpdate<Message>;

SessionUpdate handle(SessionState& state, RuntimeAutomations notices, const AutomationsContext&) {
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

SessionUpdate handle(SessionState& state, SessionSnapshot snapshot, const AutomationsContext&) {
    state.snapshot = std::move(snapshot.snapshot);
    state.snapshot_received_at_ms = snapshot.received_at_ms;
    return {};
}

SessionUpdate handle(SessionState& state, PackagesBuilt built, const AutomationsContext& context) {
    state.package_build = std::move(built.report);
    package_index::KeySet left_out;
    if (state.package_build) {
        for (const auto& package : state.package_build->left_out)
            left_out.insert(package.specifier);
    }
    SessionUpdate update{.task = {}, .steps = {window_step::ReplaceLeftOut{std::move(left_out)}}};
    if (!state.package_build) return update;
    // The install's toast said it was enabled; this build tells whether it runs.
    if (!context.starting_package) return update;
    const std::string started = *context.starting_package;
    update.steps.emplace_back(window_step::SetStartingPackage{std::nullopt});
    const std::optional<std::string> reason =
        package_page::not_running_reason(state.package_build.get(), started);
    if (!reason) return update;
    update.steps.emplace_back(window_step::ShowStatus{
        .text = fmt::format("{} is installed but not running: {}",
                            package_index::last_path_segment(started), *reason),
        .tone = StatusTone::Failed});
    return update;
}

SessionUpdate handle(SessionState& state, ToggleParamNode toggle, const AutomationsContext&) {
    toggle_key(state.toggled_value_nodes, toggle.key);
    return {};
}

SessionUpdate handle(SessionState&, Inspect, const AutomationsContext& context) {
    return {.task = launch_inspector(context.session_id), .steps = {}};
}

SessionUpdate handle(SessionState&, InspectorLookedUp looked_up, const AutomationsContext&) {
    if (looked_up.launched) return {};
    return {.task = {},
            .steps = {window_step::ShowStatus{
                .text = "No inspector yet \u2014 it starts when the session connects. Reconnect "
                        "this session, then click Inspect again.",
                .tone = StatusTone::Done}}};
}

} // namespace

SessionUpdate session_update(SessionState& state, Message message,
                             const AutomationsContext& context) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit(
        [&](auto& alternative) { return handle(state, std::move(alternative), context); }, message);
}

} // namespace tarvex_ui::windows::automations::session
