#include "app/session_records.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "session/registry/session_registry.hpp"
#include "sessions/session_update.hpp"

namespace tarvex_ui::app {
namespace {

namespace logging = tarvex_platform::logging;
namespace action = tarvex_core::session::runtime::action;
using tarvex_core::session::runtime::RuntimeAction;

constexpr logging::Target kLog{"tarvex_ui::app"};

} // namespace

tarvex_toolkit::task::Task<SessionRecordMessage>
session_record_update(SessionRecord& record, SessionRecordMessage message) {
    // The session's own messages and its runtime's events are the session update's.
    std::optional<sessions::SessionMessage> own;
    if (auto* runtime = std::get_if<record_message::Runtime>(&message)) {
        own = sessions::session_message::Runtime{std::move(runtime->event)};
    } else if (auto* session = std::get_if<record_message::Session>(&message)) {
        own = std::move(session->message);
    }
    if (own) {
        return sessions::session_update(record, std::move(*own))
            .map([](sessions::SessionMessage next) {
                return SessionRecordMessage(record_message::Session{std::move(next)});
            });
    }
    if (std::holds_alternative<record_message::Reload>(message)) {
        return sessions::session_send_runtime_message(record, action::Reload{});
    }
    return {};
}

bool remove_session_record(SessionRecords& sessions, SessionId id) {
    auto node = sessions.extract(id);
    if (node.empty()) return false;
    // The runtime may already be gone; then there is nothing left to close. One that has not
    // reported ready yet is reached through its registry entry, or it would run on, connected,
    // until the program exits.
    if (node.mapped().runtime_tx) {
        (void)node.mapped().runtime_tx->send(action::Close{});
    } else if (const auto handle = tarvex_core::session::registry::session_registry_get(id)) {
        (void)(*handle)->runtime_tx.send(action::Close{});
    }
    return true;
}

tarvex_core::session::runtime::SharedMapper session_mapper(const SessionRecord& record) {
    return record.data.params ? record.data.params->mapper : nullptr;
}

void wake_session_mappers(const SessionRecords& sessions) {
    for (const auto& [id, record] : sessions) {
        if (const auto mapper = session_mapper(record)) mapper->wake_sync();
    }
}

} // namespace tarvex_ui::app
