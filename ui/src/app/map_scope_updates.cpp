#include "app/map_scope_updates.hpp"

#include "app/persist.hpp"
#include "mapper/mapper.hpp"
#include "sessions/session_maps.hpp"
#include "task/send.hpp"
#include "variant/ignored.hpp"
#include "variant/overloaded.hpp"

#include <chrono>
#include <set>
#include <vector>

namespace tarvex_ui::app {
namespace {

namespace records = tarvex_records;
namespace task = tarvex_toolkit::task;
namespace sm = sessions::session_message;
using records::map_keys::ScopeStatus;
using sessions::MapNoticeAction;

constexpr std::chrono::seconds kNoticeLifetime{8};
// Reports in a row in one map that tie it to the server.
constexpr std::uint32_t kReportsToAssociate = 10;

struct MappedSession {
    SessionRecord& record;
    tarvex_core::session::runtime::SharedMapper mapper;
};

std::optional<MappedSession> mapped_session(AppState& state, SessionId session) {
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end()) return std::nullopt;
    auto mapper = session_mapper(found->second);
    if (!mapper) return std::nullopt;
    return MappedSession{found->second, std::move(mapper)};
}

std::string server_of(const SessionRecord& record) {
    return std::string(record.server_name.view());
}

// Replaces the session's notice; a newer one wins, and each keeps its own full lifetime.
MapScopeTask show_session_notice(SessionRecord& record, std::string text, std::string button,
                                 MapNoticeAction action) {
    sessions::SessionData& data = record.data;
    data.notice = sessions::Notice{.text = std::move(text), .button = std::move(button)};
    data.notice_action = action;
    const std::uint64_t generation = ++data.notice_generation;
    return task::after(std::chrono::duration_cast<std::chrono::milliseconds>(kNoticeLifetime),
                       AppMessage(message::SessionRecordUpdate{
                           record_message::Session{sm::ExpireNotice{generation}}, record.id}));
}

MapScopeTask auto_associate_map(AppState& state, SessionId session, const ScopeTarget& target) {
    const std::optional<MappedSession> mapped = mapped_session(state, session);
    if (!mapped) return {};
    const std::string name = map_display_name(*mapped->mapper, target);
    const std::string server = server_of(mapped->record);
    records::map_keys::set_scope_server(state.map_scopes, target, server, true);
    MapScopeTask written = write_map_scopes(state);
    MapScopeTask notice =
        show_session_notice(mapped->record, "'" + name + "' now shows on " + server, "Undo",
                            MapNoticeAction{.kind = MapNoticeAction::Kind::Undo, .target = target});
    return task::batch<AppMessage>({std::move(written), std::move(notice)});
}

struct EditorHiddenMaps {
    std::set<AreaId> areas;
    std::set<records::map_keys::AtlasId> atlases;
};

struct EditorMapperSender {
    windows::map_editor::SharedMapperHandle mapper;

    bool send(EditorHiddenMaps hidden) const {
        mapper->set_hidden_maps(std::move(hidden.areas), std::move(hidden.atlases));
        return true;
    }
};

} // namespace

std::optional<ScopeTarget> map_scope_target(const tarvex_maps::mapper::Mapper& mapper,
                                            const AreaId& area) {
    if (tarvex_maps::mapper::mapper_is_area_ephemeral(mapper, area)) return std::nullopt;
    if (mapper.backend()->cloud_area_ids().contains(area)) return std::nullopt;
    const auto snapshot = mapper.snapshot();
    const auto found = snapshot->areas.find(area);
    if (found != snapshot->areas.end() && found->second->atlas_id) {
        return ScopeTarget{.kind = ScopeTarget::Kind::Atlas, .id = *found->second->atlas_id};
    }
    return ScopeTarget{.kind = ScopeTarget::Kind::Area, .id = area};
}

