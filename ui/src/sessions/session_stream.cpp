/*
 * Brings one session to life and turns its runtime's output into GUI events. The output channel is
 * made first and already holds one line before a runtime exists. Copies of the senders go to the
 * runtime thread, while the originals are kept for a start-up failure or for the registry entry.
 * Only a session whose thread has started is listed and registered. The subscription wraps all
 * this, so the start happens when the subscription runs it, and it strips the session id from what
 * it passes on.
 */
#include "sessions/session_stream.hpp"

#include "channel/bounded.hpp"
#include "channel/unbounded.hpp"
#include "channel/watch.hpp"
#include "logging/log.hpp"
#include "program_engine.hpp"
#include "session/registry/runtime_thread_list.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/output_buffer.hpp"
#include "session/runtime/runtime_thread.hpp"
#include "session/styled_line.hpp"

#include <string>
#include <system_error>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace channel = tarvex_platform::channel;
namespace logging = tarvex_platform::logging;
namespace registry = tarvex_core::session::registry;
namespace runtime = tarvex_core::session::runtime;

constexpr logging::Target kLog{"tarvex_core::session"};

// One echo-coloured fragment for the main pane; `end_line` closes its row.
SessionOutput echo_output(SessionId id, std::string_view text, bool end_line) {
    std::vector<runtime::BufferUpdate> updates{runtime::BufferUpdate{
        .kind = runtime::BufferUpdateKind::Append,
        .pane_id = runtime::kMainPaneId,
        .line = std::make_shared<const tarvex_core::session::StyledLine>(
            tarvex_core::session::styled_line_from_text(
                text, tarvex_records::terminal_text::Color::Echo{})),
    }};
    // Without this second update the row stays open, and the next Append continues it. The
    // start-up line relies on that, while the failure line closes its row.
    if (end_line)
        updates.push_back(runtime::BufferUpdate{.kind = runtime::BufferUpdateKind::EndLine,
                                                .pane_id = runtime::kMainPaneId,
                                                .line = {}});
    return SessionOutput{
        .session = id,
        .event = runtime::event::OutputBatch{
            std::make_shared<const std::vector<runtime::BufferUpdate>>(std::move(updates))}};
}

using BuiltSender = channel::WatchSender<registry::PackagesBuilt>;

// The program's engine configuration with the session's own widgets extension; every build
// tells `built` what it loaded and left out.
tarvex_engine::EngineConfig engine_config(const SessionParams& params,
                                          std::shared_ptr<const BuiltSender> built) {
    tarvex_engine::EngineConfig config = tarvex_engine::program_engine_config();
    // An unset factory leaves the program's own extension factory in place.
    if (params.widget_extensions) config.extension_factory = params.widget_extensions;
    config.on_built = params.clear_widgets;
    // The callback shares ownership of the sender, so the sender lives as long as some copy of the
    // callback does.
    config.on_packages_built = [built = std::move(built)](registry::PackageBuildReport report) {
        built->send(std::make_shared<const registry::PackageBuildReport>(std::move(report)));
    };
    return config;
}

} // namespace

channel::MpscReceiver<SessionOutput> session_stream_start(const SharedSessionParams& params) {
    auto [output_tx, output_rx] = channel::make_bounded<SessionOutput>(kSessionOutputCapacity);
    // The pane shows this open row until the runtime's first output continues or drops it.
    if (auto sent = output_tx.try_send(echo_output(params->id, runtime::kStartUpLine, false));
        !sent) {
        logging::error(kLog, "Failed to send initial buffer update: {}",
                       channel::to_text(sent.error().error));
    }
    auto [runtime_tx, runtime_rx] = channel::make_unbounded<runtime::RuntimeAction>();
    // The automations window subscribes through the registry's handle; the runtime sends.
    runtime::catalogue::CatalogueChannels catalogue = runtime::catalogue::make_catalogue_channels();
    // The watch begins with a default-constructed report, so a reader finds a non-null value even
    // before the first build.
    auto [built_tx, built_rx] = channel::make_watch<registry::PackagesBuilt>(
        std::make_shared<const registry::PackageBuildReport>());
    auto built = std::make_shared<const BuiltSender>(std::move(built_tx));
    // The receiver is moved because the runtime is its one consumer. The senders and the catalogue
    // channels are copied, since the failure line and the registry entry below still need them.
    runtime::RuntimeThreadStart start{
        .output_tx = output_tx,
        .server_name = params->server_name,
        .character_name = params->profile_name,
        .runtime_rx = std::move(runtime_rx),
        .runtime_tx = runtime_tx,
        .id = params->id,
        .home = params->home,
        .catalogue_channels = catalogue,
        .build_scripts =
            tarvex_engine::script_engine_factory(engine_config(*params, std::move(built))),
        .build_automations = {},
        .mapper = params->mapper,
    };
    registry::RuntimeThreadHandle thread;
    try {
        thread = runtime::spawn_session_runtime_thread(std::move(start));
    } catch (const std::system_error& failure) {
        // Without a thread the session stays open, unregistered, saying why.
        logging::error(kLog, "Failed to start the runtime of session {}: {}", params->id,
                       failure.what());
        // The log above has the failure; this line only repeats it in the pane.
        (void)output_tx.try_send(echo_output(
            params->id, std::string("Failed to start the session: ") + failure.what(), true));
        // A structured binding is not moved implicitly on return, so the std::move is needed. The
        // caller still gets a receiver, holding the lines queued so far.
        return std::move(output_rx);
    }
    registry::runtime_thread_list_append(std::move(thread));
    // This is the last use of the senders, so they are moved in. The function then keeps none of
    // its own that could hold the output channel open after the runtime and this entry are gone.
    registry::session_registry_register(
        params->id, std::make_shared<const registry::SessionHandle>(registry::SessionHandle{
                        .server_name = params->server_name,
                        .character_name = params->profile_name,
                        .character_subtext = params->profile_caption,
                        .runtime_tx = std::move(runtime_tx),
                        .catalogue_notice_tx = std::move(catalogue.notice_tx),
                        .catalogue_snapshot_tx = std::move(catalogue.snapshot_tx),
                        .output_tx = std::move(output_tx),
                        .id = params->id,
                        .packages_built_rx = std::move(built_rx),
                    }));
    return std::move(output_rx);
}

tarvex_toolkit::subscription::Subscription<SessionEvent>
session_subscription(SharedSessionParams params) {
    // Session 7 gets the key "session-output:7". It is built before the lambda below moves
    // `params` away.
    const std::string key = "session-output:" + std::to_string(params->id);
    return tarvex_toolkit::subscription::from_channel<SessionOutput>(
               key, [params = std::move(params)] { return session_stream_start(params); })
        .map([](SessionOutput output) { return std::move(output.event); });
}

} // namespace tarvex_ui::sessions
