#include "app/session_records.hpp"
#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "session/registry/runtime_thread_list.hpp"
#include "sessions/open_session.hpp"
#include "sessions/session_stream.hpp"
#include "subscription/queue_outlet.hpp"
#include "task/action.hpp"
#include "testing/mud_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

namespace {

namespace sessions = tarvex_ui::sessions;
namespace app = tarvex_ui::app;
namespace subscription = tarvex_toolkit::subscription;
namespace task = tarvex_toolkit::task;
using namespace std::chrono_literals;

constexpr auto kWait = 10s;

// The application's part of one open session, run on this thread: the subscription's output
// stream on an io_context, the session record update and the tasks it returns at once.
class OpenSession {
public:
    OpenSession(app::SessionRecords& sessions, app::SessionId id) : sessions_(sessions), id_(id) {}
    OpenSession(const OpenSession&) = delete;
    OpenSession& operator=(const OpenSession&) = delete;

    // Starts the session's runtime the way the toolkit starts its subscription.
    bool start_stream() {
        auto recipes = record().stream(id_).recipes();
        auto output = std::find_if(recipes.begin(), recipes.end(), [](const auto& recipe) {
            return recipe.identity.starts_with("stream:session-output:");
        });
        if (output == recipes.end()) return false;
        recipe_ = *output;
        auto* stream = std::get_if<subscription::Stream>(&recipe_.source);
        if (!stream) return false;
        stream_done_ = false;
        boost::asio::co_spawn(
            io_, stream->run(std::make_shared<subscription::detail::QueueOutlet>(arrived_)),
            [this](const std::exception_ptr&) { stream_done_ = true; });
        return true;
    }

    bool run_until(const std::function<bool()>& done) {
        return tarvex_testing::run_until(io_, kWait, [&] {
            while (!arrived_.empty()) {
                auto event = std::any_cast<sessions::SessionEvent>(
                    recipe_.deliver(std::move(arrived_.front())));
                arrived_.pop_front();
                apply(app::record_message::Runtime{std::move(event)});
            }
            return done();
        });
    }

    // The record is on screen as loading: its main pane holds the open "Loading session..."
    // row, and the runtime has reported ready.
    [[nodiscard]] bool is_loaded_and_ready() {
        const app::SessionRecord& shown = record();
        const auto& rows = shown.data.main_buffer->rows;
        return shown.runtime_tx.has_value() && !rows.empty() &&
               rows.front().line->text == "Loading session...";
    }
    [[nodiscard]] bool is_connected() { return record().data.connected; }

    // Closes the session as the main window does and joins its runtime thread.
    bool close() {
        if (const auto closing = app::remove_session_record(sessions_, id_)) {
            task::run_sends(closing->actions());
        }
        if (!tarvex_testing::run_until(io_, kWait, [&] { return stream_done_; })) return false;
        return tarvex_core::session::registry::runtime_thread_list_drain_and_join().has_value();
    }

private:
    app::SessionRecord& record() { return sessions_.at(id_); }

    void apply(app::SessionRecordMessage message) {
        if (!sessions_.contains(id_)) return;
        run(app::session_record_update(record(), std::move(message)));
    }
    void run(const task::Task<app::SessionRecordMessage>& work) {
        work.run_now([this](app::SessionRecordMessage message) { apply(std::move(message)); });
    }

    app::SessionRecords& sessions_;
    app::SessionId id_;
    boost::asio::io_context io_;
    subscription::Recipe recipe_;
    std::deque<tarvex_toolkit::element::AnyMessage> arrived_;
    // Nothing to wait for until the stream runs.
    bool stream_done_ = true;
};

// A game server "ice" with a profile "Ayla" below a temporary home, its address that of a
// fresh loopback server (which takes one client).
void write_server(const std::filesystem::path& home, std::uint16_t port) {
    namespace config = tarvex_records::server_config;
    std::filesystem::create_directories(home / "ice" / "profiles" / "Ayla");
    (void)config::update_server_config(
        home, "ice",
        {.host = "127.0.0.1", .port = port, .trusted_link_hosts = {}, .trust_all_links = false});
    std::ofstream(home / "ice" / "profiles" / "Ayla" / "profile.json")
        << tarvex_records::server_config::profile_config_to_json(
               {.caption = "Ayla the Bold", .send_on_connect = ""});
}

enum class OpenUntil { Ready, Connected };

// From the connect request (the connect dialog's submit) to the session record shown as
// loading with its runtime ready, or on to the connection being up: the files read, the
// record added, the runtime thread started and its ready report handled.
void bm_session_open(benchmark::State& state, OpenUntil until) {
    tarvex_testing::TempDir home;
    app::SessionRecords store;
    app::SessionId next_id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<boost::asio::io_context> server_io(std::in_place);
        std::optional<tarvex_testing::MudServer> server(std::in_place, *server_io);
        write_server(home.path(), server->port());
        state.ResumeTiming();

        const sessions::OpenedSession opened = sessions::open_session(
            {.sessions = store,
             .next_session_id = next_id,
             .settings = nullptr,
             .credentials = nullptr},
            sessions::prepare_session(home.path(), "ice", "Ayla", sessions::SessionStart::Connect));
        OpenSession session(store, opened.id);
        const bool done = session.start_stream() && session.run_until([&] {
            server_io->poll();
            return until == OpenUntil::Ready ? session.is_loaded_and_ready()
                                             : session.is_connected();
        });

        state.PauseTiming();
        const bool closed = session.close();
        server.reset();
        server_io.reset();
        if (!done || !closed) {
            state.SkipWithError(done ? "the session did not close" : "the session did not open");
            break;
        }
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(bm_session_open, ready, OpenUntil::Ready)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(bm_session_open, connected, OpenUntil::Connected)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