std::string map_display_name(const tarvex_maps::mapper::Mapper& mapper, const ScopeTarget& target) {
    const auto snapshot = mapper.snapshot();
    if (target.kind == ScopeTarget::Kind::Area) {
        const auto found = snapshot->areas.find(target.id);
        return found == snapshot->areas.end() ? "This map" : found->second->name;
    }
    for (const auto& [id, index] : snapshot->areas) {
        if (index->atlas_id == target.id && index->atlas_name) return *index->atlas_name;
    }
    // Area files of the local tier leave the atlas's name out: its own record has it.
    if (auto named = mapper.backend()->atlas_name(target.id)) return std::move(*named);
    return "This map";
}

MapScopeTask write_map_scopes(AppState& state) {
    for (const auto& [id, record] : state.sessions) {
        if (const auto mapper = session_mapper(record)) {
            sessions::set_session_map_scopes(*mapper, state.map_scopes, record.server_name.view());
        }
    }
    // Every map editor sees the changed scopes at once, whether or not the file write succeeds.
    std::vector<MapScopeTask> tasks;
    for (const auto& [id, editor] : windows_of<windows::map_editor::State>(state)) {
        windows::map_editor::set_editor_map_scopes(editor, state.map_scopes);
        if (const auto& mapper = windows::map_editor::editor_mapper(editor)) {
            tasks.push_back(hand_editor_map_scopes(
                mapper, state.map_scopes, windows::map_editor::editor_server_name(editor)));
        }
    }
    if (state.services.home) {
        tasks.push_back(persist_in_background(
            "map-scopes.json", [home = *state.services.home, scopes = state.map_scopes] {
                return records::map_keys::write_map_scopes(home, scopes);
            }));
    }
    return task::batch<AppMessage>(std::move(tasks));
}

MapScopeTask hand_editor_map_scopes(windows::map_editor::SharedMapperHandle mapper,
                                    const records::map_keys::MapScopes& scopes,
                                    const std::string& server) {
    EditorHiddenMaps hidden{.areas = records::map_keys::hidden_area_ids(scopes, server),
                            .atlases = records::map_keys::hidden_atlas_ids(scopes, server)};
    // A handle takes every set, so nothing is refused.
    return task::send_to("hand map scopes", EditorMapperSender{std::move(mapper)},
                         std::vector<EditorHiddenMaps>{std::move(hidden)}, [] {});
}

MapScopeTask associate_used_map(AppState& state, SessionId session, const AreaId& area) {
    const std::optional<MappedSession> mapped = mapped_session(state, session);
    if (!mapped) return {};
    const std::optional<ScopeTarget> target = map_scope_target(*mapped->mapper, area);
    if (!target) return {};
    if (records::map_keys::scope_status(state.map_scopes, *target, server_of(mapped->record)) !=
        ScopeStatus::Unscoped) {
        return {};
    }
    if (mapped->record.data.map_scope_prompt.suppressed.contains(*target)) return {};
    return auto_associate_map(state, session, *target);
}

MapScopeTask track_current_map(AppState& state, SessionId session, const AreaId& area) {
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end()) return {};
    sessions::MapScopePrompt& prompt = found->second.data.map_scope_prompt;
    const auto mapper = session_mapper(found->second);
    const std::optional<ScopeTarget> target =
        mapper ? map_scope_target(*mapper, area) : std::nullopt;
    if (!target ||
        records::map_keys::scope_status(state.map_scopes, *target, server_of(found->second)) !=
            ScopeStatus::Unscoped ||
        prompt.suppressed.contains(*target)) {
        prompt.candidate.reset();
        return {};
    }
    if (prompt.candidate != target) {
        prompt.candidate = target;
        prompt.candidate_count = 1;
        return {};
    }
    if (++prompt.candidate_count < kReportsToAssociate) return {};
    prompt.candidate.reset();
    return auto_associate_map(state, session, *target);
}

MapScopeTask associate_created_map(AppState& state, SessionId session, const AreaId& area) {
    if (!state.cloud.handle.account.load()->signed_in) return {};
    const std::optional<MappedSession> mapped = mapped_session(state, session);
    if (!mapped) return {};
    const std::optional<ScopeTarget> target = map_scope_target(*mapped->mapper, area);
    if (!target) return {};
    const std::string server = server_of(mapped->record);
    if (records::map_keys::scope_status(state.map_scopes, *target, server) ==
        ScopeStatus::AssociatedHere) {
        return {};
    }
    records::map_keys::set_scope_server(state.map_scopes, *target, server, true);
    return write_map_scopes(state);
}

