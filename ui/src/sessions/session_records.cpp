#include "sessions/session_records.hpp"

#include "logging/log.hpp"
#include "mapper/mapper.hpp"
#include "session/registry/session_registry.hpp"
#include "sessions/session_update.hpp"
#include "task/send.hpp"

#include <string>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace logging = tarvex_platform::logging;
namespace action = tarvex_core::session::runtime::action;
using tarvex_core::session::runtime::RuntimeAction;

// The target it always logged under, which saved logs and their filters name.
constexpr logging::Target kLog{"tarvex_ui::app"};

} // namespace

tarvex_toolkit::task::Task<SessionRecordMessage>
session_record_update(SessionRecord& record, SessionRecordMessage message) {
    // The session's own messages and its runtime's events are the session update's.
    std::optional<SessionMessage> own;
    if (auto* runtime = std::get_if<record_message::Runtime>(&message)) {
        own = session_message::Runtime{std::move(runtime->event)};
    } else if (auto* session = std::get_if<record_message::Session>(&message)) {
        own = std::move(session->message);
    }
    if (own) {
        return session_update(record, std::move(*own)).map([](SessionMessage next) {
            return SessionRecordMessage(record_message::Session{std::move(next)});
        });
    }
    if (std::holds_alternative<record_message::Reload>(message)) {
        return session_send_runtime_message(record, action::Reload{});
    }
    return {};
}

std::optional<tarvex_toolkit::task::Command> remove_session_record(SessionRecords& sessions,
                                                                   SessionId id) {
    auto node = sessions.extract(id);
    if (node.empty()) return std::nullopt;
    // The runtime may already be gone; then there is nothing left to close.
    const auto refused = [id] {
        logging::debug(kLog, "session {}: its runtime had already ended at its close", id);
    };
    if (node.mapped().runtime_tx) {
        return tarvex_toolkit::task::send_to(std::string(kCloseSessionTask),
                                             *node.mapped().runtime_tx,
                                             std::vector<RuntimeAction>{action::Close{}}, refused);
    }
    // One that has not reported ready yet is reached through its registry entry when the task
    // runs; one not even registered then ends on its own once nobody reads its output.
    return tarvex_toolkit::task::send_to(std::string(kCloseSessionTask), RegisteredRuntime{id},
                                         std::vector<RuntimeAction>{action::Close{}}, refused);
}

bool RegisteredRuntime::send(RuntimeAction action) const {
    const auto handle = tarvex_core::session::registry::session_registry_get(session);
    return handle && (*handle)->runtime_tx.send(std::move(action)).has_value();
}

tarvex_core::session::runtime::SharedMapper session_mapper(const SessionRecord& record) {
    return record.data.params ? record.data.params->mapper : nullptr;
}

void wake_session_mappers(const SessionRecords& sessions) {
    for (const auto& [id, record] : sessions) {
        if (const auto mapper = session_mapper(record)) mapper->wake_sync();
    }
}

} // namespace tarvex_ui::sessions
