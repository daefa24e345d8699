/*
 * Applies each message to a session's record and returns the follow-up work as a task.
 * session_update picks the handler; runtime events go one level deeper through on_runtime, and
 * output batches from there into the pane buffers. File and credential reads run in task closures
 * that own copies of what they need, and their results come back as further messages. The
 * runtime's sender arrives with RuntimeReady, and until then actions for it are dropped. Typed
 * input is held back longer, until the server's automations have been handed to the runtime.
 */
#include "sessions/session_update.hpp"

#include "logging/log.hpp"
#include "record_files/credential_entries.hpp"
#include "record_files/home_dir.hpp"
#include "server_config/automation_loading.hpp"
#include "server_config/profile.hpp"
#include "sessions/link_actions.hpp"
#include "sessions/pane_widget_layer.hpp"
#include "settings/script_settings.hpp"
#include "task/send.hpp"
#include "terminal_themes/theme_tweaks.hpp"
#include "variant/overloaded.hpp"
#include "widgets/hotkey_input/hotkey_bindings.hpp"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace tarvex_ui::sessions {
namespace {

namespace logging = tarvex_platform::logging;
namespace runtime = tarvex_core::session::runtime;
namespace config = tarvex_records::server_config;
namespace records = tarvex_records;
namespace task = tarvex_toolkit::task;
namespace tb = terminal_buffer;
namespace sm = session_message;
using components::session_input::PasswordMode;
using runtime::BufferUpdateKind;
using runtime::RuntimeAction;
using Task = task::Task<SessionMessage>;

constexpr logging::Target kLog{"tarvex_ui::sessions"};

// Falls back to one shared default object when no settings are stored. The reference can point
// into `data.settings`, so do not keep it across on_settings, which replaces that object.
const records::settings::Settings& settings_of(const SessionData& data) {
    static const records::settings::Settings kDefaults{};
    return data.settings ? *data.settings : kDefaults;
}

// The home folder the session was opened with.
tarvex_platform::Result<std::filesystem::path> home_of(const SessionData& data) {
    // A session without params is treated like one whose params name no home. The result may be an
    // error, which the callers log before going on without the file work.
    return records::record_files::held_home(data.params ? data.params->home : std::nullopt);
}

std::string_view profile_of(const SessionRecord& record) { return record.data.profile_name.view(); }

// Returns null both for an unknown pane and for a widget pane, which has an entry but no buffer.
// The pointer does not own the buffer, so use it only while the entry stays in `data.panes`.
TerminalBuffer* pane_buffer(SessionData& data, PaneId pane) {
    auto found = data.panes.find(pane);
    if (found == data.panes.end() || !found->second.buffer) return nullptr;
    return found->second.buffer.get();
}

void apply_output(SessionData& data, const std::vector<runtime::BufferUpdate>& batch);

// Handles each RuntimeReady, the first as well as later ones. It sends the current settings,
// stores the new sender and starts reading the automations. From here until the matching
// AutomationsLoaded arrives, `automations_pending` keeps typed commands from the runtime.
Task on_ready(SessionRecord& record, RuntimeSender sender) {
    SessionData& data = record.data;
    logging::info(kLog, "Loading automations for server: {}", record.server_name.view());
    // Uses the new sender directly, because the record still holds the previous one or none. It
    // takes a copy, as the sender is moved into the record afterwards.
    Task sends = task::send_to(
        "send-settings", sender, std::vector<RuntimeAction>{runtime_settings(settings_of(data))},
        [] { logging::error(kLog, "Failed to send settings to runtime: {}", "channel closed"); });
    record.runtime_tx = std::move(sender);
    data.automations_pending = true;
    // Numbers this read so that a late result can be told apart. If a second RuntimeReady raises
    // the count to 2 while read 1 is still running, on_automations discards the result marked 1.
    const std::uint64_t generation = ++data.ready_generation;
    auto home = home_of(data);
    if (!home) {
        logging::error(kLog, "Failed to load automations for server {}: {}",
                       record.server_name.view(), home.error().short_text());
        // An empty list is still delivered, because only on_automations clears
        // `automations_pending`. Without this message the typed commands would stay held back.
        sends.append(task::done(SessionMessage(sm::AutomationsLoaded{generation, {}})));
        return sends;
    }
    sends.append(task::perform(
        "load-server-automations",
        [home = *home, server = record.server_name.str()] {
            // Works on its own copies of the home and server name and leaves the session record
            // alone. Each loaded action is unpacked from its variant and moved into the wider
            // RuntimeAction.
            std::vector<RuntimeAction> actions;
            for (config::AutomationAction& action : config::load_server_automations(home, server)) {
                std::visit([&](auto& create) { actions.emplace_back(std::move(create)); }, action);
            }
            return actions;
        },
        [generation](std::vector<RuntimeAction> actions) {
            return SessionMessage(sm::AutomationsLoaded{generation, std::move(actions)});
        }));
    return sends;
}

// Finishes what on_ready began: hands over the automations, then the input queued meanwhile, then
// a connection or the offline notice. The tasks are appended in that order so that the queued
// commands come after the automations they may depend on.
Task on_automations(SessionRecord& record, sm::AutomationsLoaded loaded) {
    SessionData& data = record.data;
    // A reload since the read started: its own read is under way.
    if (loaded.generation != data.ready_generation || !record.runtime_tx) return {};
    Task sends =
        task::send_to("send-automations", *record.runtime_tx, std::move(loaded.actions), [] {
            logging::error(kLog, "Failed to send automation to runtime: {}", "channel closed");
        });
    // From the next input message on, session_update passes the real sender again. A stale result
    // returns above and so leaves the flag set for the newer read.
    data.automations_pending = false;
    sends.append(
        components::session_input::send_queued_input(data.input, record.id, *record.runtime_tx));
    // Covers a connection that is wanted but not up. It goes out as a Connect message, so it takes
    // the same path as any other Connect, including the password mode reset.
    if (data.wants_connection && !data.connected) {
        sends.append(task::done(SessionMessage(sm::Connect{})));
        return sends;
    }
    // Generation 1 is the session's first load, so the offline notice appears at most once; a load
    // with generation 2 or higher stays silent. The second test still matters, because a session
    // that wants a connection and already has one also gets here.
    if (loaded.generation == 1 && !data.wants_connection) {
        sends.append(
            session_send_runtime_message(record, runtime::action::Echo{SharedText(kOfflineEcho)}));
    }
    return sends;
}

// Opening an id that already has an entry changes nothing, so its buffer, selection and stored
// record survive a repeated PaneOpened.
Task on_pane_opened(SessionData& data, const runtime::PaneEntry& pane) {
    if (data.panes.contains(pane.id)) return {};
    PaneBuffer entry{
        .buffer = nullptr, .selection = std::make_shared<TerminalSelection>(), .record = pane};
    // Widget panes keep a null buffer, which is why the code that walks the panes must test for
    // it.
    if (pane.kind != records::settings::PaneKind::Widgets) {
        entry.buffer = std::make_shared<TerminalBuffer>(
            tb::terminal_buffer_new(tb::scrollback_row_limit(settings_of(data).scrollback_length)));
    }
    data.panes.emplace(pane.id, std::move(entry));
    return {};
}

// An update for the main pane sets the header flag in both directions, so a title bar other than
// AlwaysShow clears it again. Other panes only get their record replaced; buffer and selection
// stay, and an unknown id is ignored.
void on_pane_updated(SessionData& data, const runtime::PaneEntry& pane) {
    if (pane.is_main || pane.id == runtime::kMainPaneId) {
        data.main_header_forced = pane.title_bar == runtime::TitleBarSpec::AlwaysShow;
    }
    if (auto found = data.panes.find(pane.id); found != data.panes.end()) {
        found->second.record = pane;
    }
}

// Takes the event by value, so handlers that receive a non-const reference can move its payload
// out. std::visit needs the same return type from each handler, hence the explicit empty Task
// where there is no follow-up.
Task on_runtime(SessionRecord& record, runtime::SessionEvent event) {
    SessionData& data = record.data;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](runtime::event::RuntimeReady& ready) {
                return on_ready(record, std::move(ready.runtime_tx));
            },
            [&](runtime::event::Connected) {
                data.connected = true;
                // The Disconnected handler leaves this flag set, so it tells a session that has
                // been connected before from one that has not.
                data.ever_connected = true;
                components::session_input::set_password_mode(data.input, PasswordMode::Off);
                return Task{};
            },
            [&](runtime::event::Disconnected) {
                // `wants_connection` is left as it is. After a drop that the user did not ask for,
                // the next completed automation load therefore sees a wanted but missing
                // connection and sends Connect.
                data.connected = false;
                components::session_input::set_password_mode(data.input, PasswordMode::Off);
                return Task{};
            },
            [&](runtime::event::PasswordModeChanged mode) {
                components::session_input::set_password_mode(
                    data.input, mode.on ? PasswordMode::On : PasswordMode::Off);
                return Task{};
            },
            [&](runtime::event::OutputBatch& batch) {
                // A batch without a list is accepted and does nothing.
                if (batch.updates) apply_output(data, *batch.updates);
                return Task{};
            },
            [&](runtime::event::HotkeysCleared) {
                widgets::hotkey_input::clear_hotkeys(*data.input.hotkeys);
                return Task{};
            },
            [&](runtime::event::HotkeyAdded& added) {
                widgets::hotkey_input::register_hotkey(*data.input.hotkeys, added.hotkey_id,
                                                       added.definition);
                return Task{};
            },
            [&](runtime::event::HotkeyRemoved removed) {
                widgets::hotkey_input::remove_hotkey(*data.input.hotkeys, removed.hotkey_id);
                return Task{};
            },
            [&](runtime::event::LineEdited& edited) {
                if (data.main_buffer) {
                    tb::terminal_buffer_apply_line_operation(*data.main_buffer, edited.line_number,
                                                             edited.op);
                }
                return Task{};
            },
            [&](runtime::event::PaneOpened& opened) { return on_pane_opened(data, opened.pane); },
            [&](runtime::event::PaneRemoved removed) {
                data.panes.erase(removed.pane);
                return Task{};
            },
            [&](runtime::event::PaneUpdated& updated) {
                on_pane_updated(data, updated.pane);
                return Task{};
            },
            [&](runtime::event::MapRoom& room) {
                tarvex_widgets::render::map_views_player_moved(data.widget_registries, room.area,
                                                               room.room_number);
                return Task{};
            },
            // Map events are the application's; a store change only asks for a redraw.
            [](runtime::event::MapAreaUsed&) { return Task{}; },
            [](runtime::event::MapRescueOffer&) { return Task{}; },
            [](runtime::event::MapAreaNotice&) { return Task{}; },
            [](runtime::event::StoreChanged) { return Task{}; },
        },
        event);
}

