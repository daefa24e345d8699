#include "sessions/open_session.hpp"
#include "sessions/session_records.hpp"
#include "support/gui_session.hpp"
#include "testing/mud_server.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <boost/asio/io_context.hpp>

#include <optional>

namespace {

namespace sessions = tarvex_ui::sessions;
using tarvex_bench::GuiSession;

enum class OpenUntil { Ready, Connected };

// From the connect request (the connect dialog's submit) to the session record shown as
// loading with its runtime ready, or on to the connection being up: the files read, the
// record added, the runtime thread started and its ready report handled.
void bm_session_open(benchmark::State& state, OpenUntil until) {
    tarvex_testing::TempDir home;
    sessions::SessionRecords store;
    sessions::SessionId next_id = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::optional<boost::asio::io_context> server_io(std::in_place);
        std::optional<tarvex_testing::MudServer> server(std::in_place, *server_io);
        tarvex_bench::write_gui_server(home.path(), server->port());
        state.ResumeTiming();

        const sessions::OpenedSession opened = sessions::open_session(
            {.sessions = store,
             .next_session_id = next_id,
             .settings = nullptr,
             .credentials = nullptr},
            sessions::prepare_session(home.path(), "ice", "Ayla", sessions::SessionStart::Connect));
        GuiSession session(store, opened.id);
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
