/*
 * Decides what a click on a terminal link leads to: an action sent to the session runtime, a page
 * opened in the browser, or a consent request left in the context for the user to answer.
 * `send_link_action` picks the route by the kind of link and by the trust settings in the server
 * configuration. `grant_link_trust` widens those settings, and `link_trust_host` and the click
 * path derive a host through the same helper, so the two agree on its form.
 */
#include "sessions/link_actions.hpp"

#include "automations/isolate_token.hpp"
#include "components/open_web_link/open_web_link.hpp"
#include "logging/log.hpp"
#include "task/send.hpp"
#include "text/ascii.hpp"
#include "url/web_link.hpp"

#include <algorithm>

namespace tarvex_ui::sessions {
namespace {

namespace logging = tarvex_platform::logging;
namespace runtime = tarvex_core::session::runtime;
namespace url = tarvex_platform::url;
using Task = tarvex_toolkit::task::Task<SessionMessage>;

constexpr logging::Target kLog{"tarvex_ui::sessions"};

// Serves both a context without a runtime and a send that fails later, so both cases log the same
// message.
void log_send_failure() {
    logging::error(kLog, "Failed to send link action to session runtime: {}", "channel closed");
}

// Without a runtime the action is dropped after logging, and the caller gets an empty task.
Task send_to_runtime(const LinkContext& context, runtime::RuntimeAction action) {
    if (!context.runtime) {
        log_send_failure();
        return {};
    }
    return tarvex_toolkit::task::send_to("send-link-action", *context.runtime,
                                         std::vector<runtime::RuntimeAction>{std::move(action)},
                                         log_send_failure);
}

// Strips the brackets of an IPv6 literal, so `[::1]` becomes `::1`. The size test keeps a lone
// bracket from matching as both ends.
std::string bare_host(const url::WebLink& link) {
    std::string host = link.host();
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return host;
}

} // namespace

// Turns each CR LF pair and each lone CR into one LF and keeps existing LFs, so "a\r\nb\r" becomes
// "a\nb". Only one closing line end is dropped: "a\n\n" keeps its first.
std::string link_command_lines(std::string_view command) {
    std::string lines;
    lines.reserve(command.size());
    for (std::size_t at = 0; at < command.size(); ++at) {
        if (command[at] != '\r') {
            lines += command[at];
            continue;
        }
        lines += '\n';
        // Skips the LF of a CR LF pair, which would otherwise count as a second line end.
        if (at + 1 < command.size() && command[at + 1] == '\n') ++at;
    }
    // A line end closing the text ends its last command; it does not start an empty one.
    if (lines.ends_with('\n')) lines.pop_back();
    return lines;
}

// Yields nothing both for an address that fails the check and for one that passes without a host.
std::optional<std::string> link_trust_host(std::string_view address) {
    auto link = url::check_web_link(address);
    if (!link) return std::nullopt;
    std::string host = bare_host(*link);
    if (host.empty()) return std::nullopt;
    return host;
}

Task send_link_action(const LinkContext& context, const TerminalLinkClick& click) {
    using tarvex_core::session::LinkTarget;
    const LinkTarget::Variant& target = click.link.value;
    // A script's command goes out as it stands, without the consent step and the line end
    // conversion that apply to a server's command.
    if (const auto* command = std::get_if<LinkTarget::ScriptCommand>(&target)) {
        return send_to_runtime(context,
                               runtime::action::CommandInput{.text = command->command,
                                                             .link_isolate = command->isolate});
    }
    if (const auto* command = std::get_if<LinkTarget::ServerCommand>(&target)) {
        if (context.server_config.trust_all_links) {
            return send_to_runtime(context, runtime::action::CommandInput{
                                                .text = tarvex_records::terminal_text::SharedText(
                                                    link_command_lines(command->command.view())),
                                                .link_isolate = command->isolate});
        }
        // Nothing is sent yet: the original link is kept as the action to carry out on acceptance.
        // A command has no host, so there is none to offer for trust. The assignment replaces a
        // request that was still waiting.
        context.pending_consent = LinkConsent{.prompt_text = command->command.str(),
                                              .host = std::nullopt,
                                              .action = click.link,
                                              .trust_host = false,
                                              .trust_all = false};
    } else if (const auto* address = std::get_if<LinkTarget::Url>(&target)) {
        auto link = url::check_web_link(address->url.view());
        if (!link) {
            logging::error(kLog, "Refused link {}: {}", address->url.view(),
                           link.error().full_text());
            // A refused address neither opens nor raises a prompt; the log entry is its only
            // trace.
            return {};
        }
        const std::string host = bare_host(*link);
        // `checked` is a view into `host`, so `host` has to stay alive until the trust lookup is
        // done.
        const std::optional<std::string_view> checked =
            host.empty() ? std::nullopt : std::optional<std::string_view>(host);
        if (tarvex_records::server_config::server_config_trusts_link_host(context.server_config,
                                                                          checked)) {
            return open_in_browser(link->text());
        }
        // The prompt shows, and acceptance opens, the normalised form that was checked.
        context.pending_consent = LinkConsent{
            .prompt_text = link->text(),
            .host = host.empty() ? std::nullopt : std::optional<std::string>(host),
            .action = LinkTarget::Url{tarvex_records::terminal_text::SharedText(link->text())},
            .trust_host = false,
            .trust_all = false};
    } else if (const auto* callback = std::get_if<LinkTarget::ScriptCallback>(&target)) {
        // The token has to parse before anything reaches the runtime, since both the isolate and
        // the token number in the action come from it.
        auto token =
            tarvex_records::automations::parse_isolate_token(callback->isolate_token.view());
        if (!token) {
            logging::error(kLog, "Refused callback link with a malformed isolate token");
            return {};
        }
        return send_to_runtime(context,
                               runtime::action::LinkClicked{.isolate = token->isolate,
                                                            .token_number = token->instance,
                                                            .callback_id = callback->callback_id,
                                                            .session_id = callback->session_id,
                                                            .shift = click.shift,
                                                            .ctrl = click.ctrl,
                                                            .alt = click.alt});
    }
    // Reached once a consent request has been stored, and for a link kind that none of the
    // branches handles.
    return {};
}

// Only ever adds trust. The two grants are independent, so one call can set the general flag and
// list a host as well.
void grant_link_trust(tarvex_records::server_config::ServerConfig& config,
                      const LinkTrustGrant& grant) {
    if (grant.all) config.trust_all_links = true;
    if (!grant.host) return;
    const bool listed =
        std::ranges::any_of(config.trusted_link_hosts, [&](const std::string& entry) {
            return tarvex_platform::text::equals_ignoring_ascii_case(entry, *grant.host);
        });
    if (!listed) config.trusted_link_hosts.push_back(*grant.host);
}

// Checks the address itself, so callers may pass raw text; one that fails is logged and gives an
// empty task.
Task open_in_browser(std::string_view address) {
    auto link = url::check_web_link(address);
    if (!link) {
        logging::error(kLog, "Failed to open {} in the browser: {}", address,
                       link.error().full_text());
        return {};
    }
    // The text is copied before `link` is moved into the call below, because the result message
    // still has to name the address.
    std::string opened = link->text();
    return components::open_web_link(std::move(*link))
        .map([address = std::move(opened)](std::optional<std::string> error) {
            return SessionMessage(
                session_message::LinkOpened{.address = address, .error = std::move(error)});
        });
}

} // namespace tarvex_ui::sessions