// Records the wish to connect, then prepares host, port and login text in a task. The result
// returns as ConnectPrepared, and only that message sends the action to the runtime.
Task on_connect(SessionRecord& record) {
    SessionData& data = record.data;
    logging::info(kLog, "Connecting to server");
    // Set before anything can fail, so the wish outlasts a failed preparation and a later
    // automation load tries again.
    data.wants_connection = true;
    auto home = home_of(data);
    if (!home) {
        logging::error(kLog, "Failed to load connection config: {}", home.error().short_text());
        return {};
    }
    return task::perform(
        "prepare-connect",
        [home = *home, server = record.server_name.str(), profile = std::string(profile_of(record)),
         credentials = data.credentials,
         key = settings_of(data).secret_fallback_key]() -> sm::ConnectPrepared {
            // Both files must load. The first failure ends the preparation with no connect action
            // and a text, which the ConnectPrepared handler logs.
            auto loaded = records::server_config::profile_load(home, server, profile);
            if (!loaded) return {std::nullopt, "Failed to load profile config"};
            auto entry = config::load_server_config(home, server);
            if (!entry) return {std::nullopt, "Failed to load server config"};
            // The defaults describe a connection without automatic login: no text to send, and an
            // empty but non-null mask list.
            runtime::action::Connect connect{.host = SharedText(entry->config.host),
                                             .masks = std::make_shared<std::vector<std::string>>(),
                                             .on_connect = std::nullopt,
                                             .port = entry->config.port};
            std::optional<records::server_config::AutoLogin> login;
            if (credentials) {
                const records::record_files::SecretContext secrets{
                    .store = *credentials, .home = home, .key = key};
                login = records::server_config::auto_login_text(secrets, server, profile,
                                                                loaded->config.send_on_connect);
            } else if (!loaded->config.send_on_connect.empty() &&
                       loaded->config.send_on_connect.find("$PASSWORD") == std::string::npos) {
                login = records::server_config::AutoLogin{loaded->config.send_on_connect, {}};
            }
            if (login) {
                connect.on_connect = SharedText(std::move(login->text));
                // The masks come from the same result as the login text, so the two always belong
                // together.
                connect.masks =
                    std::make_shared<std::vector<std::string>>(std::move(login->secrets));
            }
            return {std::move(connect), {}};
        },
        [](sm::ConnectPrepared prepared) { return SessionMessage(std::move(prepared)); });
}

