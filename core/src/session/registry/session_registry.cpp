/*
 * Holds two process-wide tables keyed by session id, one of shared session handles and one of
 * script inspector addresses. Each table has its own mutex, and lookups hand back copies made
 * under it, so callers keep no reference into a map. Registering and the inspector calls touch one
 * table, while unregistering a session also drops its inspector address.
 */
#include "session/registry/session_registry.hpp"

#include "logging/log.hpp"

#include <mutex>
#include <unordered_map>

namespace tarvex_core::session::registry {

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::registry"};

// Lock order: the session registry before the inspector registry; only unregistering holds both.
struct SessionTable {
    std::mutex lock;
    std::unordered_map<SessionId, SharedSessionHandle> sessions;
};

struct InspectorTable {
    std::mutex lock;
    std::unordered_map<SessionId, boost::asio::ip::tcp::endpoint> addresses;
};

// Built on the first call, which the language makes thread-safe, so no static initialisation order
// matters.
SessionTable& session_table() {
    static SessionTable table;
    return table;
}

InspectorTable& inspector_table() {
    static InspectorTable table;
    return table;
}

} // namespace

void session_registry_register(SessionId id, SharedSessionHandle handle) {
    SessionTable& table = session_table();
    {
        const std::scoped_lock guard(table.lock);
        table.sessions.insert_or_assign(id, std::move(handle));
    }
    // Logged once the inner scope has released the lock, so writing the message does not hold up
    // other users of the table.
    logging::info(kLog, "Registered session {} in global registry", id);
}

std::optional<SharedSessionHandle> session_registry_get(SessionId id) {
    SessionTable& table = session_table();
    const std::scoped_lock guard(table.lock);
    const auto found = table.sessions.find(id);
    if (found == table.sessions.end()) return std::nullopt;
    // Copies the shared pointer while the lock is held; the copy then keeps the handle alive on
    // its own.
    return found->second;
}

// The list is a snapshot: a session may be unregistered before the caller looks its id up, so a
// later get may still return none.
std::vector<SessionId> session_registry_ids() {
    SessionTable& table = session_table();
    const std::scoped_lock guard(table.lock);
    std::vector<SessionId> ids;
    ids.reserve(table.sessions.size());
    for (const auto& [id, handle] : table.sessions)
        ids.push_back(id);
    return ids;
}

void session_registry_for_each(
    const std::function<void(SessionId, const SharedSessionHandle&)>& visit) {
    SessionTable& table = session_table();
    // Held across the whole walk, so a slow `visit` holds up registering, lookup and unregistering
    // on other threads.
    const std::scoped_lock guard(table.lock);
    for (const auto& [id, handle] : table.sessions)
        visit(id, handle);
}

void session_registry_unregister(SessionId id) {
    SessionTable& sessions = session_table();
    // Declared outside the locked block so that it outlives the guard; the handle it takes over is
    // dropped when the function returns.
    SharedSessionHandle released;
    bool was_registered = false;
    {
        const std::scoped_lock session_guard(sessions.lock);
        {
            InspectorTable& inspectors = inspector_table();
            const std::scoped_lock inspector_guard(inspectors.lock);
            // Done before the session is looked up, so an address recorded for an unregistered id
            // is cleared as well.
            inspectors.addresses.erase(id);
        }
        const auto found = sessions.sessions.find(id);
        was_registered = found != sessions.sessions.end();
        if (was_registered) {
            // Released after the lock: dropping the last sender may wake other threads.
            released = std::move(found->second);
            sessions.sessions.erase(found);
        }
    }
    if (was_registered) {
        logging::info(kLog, "Unregistered session {} from global registry", id);
    } else {
        logging::warn(kLog, "Attempted to unregister non-existent session {}", id);
    }
}

void inspector_registry_insert(SessionId id, boost::asio::ip::tcp::endpoint address) {
    InspectorTable& table = inspector_table();
    const std::scoped_lock guard(table.lock);
    table.addresses.insert_or_assign(id, address);
}

void inspector_registry_remove(SessionId id) {
    InspectorTable& table = inspector_table();
    const std::scoped_lock guard(table.lock);
    table.addresses.erase(id);
}

std::optional<boost::asio::ip::tcp::endpoint> inspector_registry_lookup(SessionId id) {
    InspectorTable& table = inspector_table();
    const std::scoped_lock guard(table.lock);
    const auto found = table.addresses.find(id);
    if (found == table.addresses.end()) return std::nullopt;
    return found->second;
}

} // namespace tarvex_core::session::registry
