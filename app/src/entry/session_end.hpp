#pragma once

class QObject;

namespace tarvex_app::entry {

/// Catches SIGTERM, the signal a desktop session's end (or a service manager) sends, and
/// remembers it until the event loop can act on it. Install first thing in the process.
void catch_session_end();

/// Ends the running event loop (exit code 0) once SIGTERM arrives, also for one that arrived
/// before this call. Needs the application object; `owner` keeps the watcher alive.
void quit_on_session_end(QObject& owner);

} // namespace tarvex_app::entry