// Leaves the focus alone while the user is selecting text or has a selection in the main pane. A
// selection whose start equals its end covers nothing and does not count, so a plain click still
// focuses the input. `main_selection` must not be null here.
Task on_focus_input(const SessionRecord& record) {
    const TerminalSelection& selection = *record.data.main_selection;
    if (tb::is_selecting(selection)) return {};
    if (const auto* selected = std::get_if<TerminalSelection::Selected>(&selection.state);
        selected && selected->start != selected->end) {
        return {};
    }
    return task::focus(record.data.input.input_id);
}

// Applies new settings to the buffers, the runtime and the stored copy. Without a runtime the send
// is dropped with a warning, but nothing is lost: on_ready sends whatever is stored by then.
Task on_settings(SessionRecord& record, records::settings::Settings settings) {
    SessionData& data = record.data;
    const std::uint64_t limit = tb::scrollback_row_limit(settings.scrollback_length);
    if (data.main_buffer) tb::set_limit(*data.main_buffer, limit);
    for (auto& [id, pane] : data.panes) {
        if (pane.buffer) tb::set_limit(*pane.buffer, limit);
    }
    // Must come before the next statement, which moves `settings` away; this one still reads from
    // it.
    Task send = session_send_runtime_message(record, runtime_settings(settings));
    // Puts a new object in place instead of changing the old one, so other holders of the old
    // pointer keep a consistent set of values.
    data.settings = std::make_shared<const records::settings::Settings>(std::move(settings));
    return send;
}

