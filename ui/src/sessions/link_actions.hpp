#pragma once

#include "server_config/server_config.hpp"
#include "sessions/session_data.hpp"
#include "sessions/session_message.hpp"
#include "task/task.hpp"
#include "widgets/terminal_pane/terminal_pane.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarvex_ui::sessions {

using widgets::terminal_pane::TerminalLinkClick;

/// What a link click needs of its session.
struct LinkContext {
    SessionId session = 0;
    const tarvex_records::server_config::ServerConfig& server_config;
    std::optional<LinkConsent>& pending_consent;
    /// None while the runtime is not ready: command and callback links then do nothing.
    const std::optional<RuntimeSender>& runtime;
};

/// Carries out a click: a script's command or callback goes to the runtime at once; a
/// server's command or web link goes ahead only when the server's links are trusted, else
/// it waits in `pending_consent` (replacing any earlier prompt). A web link that the URL
/// parser refuses, or that is not http or https, is dropped with an error in the log. The
/// task opens a trusted web link (see `open_in_browser`) or sends what goes to the runtime
/// (logging a closed channel when it runs); for every other click it is none.
[[nodiscard]] tarvex_toolkit::task::Task<SessionMessage>
send_link_action(const LinkContext& context, const TerminalLinkClick& click);

/// The text a server's command link sends once agreed to: each line end in `command` (CR LF,
/// a lone CR or a lone LF) made one line feed, where the runtime cuts commands, except one that
/// closes the text: it ends the last command rather than adding an empty one. A game reads a
/// carriage return as a line end too, so one left inside a command would send a second one
/// that the consent never showed. A trusted link sends the same text.
[[nodiscard]] std::string link_command_lines(std::string_view command);

/// The host a web link's trust is checked against: lower case, without user, port or IPv6
/// brackets; none when the address does not parse as an http or https link.
[[nodiscard]] std::optional<std::string> link_trust_host(std::string_view address);

/// What the user agreed to trust from a server's links.
struct LinkTrustGrant {
    /// Every link of the server.
    bool all = false;
    /// Links to this host; none for no host.
    std::optional<std::string> host;
};

/// Adds the user's grants to `config`: all links, and the host unless an entry equal to it
/// ignoring ASCII case is already listed.
void grant_link_trust(tarvex_records::server_config::ServerConfig& config,
                      const LinkTrustGrant& grant);

/// A task that opens the checked form of `address` in the default browser, its outcome
/// coming back as `LinkOpened`; none, with an error in the log, for a refused address.
[[nodiscard]] tarvex_toolkit::task::Task<SessionMessage> open_in_browser(std::string_view address);

} // namespace tarvex_ui::sessions
