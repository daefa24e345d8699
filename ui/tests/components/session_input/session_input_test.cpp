/*
 * Drives one session's input line through session_input_update and checks its text, history and
 * completion as well as what reaches the runtime. An update does not send by itself: it returns a
 * task, and the commands and hotkeys go into the channel when that task's sends are run. The Line
 * helper does both steps in send() and lets received() drain the channel. As long as the update
 * gets no runtime sender, input collects in a queue, which send_queued_input later turns into a
 * task. Tests that look at the time between update and sending call these functions directly.
 */
#include "components/session_input/session_input.hpp"

#include "channel/unbounded.hpp"
#include "support/log_lines.hpp"
#include "task/send.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvex_ui::components::session_input {
namespace {

namespace message = input_message;
namespace action = tarvex_core::session::runtime::action;
using tarvex_records::settings::CommandInputBehavior;
using tarvex_toolkit::task::Command;
using ::testing::ElementsAre;

// The 3 agrees with the session number that Line::send puts into the context; selected_range
// checks that selections are aimed at this id.
constexpr std::string_view kInputId = "session-3-input";

/// A buffer whose rows are `lines`, oldest first.
std::shared_ptr<terminal_buffer::TerminalBuffer> buffer_of(std::vector<std::string> lines) {
    auto buffer = std::make_shared<terminal_buffer::TerminalBuffer>(
        terminal_buffer::terminal_buffer_new(100));
    for (std::string& line : lines) {
        terminal_buffer::terminal_buffer_push(
            *buffer, std::make_shared<const tarvex_core::session::StyledLine>(
                         tarvex_core::session::StyledLine{.text = std::move(line)}));
        terminal_buffer::end_line(*buffer);
    }
    return buffer;
}

/// Commands and hotkey ids, as "cmd:<text>" and "hotkey:<id>".
std::vector<std::string> described(const std::vector<RuntimeAction>& actions) {
    std::vector<std::string> seen;
    // Actions of other kinds leave no trace in the result, so a comparison says nothing about
    // them.
    for (const RuntimeAction& action : actions) {
        if (const auto* command = std::get_if<action::CommandInput>(&action)) {
            seen.push_back("cmd:" + std::string(command->text.view()));
        } else if (const auto* hotkey = std::get_if<action::HotkeyPressed>(&action)) {
            seen.push_back("hotkey:" + std::to_string(hotkey->hotkey_id));
        }
    }
    return seen;
}

/// What `task` sends, as `described` shows it, without sending it.
std::vector<std::string> sent_by(const Command& task) {
    return described(
        tarvex_toolkit::task::sent_items<RuntimeSender, RuntimeAction>(task.actions()));
}

/// A line, the runtime channel it sends into, and the context of an update.
struct Line {
    // With `ready` false the channel exists but `runtime` stays empty: updates behave as if the
    // session had no runtime yet, and a test can hand over channel.first later.
    explicit Line(std::vector<std::string> output = {}, bool ready = true)
        : input(make_session_input(std::string(kInputId), buffer_of(std::move(output)))) {
        if (ready) runtime = channel.first;
    }

    /// The update's task, its sends already run as the runtime would run them.
    Command send(InputMessage sent,
                 CommandInputBehavior behavior = CommandInputBehavior::SelectAllClearOnBlur) {
        // The context carries the current value of `runtime`, so a test can make the runtime
        // available between two calls.
        Command task = session_input_update(
            input, std::move(sent), {.session = 3, .runtime = runtime, .behavior = behavior});
        // Running the sends at once keeps the channel in the order of the calls. The task is still
        // returned, so that its names and its selection can be checked.
        tarvex_toolkit::task::run_sends(task.actions());
        return task;
    }
    // The behaviour applies to the submit only; the typing before it uses the default.
    Command
    type_and_submit(std::string text,
                    CommandInputBehavior behavior = CommandInputBehavior::SelectAllClearOnBlur) {
        (void)send(message::TextChanged{std::move(text)});
        return send(message::Submit{}, behavior);
    }
    /// The commands and hotkey ids the runtime received, as `described` shows them.
    std::vector<std::string> received() {
        std::vector<RuntimeAction> actions;
        // Empties the channel, so a second call reports only what arrived in between.
        while (auto next = channel.second.try_receive()) {
            actions.push_back(std::move(*next));
        }
        return described(actions);
    }

