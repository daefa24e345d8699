/*
 * Clicks terminal links of each kind and checks where the click ends: an action on the runtime
 * channel, a pending consent, a task that opens the link, or a log line. The Clicks fixture owns
 * the configuration, the consent slot and both channel ends; click passes them to send_link_action
 * and runs the returned sends, after which sent drains the receiver. Configuration and consent
 * carry over from click to click, so tests reset the consent before checking that none was asked
 * for. Host parsing and the granting of trust are tested directly.
 */
#include "sessions/link_actions.hpp"

#include "automations/isolate_token.hpp"
#include "channel/unbounded.hpp"
#include "support/log_lines.hpp"
#include "task/send.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::sessions {
namespace {

namespace channel = tarvex_platform::channel;
namespace runtime = tarvex_core::session::runtime;
using tarvex_records::server_config::ServerConfig;
using ::testing::ElementsAre;

TEST(LinkTrustHost, IsTheParsedHostWithoutUserPortOrBrackets) {
    struct Case {
        const char* address;
        std::optional<std::string> host;
    };
    // Hosts come back in lower case, and an IPv6 address loses its brackets. An address gives no
    // host when its scheme is not a web one, when a tab splits the host, or when a backslash
    // precedes the @, where parsers disagree on which host is meant.
    const std::vector<Case> cases{
        {"https://Wiki.Example.COM/page", "wiki.example.com"},
        {"http://someone@Example.org:8080/x?y#z", "example.org"},
        {"http://[::1]:8080/", "::1"},
        {"http://example.org\\@evil.example/", std::nullopt},
        {"http://exa\tmple.org/", std::nullopt},
        {"ftp://example.org/file", std::nullopt},
        {"no address at all", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(link_trust_host(c.address), c.host);
    }
}

// Stands in for the window around a click. The context is built from these members, and tests read
// the consent back from here after the click.
struct Clicks {
    ServerConfig config;
    std::optional<LinkConsent> consent;
    std::optional<RuntimeSender> runtime;
    channel::MpscReceiver<runtime::RuntimeAction> received;

    Clicks() : Clicks(channel::make_unbounded<runtime::RuntimeAction>()) {}
    // Takes the pair whole so that sender and receiver belong to the same channel. Emptying the
    // log here lets a test match exactly the lines its own clicks write.
    explicit Clicks(std::pair<RuntimeSender, channel::MpscReceiver<runtime::RuntimeAction>> ends)
        : runtime(std::move(ends.first)), received(std::move(ends.second)) {
        (void)testing::take_log_lines();
    }

    // The names of the tasks the click returns; their sends are run, as the runtime would.
    std::vector<std::string> click(LinkTarget target, bool shift = false) {
        const auto task =
            send_link_action(LinkContext{.session = 2,
                                         .server_config = config,
                                         .pending_consent = consent,
                                         .runtime = runtime},
                             TerminalLinkClick{.link = std::move(target), .shift = shift});
        // The click only returns a task; without this call nothing would reach the receiver and
        // sent would stay empty. A link to open is checked by its task's name.
        tarvex_toolkit::task::run_sends(task.actions());
        return task.names();
    }
    // Empties the channel without waiting, so a second call returns only what was sent since the
    // first.
    std::vector<runtime::RuntimeAction> sent() {
        std::vector<runtime::RuntimeAction> actions;
        while (auto action = received.try_receive())
            actions.push_back(std::move(*action));
        return actions;
    }
};

// std::get throws when the action is not a command, which fails the test instead of comparing the
// wrong thing.
std::string command_of(const runtime::RuntimeAction& action) {
    return std::get<runtime::action::CommandInput>(action).text.str();
}

TEST(SendLinkAction, ScriptCommandsGoAtOnceAndServerCommandsOnlyWhenTrusted) {
    Clicks clicks;
    const tarvex_records::automations::IsolateId package{
        tarvex_records::automations::IsolateId::Package{SharedText("ann"), SharedText("util"),
                                                        SharedText("1.0.0")}};
    clicks.click(LinkTarget::ScriptCommand{SharedText("kill rat"), package});
    clicks.click(LinkTarget::ServerCommand{SharedText("buy sword")});
    auto sent = clicks.sent();
    // Two clicks but one action: the script's command went out, while the server's waits in the
    // consent slot.
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(command_of(sent[0]), "kill rat");
    // The runtime checks, at the click, that the package that made the link may send.
    EXPECT_EQ(std::get<runtime::action::CommandInput>(sent[0]).link_isolate, package);
    ASSERT_TRUE(clicks.consent.has_value());
    EXPECT_EQ(clicks.consent->prompt_text, "buy sword");
    // A command has no host that could be trusted, so the consent carries only the text to show.
    EXPECT_FALSE(clicks.consent->host.has_value());

    // Cleared so that the check further down proves the trusted click asked for nothing, rather
    // than finding this old prompt.
    clicks.consent.reset();
    clicks.config.trust_all_links = true;
    // The inner carriage return becomes a newline between two commands, and the trailing "\r\n" is
    // dropped, so no empty command follows "wield sword".
    clicks.click(LinkTarget::ServerCommand{SharedText("buy sword\rwield sword\r\n")});
    sent = clicks.sent();
    ASSERT_EQ(sent.size(), 1U);
    // The same commands as an agreed one sends.
    EXPECT_EQ(command_of(sent[0]), "buy sword\nwield sword");
    EXPECT_FALSE(std::get<runtime::action::CommandInput>(sent[0]).link_isolate.has_value());
    EXPECT_FALSE(clicks.consent.has_value());

    // A script's link that hid its command: trusting every link skips the consent, never the
    // check that its package may send.
    clicks.click(LinkTarget::ServerCommand{SharedText("buy sword"), package});
    sent = clicks.sent();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(std::get<runtime::action::CommandInput>(sent[0]).link_isolate, package);
}

TEST(SendLinkAction, UntrustedWebLinksWaitForConsentAndTheNewestPromptWins) {
    Clicks clicks;
    // A trusted host that matches neither link, showing that a list with entries still leaves
    // other hosts asking.
    clicks.config.trusted_link_hosts = {"other.example"};
    clicks.click(LinkTarget::Url{SharedText("https://First.Example/a")});
    clicks.click(LinkTarget::Url{SharedText("https://user@Second.Example:8443/b")});
    ASSERT_TRUE(clicks.consent.has_value());
    // There is one consent slot, so the second click replaces the first prompt. Its host lacks
    // user and port, while the prompt text still shows :8443 so the user sees the real
    // destination.
    EXPECT_EQ(clicks.consent->host, "second.example");
    EXPECT_THAT(clicks.consent->prompt_text, ::testing::HasSubstr("second.example:8443/b"));
    EXPECT_TRUE(std::holds_alternative<LinkTarget::Url>(clicks.consent->action.value));

    // A link the parser refuses is not offered at all.
    clicks.consent.reset();
    clicks.click(LinkTarget::Url{SharedText("http://a.example\\@b.example/")});
    EXPECT_FALSE(clicks.consent.has_value());
    // Exactly one line is expected, so the two links that led to prompts must have logged nothing.
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre(::testing::StartsWith(
                    "ERROR tarvex_ui::sessions: Refused link http://a.example\\@b.example/")));
}

TEST(SendLinkAction, TrustedWebLinksComeBackAsTheTaskThatOpensThem) {
    Clicks clicks;
    // The entry is in mixed case and the link in lower case, so the match has to ignore case.
    clicks.config.trusted_link_hosts = {"Wiki.Example"};
    EXPECT_THAT(clicks.click(LinkTarget::Url{SharedText("https://wiki.example/a")}),
                ElementsAre("open_web_link"));
    EXPECT_FALSE(clicks.consent.has_value());
    // A web link sends the runtime nothing; the returned task is its whole effect.
    EXPECT_TRUE(clicks.sent().empty());

    // Untrusted links start nothing from the click itself, and commands only their send.
    EXPECT_TRUE(clicks.click(LinkTarget::Url{SharedText("https://other.example/")}).empty());
    EXPECT_THAT(clicks.click(LinkTarget::ScriptCommand{SharedText("kill rat")}),
                ElementsAre("send-link-action"));
}

TEST(SendLinkAction, CallbacksGoToThisRuntimeWithTheLinksSessionAndModifiers) {
    Clicks clicks;
    // The token is built as text with instance 9, and the action below must carry that 9 as a
    // number, so the text has to survive being parsed back.
    const std::string token =
        tarvex_records::automations::isolate_token_text({.instance = 9, .isolate = {}});
    clicks.click(LinkTarget::ScriptCallback{.session_id = 7,
                                            .callback_id = 3,
                                            .isolate_token = SharedText(token)},
                 true);
    const auto sent = clicks.sent();
    ASSERT_EQ(sent.size(), 1U);
    const auto& clicked = std::get<runtime::action::LinkClicked>(sent[0]);
    // The session is the link's own 7, not the 2 that click puts in the context, so a link keeps
    // pointing at the session it was made for.
    EXPECT_EQ(clicked.session_id, 7U);
    EXPECT_EQ(clicked.callback_id, 3U);
    EXPECT_EQ(clicked.token_number, 9U);
    EXPECT_TRUE(clicked.shift);
    EXPECT_FALSE(clicked.ctrl);
}

TEST(SendLinkAction, AClosedRuntimeChannelIsLoggedWhenTheSendRuns) {
    Clicks clicks;
    // Assigning another channel's receiver destroys the old one, so the sender in clicks.runtime
    // is left without a receiving end.
    clicks.received = channel::make_unbounded<runtime::RuntimeAction>().second;
    const auto task = send_link_action(LinkContext{.session = 2,
                                                   .server_config = clicks.config,
                                                   .pending_consent = clicks.consent,
                                                   .runtime = clicks.runtime},
                                       {.link = LinkTarget::ScriptCommand{SharedText("kill rat")}});
    // Reads the waiting send without running it. The log must still be empty at that point, which
    // shows that the failure is reported by the send and not by the click.
    const auto sent =
        tarvex_toolkit::task::sent_items<RuntimeSender, runtime::RuntimeAction>(task.actions());
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(command_of(sent[0]), "kill rat");
    EXPECT_TRUE(testing::take_log_lines().empty());
    tarvex_toolkit::task::run_sends(task.actions());
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("ERROR tarvex_ui::sessions: Failed to send link action to "
                            "session runtime: channel closed"));
}

TEST(GrantLinkTrust, AddsAHostOnceIgnoringCase) {
    ServerConfig config{
        .host = "h", .port = 1, .trusted_link_hosts = {"Wiki.Example"}, .trust_all_links = false};
    // Differs from the stored "Wiki.Example" only in case, so nothing is added and the first
    // spelling stays.
    grant_link_trust(config, {.all = false, .host = "wiki.example"});
    grant_link_trust(config, {.all = false, .host = "maps.example"});
    // Granting all without a host sets the flag and leaves the list at its two entries.
    grant_link_trust(config, {.all = true, .host = std::nullopt});
    EXPECT_THAT(config.trusted_link_hosts, ElementsAre("Wiki.Example", "maps.example"));
    EXPECT_TRUE(config.trust_all_links);
}

} // namespace
} // namespace tarvex_ui::sessions