// Carries out the link action that was waiting for the user's answer. Trust choices are applied
// first, in memory and then on disk, and the action follows even when saving them is not possible.
Task on_consent_accept(SessionRecord& record) {
    SessionData& data = record.data;
    if (!data.pending_consent->has_value()) return {};
    LinkConsent consent = std::move(**data.pending_consent);
    // Emptied before the action is carried out, so a second accept finds nothing pending and does
    // not run the link again.
    data.pending_consent->reset();
    Task persist;
    if (consent.trust_host || consent.trust_all) {
        // The host is named only if that box was ticked. With just `trust_host` set, the grant is
        // {all = false, host = the link's host}; with just `trust_all`, the host stays empty.
        const LinkTrustGrant grant{.all = consent.trust_all,
                                   .host = consent.trust_host ? consent.host
                                                              : std::optional<std::string>()};
        // The grant holds for the session at once, written or not.
        grant_link_trust(*data.server_config, grant);
        if (auto home = home_of(data); !home) {
            logging::error(kLog, "Failed to persist link-trust grants for '{}': {}",
                           record.server_name.view(), home.error().short_text());
        } else {
            persist = task::perform(
                "persist-link-trust",
                [home = *home, server = record.server_name.str(), fallback = *data.server_config,
                 grant]() -> std::optional<std::string> {
                    // Start from the file, so other changes to it are kept.
                    auto entry = config::load_server_config(home, server);
                    // If the file cannot be loaded, the session's own configuration is written
                    // instead. That copy was captured after the grant was applied to it, and the
                    // grant is then applied to either source.
                    config::ServerConfig updated = entry ? entry->config : fallback;
                    grant_link_trust(updated, grant);
                    auto written = config::update_server_config(home, server, updated);
                    // The closure reports through an optional: a text means the write failed, an
                    // empty value means it succeeded.
                    if (!written) return written.error().full_text();
                    return std::nullopt;
                },
                [](std::optional<std::string> error) {
                    return SessionMessage(sm::TrustPersisted{std::move(error)});
                });
        }
    }
    // `persist` is an empty task when no trust was granted or no home was found, so it can be
    // combined without a check.
    if (const auto* url = std::get_if<LinkTarget::Url>(&consent.action.value)) {
        return task::batch<SessionMessage>({std::move(persist), open_in_browser(url->url.view())});
    }
    if (const auto* command = std::get_if<LinkTarget::ServerCommand>(&consent.action.value)) {
        // Exactly the commands the consent showed.
        persist.append(session_send_runtime_message(
            record, runtime::action::CommandInput{
                        .text = SharedText(link_command_lines(command->command.view())),
                        .link_isolate = command->isolate}));
    }
    return persist;
}