    // First the sending end, then the receiving end. Replacing the receiver closes the channel for
    // senders that are already handed out.
    std::pair<RuntimeSender, tarvex_platform::channel::MpscReceiver<RuntimeAction>> channel =
        tarvex_platform::channel::make_unbounded<RuntimeAction>();
    SessionInput input;
    std::optional<RuntimeSender> runtime;
};

// Expects the selection to be the task's first action: at(0) throws on an empty task and std::get
// on another operation. The offsets count bytes, with `to` just past the last selected one.
std::pair<std::size_t, std::size_t> selected_range(const Command& task) {
    const auto& range = std::get<tarvex_toolkit::task::SelectRange>(task.actions().at(0).operation);
    EXPECT_EQ(range.id, kInputId);
    return {range.from, range.to};
}

TEST(SessionInputSubmit, SendsTheLineAndAppliesTheBehaviour) {
    struct Case {
        std::string name;
        std::string text;
        CommandInputBehavior behavior;
        std::string text_after;
        std::vector<std::string> tasks;
        std::vector<std::string> history;
    };
    // Behaviours that keep the text also select it, so the next key typed replaces it; Clear has
    // nothing left to select.
    const std::vector<std::string> send_and_select{"send-input", "select_all"};
    const std::vector<std::string> send_only{"send-input"};
    // Empty and blank lines are sent like any other but stay out of the history. Spaces around a
    // command are kept both in what is sent and in the history.
    const Case cases[] = {
        {"select all", "look", CommandInputBehavior::SelectAll, "look", send_and_select, {"look"}},
        {"select all, clear on blur",
         "look",
         CommandInputBehavior::SelectAllClearOnBlur,
         "look",
         send_and_select,
         {"look"}},
        {"clear", "look", CommandInputBehavior::Clear, "", send_only, {"look"}},
        {"empty line", "", CommandInputBehavior::Clear, "", send_only, {}},
        {"blank line", " \t", CommandInputBehavior::SelectAll, " \t", send_and_select, {}},
        {"untrimmed in history",
         " say hi ",
         CommandInputBehavior::Clear,
         "",
         send_only,
         {" say hi "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line;
        const Command task = line.type_and_submit(c.text, c.behavior);
        EXPECT_EQ(task.names(), c.tasks);
        EXPECT_EQ(line.input.input_text, c.text_after);
        EXPECT_EQ(std::vector(line.input.history.begin(), line.input.history.end()), c.history);
        // The text is sent exactly as typed, so the empty line arrives as "cmd:".
        EXPECT_EQ(line.received(), std::vector{"cmd:" + c.text});
    }
}

TEST(SessionInputHistory, KeepsDistinctCommandsNewestFirstUpToTheLimit) {
    Line line;
    for (int index = 0; index < 100; ++index) {
        (void)line.type_and_submit("cmd " + std::to_string(index));
    }
    (void)line.type_and_submit("cmd 50");
    // The loop fills the history to its limit, from "cmd 99" at the front to "cmd 0" at the back.
    // Repeating "cmd 50" moves it to the front instead of adding a second copy, so nothing is
    // pushed out.
    EXPECT_EQ(line.input.history.size(), 100u);
    EXPECT_EQ(line.input.history.front(), "cmd 50");
    EXPECT_EQ(line.input.history.back(), "cmd 0");
    (void)line.type_and_submit("new");
    // "new" would be entry 101, so the oldest one, "cmd 0", drops off and "cmd 1" becomes the
    // last.
    EXPECT_EQ(line.input.history.size(), 100u);
    EXPECT_EQ(line.input.history.back(), "cmd 1");
}

TEST(SessionInputHistory, BrowsesOlderAndBackToAnEmptyLine) {
    Line line;
    (void)line.type_and_submit("first");
    (void)line.type_and_submit("second");
    // Without a cursor there is nothing newer to go to, and the line stays as it is.
    EXPECT_EQ(line.send(message::HistoryNext{}).name(), "none");
    EXPECT_EQ(line.send(message::HistoryPrevious{}).name(), "select_all");
    EXPECT_EQ(line.input.input_text, "second");
    EXPECT_EQ(line.send(message::HistoryPrevious{}).name(), "select_all");
    EXPECT_EQ(line.input.input_text, "first");
    // At the oldest entry a further step back does nothing: no task, the same text, and the cursor
    // stays at 1, counted from the newest entry at 0.
    EXPECT_EQ(line.send(message::HistoryPrevious{}).name(), "none");
    EXPECT_EQ(line.input.history_cursor, 1u);
    EXPECT_EQ(line.input.input_text, "first");
    EXPECT_EQ(line.send(message::HistoryNext{}).name(), "select_all");
    EXPECT_EQ(line.input.input_text, "second");
    // Going past the newest entry ends the browsing with an empty line and no cursor, so there is
    // no text to select.
    EXPECT_EQ(line.send(message::HistoryNext{}).name(), "none");
    EXPECT_EQ(line.input.input_text, "");
    EXPECT_EQ(line.input.history_cursor, std::nullopt);

    (void)line.send(message::HistoryPrevious{});
    (void)line.send(message::TextChanged{"edited"});
    // Typing ends the browsing too, but keeps the typed text.
    EXPECT_EQ(line.input.history_cursor, std::nullopt);
}

TEST(SessionInputFocusLost, ClearsOnlyWithClearOnBlur) {
    // The behaviour is passed with the loss of focus itself. Clear does not empty the line here,
    // as it acts on submitting only.
    const std::pair<CommandInputBehavior, std::string> cases[] = {
        {CommandInputBehavior::SelectAllClearOnBlur, ""},
        {CommandInputBehavior::SelectAll, "half typed"},
        {CommandInputBehavior::Clear, "half typed"},
    };
    for (const auto& [behavior, expected] : cases) {
        Line line;
        (void)line.send(message::TextChanged{"half typed"});
        EXPECT_EQ(line.send(message::FocusLost{}, behavior).name(), "none");
        EXPECT_EQ(line.input.input_text, expected);
    }
}

TEST(SessionInputRuntime, CommandsAndHotkeysWaitForTheRuntimeInOrder) {
    // Commands and hotkeys are mixed here to show that they wait in one queue and keep their order
    // relative to each other.
    Line line({}, false);
    (void)line.type_and_submit("north", CommandInputBehavior::Clear);
    (void)line.send(message::HotkeyPressed{12});
    (void)line.type_and_submit("south", CommandInputBehavior::Clear);
    EXPECT_TRUE(line.received().empty());
    // For the user a queued command counts as submitted: the line is cleared and the history has
    // it, although nothing has been sent.
    EXPECT_EQ(line.input.input_text, "");
    EXPECT_EQ(line.input.history.size(), 2u);

    // The queued sends have to run before `runtime` is set and new input goes out directly. The
    // other way round, hotkey 13 could overtake the commands that waited.
    tarvex_toolkit::task::run_sends(send_queued_input(line.input, 3, line.channel.first).actions());
    line.runtime = line.channel.first;
    (void)line.send(message::HotkeyPressed{13});
    EXPECT_EQ(line.received(),
              (std::vector<std::string>{"cmd:north", "hotkey:12", "cmd:south", "hotkey:13"}));
    EXPECT_TRUE(line.input.queued.empty());
}

TEST(SessionInputRuntime, TheUpdateReturnsWhatItSendsAndAClosedChannelIsLoggedWhenItRuns) {
    Line line({}, false);
    (void)line.type_and_submit("north", CommandInputBehavior::Clear);
    (void)line.send(message::HotkeyPressed{12});
    // The queue is emptied when this task is built, not when it runs. From here on the waiting
    // input is held by the task, so dropping the task would lose it.
    const Command queued = send_queued_input(line.input, 3, line.channel.first);
    EXPECT_TRUE(line.input.queued.empty());
    const Command typed = session_input_update(line.input, message::HotkeyPressed{13},
                                               {.session = 3, .runtime = line.channel.first});
    // sent_by only looks into the tasks, so they can still be run afterwards.
    EXPECT_EQ(sent_by(queued), (std::vector<std::string>{"cmd:north", "hotkey:12"}));
    EXPECT_EQ(sent_by(typed), std::vector<std::string>{"hotkey:13"});
    // Nothing went out before the tasks ran.
    EXPECT_TRUE(line.received().empty());

    // Assigning another receiver destroys the one that belongs to channel.first. The sender held
    // by the `queued` task now points to a closed channel.
    line.channel.second = tarvex_platform::channel::make_unbounded<RuntimeAction>().second;
    (void)testing::take_log_lines();
    tarvex_toolkit::task::run_sends(queued.actions());
    // One error for each of the two queued items: a failed send is logged and does not stop the
    // next.
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("ERROR tarvex_ui::components::session_input: failed to send input to "
                            "session 3: runtime channel closed",
                            "ERROR tarvex_ui::components::session_input: failed to send input to "
                            "session 3: runtime channel closed"));
}

TEST(SessionInputRuntime, PasswordsStayOutOfHistoryAndCompletionAndLeaveTheLine) {
    // The output holds "sesame", which "sesa" would complete to outside password mode. That makes
    // the unchanged line below a real check.
    Line line({"secret sesame"});
    (void)line.type_and_submit("north", CommandInputBehavior::Clear);
    set_password_mode(line.input, PasswordMode::On);
    (void)line.send(message::TextChanged{"sesa"});
    EXPECT_EQ(line.send(message::Complete{}).name(), "none");
    EXPECT_EQ(line.input.input_text, "sesa");
    // Even a select-all behaviour clears a submitted password.
    EXPECT_EQ(line.send(message::Submit{}, CommandInputBehavior::SelectAll).name(), "send-input");
    EXPECT_EQ(line.input.input_text, "");
    // The ordinary command from before is still there; only the password is missing.
    EXPECT_EQ(std::vector(line.input.history.begin(), line.input.history.end()),
              std::vector<std::string>{"north"});
    // The runtime gets the password as a normal command; the mode changes just what the line keeps
    // of it.
    EXPECT_EQ(line.received(), (std::vector<std::string>{"cmd:north", "cmd:sesa"}));
}

TEST(SessionInputRuntime, LeavingPasswordModeClearsWhatWasTypedMasked) {
    Line line({"secret"});
    set_password_mode(line.input, PasswordMode::On);
    (void)line.send(message::TextChanged{"sesa"});
    // The typed password would become readable once the masking ends, so the text has to go
    // together with the mode.
    set_password_mode(line.input, PasswordMode::Off);
    EXPECT_FALSE(line.input.password_mode);
    EXPECT_EQ(line.input.input_text, "");

    // Entering it keeps the typed text (masked from now on) but ends a completion.
    (void)line.send(message::TextChanged{"look se"});
    (void)line.send(message::Complete{});
    // Makes sure a completion is really active; otherwise the check that entering the mode ends it
    // would prove nothing.
    ASSERT_EQ(line.input.input_text, "look secret");
    set_password_mode(line.input, PasswordMode::On);
    EXPECT_EQ(line.input.input_text, "look secret");
    EXPECT_FALSE(line.input.completion.has_value());
}

// The last command is kept selected so that Return sends it again; once the server stops
// echoing, Return would send it as the password.
TEST(SessionInputRuntime, EchoGoingOffEmptiesALineThatOnlyHoldsTheLastCommand) {
    // `after_submit` acts between the last command and the switch to password mode, and
    // `masked_text` is what the line must hold right after that switch.
    struct Case {
        const char* name;
        CommandInputBehavior behavior;
        std::function<void(Line&)> after_submit;
        std::string masked_text;
    };
    // Each case first submits "north" and "yes", so the line shows "yes" when after_submit runs.
    // Only that untouched leftover is emptied. Going back twice in the history reaches "yes" and
    // then "north", and completing turns "yes" into "yesterday" from the output; both count as the
    // user's own input and stay.
    const Case cases[] = {
        {"kept selected", CommandInputBehavior::SelectAll, [](Line&) {}, ""},
        {"kept, clear on blur", CommandInputBehavior::SelectAllClearOnBlur, [](Line&) {}, ""},
        {"typed over it", CommandInputBehavior::SelectAll,
         [](Line& line) { (void)line.send(message::TextChanged{"hun"}); }, "hun"},
        {"recalled from the history", CommandInputBehavior::SelectAll,
         [](Line& line) {
             (void)line.send(message::HistoryPrevious{});
             (void)line.send(message::HistoryPrevious{});
         },
         "north"},
        {"completed from it", CommandInputBehavior::SelectAll,
         [](Line& line) { (void)line.send(message::Complete{}); }, "yesterday"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line({"yesterday"});
        (void)line.type_and_submit("north", c.behavior);
        (void)line.type_and_submit("yes", c.behavior);
        c.after_submit(line);
        set_password_mode(line.input, PasswordMode::On);
        EXPECT_EQ(line.input.input_text, c.masked_text);
        (void)line.send(message::Submit{}, c.behavior);
        // The submit that follows sends whatever was left. In the first two cases that is an empty
        // line, so "yes" does not go out a second time.
        EXPECT_EQ(line.received(),
                  (std::vector<std::string>{"cmd:north", "cmd:yes", "cmd:" + c.masked_text}));
    }
}

TEST(SessionInputComplete, CompletesFromNewestRowsAndWalksOnToFurtherCandidates) {
    // Rows are given oldest first, so the search meets "key" before "keeper".
    Line line({"The keeper waits.", "A key lies here."});
    (void)line.send(message::TextChanged{"look ke"});
    Command task = line.send(message::Complete{});
    EXPECT_EQ(line.input.input_text, "look key");
    // "look " takes 5 bytes and the typed "ke" ends at 7. Only the added part is selected: 7 to 8
    // for "key" and 7 to 11 for "keeper", so typing on replaces the suggestion but not the stem.
    EXPECT_EQ(selected_range(task), std::make_pair(std::size_t{7}, std::size_t{8}));
    task = line.send(message::Complete{});
    EXPECT_EQ(line.input.input_text, "look keeper");
    EXPECT_EQ(selected_range(task), std::make_pair(std::size_t{7}, std::size_t{11}));
    // No candidate is left: the last one stays in the line, and the search does not start over.
    EXPECT_EQ(line.send(message::Complete{}).name(), "none");
    EXPECT_EQ(line.input.input_text, "look keeper");

    // Leaving the completion by HistoryNext keeps the completed line in the history.
    EXPECT_EQ(line.send(message::HistoryNext{}).name(), "none");
    // The line goes back to what was typed before the first completion, not to an empty line.
    EXPECT_EQ(line.input.input_text, "look ke");
    EXPECT_EQ(line.input.history.front(), "look keeper");
}

TEST(SessionInputComplete, CandidateRules) {
    struct Case {
        std::string name;
        std::vector<std::string> output;
        std::string text;
        std::string completed;
    };
    // A stem made of word characters is compared with runs of such characters, so
    // "the/north-east," offers both "the" and "north-east". With another character in the stem, as
    // in "a.b", whole tokens are compared after trimming the punctuation around them: "(a.bc)!"
    // gives "a.bc". A line that is empty or ends in a space has no stem and stays unchanged.
    const Case cases[] = {
        {"possessive cut", {"ogres", "the ogre's club"}, "kill ogre", "kill ogre"},
        {"possessive kept when typed", {"the ogre's club"}, "kill ogre'", "kill ogre's"},
        {"curly possessive cut", {"the ogre\u2019S club"}, "kill og", "kill ogre"},
        {"whole tokens for a non-word stem", {"see (a.bc)!"}, "get a.b", "get a.bc"},
        {"runs of word characters", {"the/north-east,"}, "go no", "go north-east"},
        {"first run", {"the/north-east,"}, "go th", "go the"},
        {"case kept as found", {"Gandalf arrives"}, "greet gan", "greet Gandalf"},
        {"stem matched ignoring case", {"gandalf arrives"}, "greet GAN", "greet gandalf"},
        {"text ending in a space", {"a key"}, "look ", "look "},
        {"empty text", {"a key"}, "", ""},
        {"no-break space", {"a key"}, "look\u00a0ke", "look\u00a0key"},
        {"ideographic space", {"a key"}, "look\u3000ke", "look\u3000key"},
        {"token without letters", {"--- key"}, "-", "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Line line(c.output);
        (void)line.send(message::TextChanged{c.text});
        (void)line.send(message::Complete{});
        EXPECT_EQ(line.input.input_text, c.completed);
    }
}

TEST(SessionInputComplete, CandidateEqualToTheStemSelectsNothingAndIsSkippedNextTime) {
    Line line({"ogres roam", "the ogre's club"});
    (void)line.send(message::TextChanged{"kill ogre"});
    // The newest row offers "ogre's", cut to "ogre", which is the stem itself. Nothing was added,
    // so there is nothing to select, yet the candidate counts as offered.
    EXPECT_EQ(line.send(message::Complete{}).name(), "none");
    EXPECT_EQ(line.input.input_text, "kill ogre");
    const Command task = line.send(message::Complete{});
    EXPECT_EQ(line.input.input_text, "kill ogres");
    // "kill " and "ogre" take 9 bytes together, so only the final "s" of "ogres", from 9 to 10, is
    // selected.
    EXPECT_EQ(selected_range(task), std::make_pair(std::size_t{9}, std::size_t{10}));
}

TEST(SessionInputComplete, SelectionOffsetsAreBytes) {
    // "look" takes 4 bytes, the space 2 and "ke" 2 more, so the added "y" lies from 8 to 9.
    // Counting characters would give 7 to 8.
    Line line({"a key"});
    (void)line.send(message::TextChanged{"look\u00a0ke"});
    // The no-break space takes two bytes: the word starts at 6.
    EXPECT_EQ(selected_range(line.send(message::Complete{})),
              std::make_pair(std::size_t{8}, std::size_t{9}));
}

} // namespace
} // namespace tarvex_ui::components::session_input
