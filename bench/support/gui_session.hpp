#pragma once

#include "sessions/session_records.hpp"
#include "subscription/subscription.hpp"

#include <boost/asio/io_context.hpp>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>

namespace tarvex_bench {

/// A game server "ice" at 127.0.0.1:`port` with a profile "Ayla", below `home`.
void write_gui_server(const std::filesystem::path& home, std::uint16_t port);

/// The application's part of one open session, run on this thread: the subscription's output
/// stream on an io_context, the session record update and the tasks it returns at once.
class GuiSession {
public:
    GuiSession(tarvex_ui::sessions::SessionRecords& sessions, tarvex_ui::sessions::SessionId id)
        : sessions_(sessions), id_(id) {}
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

    /// Starts the session's runtime the way the toolkit starts its subscription.
    [[nodiscard]] bool start_stream();
    /// Delivers what the runtime sends until `done` holds; false after ten seconds without.
    [[nodiscard]] bool run_until(const std::function<bool()>& done);
    /// The same with a deadline of `wait`.
    [[nodiscard]] bool run_until(const std::function<bool()>& done, std::chrono::milliseconds wait);

    /// The record is on screen as loading: its main pane holds the open "Loading session..."
    /// row, and the runtime has reported ready.
    [[nodiscard]] bool is_loaded_and_ready();
    [[nodiscard]] bool is_connected() { return record().data.connected; }
    [[nodiscard]] tarvex_ui::sessions::SessionRecord& record() { return sessions_.at(id_); }

    /// Closes the session as the main window does and joins its runtime thread.
    [[nodiscard]] bool close();

private:
    void apply(tarvex_ui::sessions::SessionRecordMessage message);

    tarvex_ui::sessions::SessionRecords& sessions_;
    tarvex_ui::sessions::SessionId id_;
    boost::asio::io_context io_;
    tarvex_toolkit::subscription::Recipe recipe_;
    std::deque<tarvex_toolkit::element::AnyMessage> arrived_;
    // Nothing to wait for until the stream runs.
    bool stream_done_ = true;
};

} // namespace tarvex_bench