// Applies the updates strictly in batch order, because the row operations act on whatever row the
// earlier ones left open. Append, EndLine and DropOpenLine go to the main buffer without a look at
// `pane_id`; AppendTo and Clear choose their target by it.
void apply_output(SessionData& data, const std::vector<runtime::BufferUpdate>& batch) {
    for (const runtime::BufferUpdate& update : batch) {
        switch (update.kind) {
        case BufferUpdateKind::Append:
        case BufferUpdateKind::EndLine:
        case BufferUpdateKind::DropOpenLine:
            if (data.main_buffer) tb::apply_buffer_update(*data.main_buffer, update);
            break;
        case BufferUpdateKind::AppendTo:
            // The main pane has no entry: a whole line for it is dropped like any unknown pane.
            if (TerminalBuffer* buffer = pane_buffer(data, update.pane_id)) {
                tb::apply_buffer_update(*buffer, update);
            } else {
                logging::warn(kLog, "Dropping AppendTo for unknown or bufferless {}",
                              update.pane_id);
            }
            break;
        case BufferUpdateKind::Clear:
            // The main pane needs its own branch, because its buffer lives outside `data.panes`
            // and pane_buffer would not find it.
            if (update.pane_id == runtime::kMainPaneId) {
                if (data.main_buffer) tb::terminal_buffer_clear(*data.main_buffer);
            } else if (TerminalBuffer* buffer = pane_buffer(data, update.pane_id)) {
                tb::terminal_buffer_clear(*buffer);
            } else {
                logging::warn(kLog, "Dropping Clear for unknown {}", update.pane_id);
            }
            break;
        }
    }
}

} // namespace

// Builds the one settings message used both when a runtime becomes ready and when settings change,
// so both paths send the same fields. The palette is filled in separately, from the theme rather
// than from the script settings conversion.
runtime::action::SettingsChanged runtime_settings(const records::settings::Settings& settings) {
    records::settings::ScriptSettings script =
        records::settings::script_settings_from_settings(settings);
    script.palette = terminal_themes::theme_palette_hex_list(settings);
    return runtime::action::SettingsChanged{
        .command_separator = SharedText(settings.command_separator),
        .raw_line_prefix = SharedText(settings.raw_line_prefix),
        .script_settings =
            std::make_shared<const records::settings::ScriptSettings>(std::move(script)),
        .logging_enabled = settings.logging.enabled,
    };
}

// Actions are dropped, not queued, while there is no runtime; only typed input has a queue.
// Callers can use the returned command either way, since the dropped case gives an empty one. The
// failure callback captures just the id, so it does not depend on the record still existing.
task::Command session_send_runtime_message(const SessionRecord& record, RuntimeAction action) {
    if (!record.runtime_tx) {
        logging::warn(kLog, "Session {}: dropping runtime action: session runtime not ready",
                      record.id);
        return {};
    }
    return task::send_to(std::string(kSendRuntimeActionTask), *record.runtime_tx,
                         std::vector<RuntimeAction>{std::move(action)}, [session = record.id] {
                             logging::error(
                                 kLog, "Session {}: failed to send action to session runtime: {}",
                                 session, "channel closed");
                         });
}

