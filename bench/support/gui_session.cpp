/*
 * Plays the GUI's part for one session without a window. The stream has to be started first;
 * running until a condition then pumps the io context, passes queued output through the recipe and
 * applies it to the session record, as a message loop would. Closing removes the record, waits for
 * the stream to end and joins the runtime threads. The queue, the recipe and the done flag are the
 * state these steps share.
 */
#include "support/gui_session.hpp"

#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "session/registry/runtime_thread_list.hpp"
#include "sessions/session_stream.hpp"
#include "subscription/queue_outlet.hpp"
#include "task/action.hpp"
#include "testing/run_until.hpp"

#include <boost/asio/co_spawn.hpp>

#include <algorithm>
#include <any>
#include <chrono>
#include <exception>
#include <fstream>
#include <memory>

namespace tarvex_bench {
namespace {

namespace sessions = tarvex_ui::sessions;
namespace subscription = tarvex_toolkit::subscription;
using namespace std::chrono_literals;

constexpr auto kGuiWait = 10s;

} // namespace

void write_gui_server(const std::filesystem::path& home, std::uint16_t port) {
    namespace config = tarvex_records::server_config;
    // The folders must exist before the profile is written, since an ofstream creates the file but
    // not its parents.
    std::filesystem::create_directories(home / "ice" / "profiles" / "Ayla");
    (void)config::update_server_config(
        home, "ice",
        {.host = "127.0.0.1", .port = port, .trusted_link_hosts = {}, .trust_all_links = false});
    std::ofstream(home / "ice" / "profiles" / "Ayla" / "profile.json")
        << config::profile_config_to_json({.caption = "Ayla the Bold", .send_on_connect = ""});
}

// Returns false when the session offers no output recipe or when that recipe is not a stream;
// nothing has been spawned then.
bool GuiSession::start_stream() {
    auto recipes = record().stream(id_).recipes();
    auto output = std::find_if(recipes.begin(), recipes.end(), [](const auto& recipe) {
        return recipe.identity.starts_with("stream:session-output:");
    });
    if (output == recipes.end()) return false;
    // Kept in the member because the list is local, while the stream and the recipe's deliver are
    // used long after this returns.
    recipe_ = *output;
    auto* stream = std::get_if<subscription::Stream>(&recipe_.source);
    if (!stream) return false;
    stream_done_ = false;
    // The completion handler captures `this`, so the object must outlive the stream. It sets the
    // flag whether the stream ended normally or with an exception, and close waits for it.
    boost::asio::co_spawn(
        io_, stream->run(std::make_shared<subscription::detail::QueueOutlet>(arrived_)),
        [this](const std::exception_ptr&) { stream_done_ = true; });
    return true;
}

bool GuiSession::run_until(const std::function<bool()>& done) { return run_until(done, kGuiWait); }

bool GuiSession::run_until(const std::function<bool()>& done, std::chrono::milliseconds wait) {
    return tarvex_testing::run_until(io_, wait, [&] {
        // The queue is emptied before the condition is tested, so `done` sees a record that has
        // all arrived events applied.
        while (!arrived_.empty()) {
            // Delivery wraps the queued value as the GUI's event type; the cast throws if the
            // recipe yields anything else.
            auto event = std::any_cast<tarvex_ui::sessions::SessionEvent>(
                recipe_.deliver(std::move(arrived_.front())));
            arrived_.pop_front();
            apply(sessions::record_message::Runtime{std::move(event)});
        }
        return done();
    });
}

bool GuiSession::is_loaded_and_ready() {
    const sessions::SessionRecord& shown = record();
    const auto& rows = shown.data.main_buffer->rows;
    // The empty check has to stand before front(), as the buffer may have no rows yet.
    return shown.runtime_tx.has_value() && !rows.empty() &&
           rows.front().line->text == "Loading session...";
}

// The order matters: the close actions are sent first, then the stream is given up to 10 seconds
// to end, and only then are the threads joined. If the stream does not end in time, this returns
// false without joining. With the record already gone there is nothing to send.
bool GuiSession::close() {
    // Closing is a task now: run its sends here, as the main window's task runner would.
    if (const auto closing = sessions::remove_session_record(sessions_, id_)) {
        tarvex_toolkit::task::run_sends(closing->actions());
    }
    if (!tarvex_testing::run_until(io_, kGuiWait, [&] { return stream_done_; })) return false;
    return tarvex_core::session::registry::runtime_thread_list_drain_and_join().has_value();
}

void GuiSession::apply(sessions::SessionRecordMessage message) {
    // Tested on every call, because a follow-up message can arrive after the record has been
    // removed.
    if (!sessions_.contains(id_)) return;
    // The update returns a task that is run at once, and any message it produces comes back
    // through this method, so a chain of follow-ups is finished before the first call returns.
    sessions::session_record_update(record(), std::move(message))
        .run_now([this](sessions::SessionRecordMessage next) { apply(std::move(next)); });
}

} // namespace tarvex_bench