MapScopeTask notify_map_match_elsewhere(AppState& state, SessionId session,
                                        const ScopeTarget& target,
                                        std::optional<std::string> name) {
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end()) return {};
    SessionRecord& record = found->second;
    if (records::map_keys::scope_status(state.map_scopes, target, server_of(record)) !=
        ScopeStatus::OtherServersOnly) {
        return {};
    }
    std::string map_name;
    if (name && !name->empty()) {
        map_name = std::move(*name);
    } else if (const auto mapper = session_mapper(record)) {
        map_name = map_display_name(*mapper, target);
    } else {
        map_name = "another map";
    }
    std::string servers;
    for (const std::string& server : records::map_keys::scope_servers(state.map_scopes, target)) {
        if (!servers.empty()) servers += ", ";
        servers += server;
    }
    if (servers.empty()) servers = "another server";
    if (!record.data.map_scope_prompt.notified.insert(target).second) return {};
    return show_session_notice(
        record, "Rooms here match '" + map_name + "' (shown on " + servers + ")", "Show here too",
        MapNoticeAction{.kind = MapNoticeAction::Kind::ShowHere, .target = target});
}

MapScopeTask map_scope_event(AppState& state, SessionId session,
                             const tarvex_core::session::runtime::SessionEvent& event) {
    namespace runtime_event = tarvex_core::session::runtime::event;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const runtime_event::MapAreaUsed& used) {
                return associate_used_map(state, session, used.area);
            },
            [&](const runtime_event::MapRoom& location) {
                return track_current_map(state, session, location.area);
            },
            [&](const runtime_event::MapAreaNotice& created) {
                return associate_created_map(state, session, created.area);
            },
            [&](const runtime_event::MapRescueOffer& offer) {
                // The match's map is its atlas when it has one.
                const ScopeTarget target =
                    offer.linked_area
                        ? ScopeTarget{.kind = ScopeTarget::Kind::Atlas, .id = *offer.linked_area}
                        : ScopeTarget{.kind = ScopeTarget::Kind::Area, .id = offer.area};
                std::optional<std::string> name;
                if (offer.name) name = std::string(offer.name->view());
                return notify_map_match_elsewhere(state, session, target, std::move(name));
            },
            // Nothing else a session reports concerns the scopes of its maps.
            tarvex_platform::variant::Ignored<
                MapScopeTask, runtime_event::RuntimeReady, runtime_event::Connected,
                runtime_event::Disconnected, runtime_event::OutputBatch,
                runtime_event::HotkeysCleared, runtime_event::HotkeyAdded,
                runtime_event::HotkeyRemoved, runtime_event::LineEdited, runtime_event::PaneOpened,
                runtime_event::PaneRemoved, runtime_event::PaneUpdated, runtime_event::StoreChanged,
                runtime_event::PasswordModeChanged>{},
        },
        static_cast<const tarvex_core::session::runtime::SessionEventKinds&>(event));
}

MapScopeTask apply_map_notice_action(AppState& state, SessionId session) {
    const auto found = state.sessions.find(session);
    if (found == state.sessions.end()) return {};
    sessions::SessionData& data = found->second.data;
    const bool had_notice = data.notice.has_value();
    data.notice.reset();
    const std::optional<MapNoticeAction> action = std::exchange(data.notice_action, std::nullopt);
    if (!had_notice || !action) return {};
    const std::string server = server_of(found->second);
    if (action->kind == MapNoticeAction::Kind::ShowHere) {
        records::map_keys::set_scope_server(state.map_scopes, action->target, server, true);
    } else {
        data.map_scope_prompt.suppressed.insert(action->target);
        if (data.map_scope_prompt.candidate == action->target)
            data.map_scope_prompt.candidate.reset();
        records::map_keys::set_scope_server(state.map_scopes, action->target, server, false);
    }
    return write_map_scopes(state);
}

} // namespace tarvex_ui::app