// Entry point for all changes to a session. The message is taken by value, so the handlers can
// move its contents out. Redraw and Close change nothing here, and commands from
// session_send_runtime_message are wrapped in Task so that the handlers agree on one return type.
Task session_update(SessionRecord& record, SessionMessage message) {
    SessionData& data = record.data;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](sm::Redraw) { return Task{}; },
            [&](sm::Close) { return Task{}; },
            [&](sm::Input& input) -> Task {
                // Commands wait while the server's automations are still on their way.
                static const std::optional<RuntimeSender> kNotYet;
                // While automations are pending the input code sees an empty sender, just as it
                // does before the runtime is ready. on_automations later sends what was queued in
                // the meantime.
                const components::session_input::InputContext context{
                    .session = record.id,
                    .runtime = data.automations_pending ? kNotYet : record.runtime_tx,
                    .behavior = settings_of(data).command_input_behavior,
                };
                return components::session_input::session_input_update(
                    data.input, std::move(input.message), context);
            },
            [&](sm::Runtime& runtime_event) {
                return on_runtime(record, std::move(runtime_event.event));
            },
            [&](sm::Reload) -> Task {
                // Cleared at once, even without a runtime, so old hotkeys do not stay active
                // during the reload. New ones arrive through HotkeyAdded events.
                widgets::hotkey_input::clear_hotkeys(*data.input.hotkeys);
                if (!record.runtime_tx) return {};
                // A runtime gone already has nothing left to reload.
                return task::send_to("send-reload", *record.runtime_tx,
                                     std::vector<RuntimeAction>{runtime::action::Reload{}}, [] {});
            },
            [&](sm::Connect) {
                // The next connection starts echoing until its server says otherwise.
                components::session_input::set_password_mode(data.input, PasswordMode::Off);
                return on_connect(record);
            },
            [&](sm::Disconnect) {
                logging::info(kLog, "Disconnecting from server");
                // Cleared before the action goes out, so an automation load that finishes later
                // does not reconnect. `connected` stays true until the runtime reports
                // Disconnected.
                data.wants_connection = false;
                components::session_input::set_password_mode(data.input, PasswordMode::Off);
                return Task(session_send_runtime_message(record, runtime::action::Disconnect{}));
            },
            [&](sm::FocusInput) { return on_focus_input(record); },
            [&](sm::PageKeyPressed pressed) {
                // Presses add up instead of replacing each other: from 0, two Down and one Up
                // leave 1.
                data.main_pages += pressed.key == sm::PageKey::Down ? 1 : -1;
                return Task{};
            },
            [&](sm::SettingsChanged& changed) {
                return on_settings(record, std::move(changed.settings));
            },
            [&](sm::ConsentTrustHost choice) {
                // The choice is only noted on the pending consent; nothing is granted until
                // ConsentAccept. A choice that arrives with no consent pending is ignored.
                if (data.pending_consent->has_value())
                    (*data.pending_consent)->trust_host = choice.trust;
                return Task{};
            },
            [&](sm::ConsentTrustAll choice) {
                if (data.pending_consent->has_value())
                    (*data.pending_consent)->trust_all = choice.trust;
                return Task{};
            },
            [&](sm::ConsentAccept) { return on_consent_accept(record); },
            [&](sm::ConsentCancel) {
                // Any ticked trust choices go with it, so nothing is granted and the link is not
                // followed.
                data.pending_consent->reset();
                return Task{};
            },
            [&](sm::ExpireNotice expire) {
                // An expiry only counts for the notice it was started for. If notice 3 has been
                // replaced by notice 4, the expiry of 3 does nothing and 4 stays visible.
                if (expire.generation != data.notice_generation) return Task{};
                data.notice.reset();
                // Cleared together with the notice, so that no action is left behind without its
                // text.
                data.notice_action.reset();
                return Task{};
            },
            [&](sm::DismissNotice) {
                data.notice.reset();
                data.notice_action.reset();
                return Task{};
            },
            [&](sm::AutomationsLoaded& loaded) {
                return on_automations(record, std::move(loaded));
            },
            [&](sm::ConnectPrepared& prepared) {
                // A failed preparation ends here with a log entry. `wants_connection` stays set,
                // so the wish to connect is kept.
                if (!prepared.connect) {
                    logging::error(kLog, "Failed to load connection config: {}", prepared.error);
                    return Task{};
                }
                return Task(session_send_runtime_message(record, std::move(*prepared.connect)));
            },
            [&](sm::LinkClicked& clicked) {
                // Both `server_config` and `pending_consent` are dereferenced here without a
                // check, so they must be set before a link can be clicked.
                return send_link_action(LinkContext{.session = record.id,
                                                    .server_config = *data.server_config,
                                                    .pending_consent = *data.pending_consent,
                                                    .runtime = record.runtime_tx},
                                        clicked.click);
            },
            [&](sm::ScriptWidget& widget) {
                return handle_widget_message(record, std::move(widget.message));
            },
            [&](sm::CopyText& copy) -> Task { return task::write_clipboard(std::move(copy.text)); },
            [&](sm::LinkOpened& opened) {
                if (opened.error) {
                    logging::error(kLog, "Failed to open {} in the browser: {}", opened.address,
                                   *opened.error);
                }
                return Task{};
            },
            [&](sm::TrustPersisted& persisted) {
                // A failed write is only logged. The grant was already applied to the session's
                // configuration and stays in force there.
                if (persisted.error) {
                    logging::error(kLog, "Failed to persist link-trust grants for '{}': {}",
                                   record.server_name.view(), *persisted.error);
                }
                return Task{};
            },
        },
        message);
}

} // namespace tarvex_ui::sessions
