#include "session/runtime/dispatch/pane_arms.hpp"

#include "dispatch_harness.hpp"
#include "session/runtime/runtime_output.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const IsolateId kPackage{IsolateId::Package{SharedText("o"), SharedText("p"), SharedText("1")}};

using testing_support::line;

// Updates as short texts, e.g. "AppendTo 2 a" or "EndLine 0".
std::vector<std::string> describe(const std::vector<BufferUpdate>& updates) {
    std::vector<std::string> texts;
    for (const BufferUpdate& update : updates) {
        const std::string text = update.line ? " " + update.line->text : "";
        switch (update.kind) {
        case BufferUpdateKind::Append:
            texts.push_back(fmt::format("Append {}{}", update.pane_id, text));
            break;
        case BufferUpdateKind::EndLine:
            texts.push_back(fmt::format("EndLine {}", update.pane_id));
            break;
        case BufferUpdateKind::AppendTo:
            texts.push_back(fmt::format("AppendTo {}{}", update.pane_id, text));
            break;
        case BufferUpdateKind::DropOpenLine:
            texts.push_back(fmt::format("DropOpenLine {}", update.pane_id));
            break;
        case BufferUpdateKind::Clear:
            texts.push_back(fmt::format("Clear {}", update.pane_id));
            break;
        }
    }
    return texts;
}

// Session events as short texts: pane notices and the updates of output batches.
std::vector<std::string> describe(const std::vector<SessionEvent>& events) {
    std::vector<std::string> texts;
    for (const SessionEvent& event : events) {
        if (const auto* batch = std::get_if<event::OutputBatch>(&event)) {
            for (std::string& text : describe(*batch->updates))
                texts.push_back(std::move(text));
        } else if (const auto* opened = std::get_if<event::PaneOpened>(&event)) {
            texts.push_back(fmt::format("PaneOpened {} {} after {}", opened->pane.id,
                                        opened->pane.name.view(), opened->reference_pane));
        } else if (const auto* updated = std::get_if<event::PaneUpdated>(&event)) {
            texts.push_back(fmt::format("PaneUpdated {}", updated->pane.id));
        } else if (const auto* removed = std::get_if<event::PaneRemoved>(&event)) {
            texts.push_back(fmt::format("PaneRemoved {}", removed->pane));
        }
    }
    return texts;
}

// A session with two terminal panes named "chat" (the user's and a package's) and a widgets
// pane "map"; nothing pending and the main line complete.
class PaneArmsTest : public DispatchHarness {
protected:
    PaneArmsTest() {
        chat_ = split(PaneOwner{}, "chat", PaneKind::Terminal);
        package_chat_ = split(pane_owner_of(kPackage), "Chat", PaneKind::Terminal);
        map_ = split(PaneOwner{}, "map", PaneKind::Widgets);
        runtime_echo_text(state_, "ready");
        (void)state_.output.take_pending();
    }

    PaneEntry split(const PaneOwner& owner, std::string_view name, PaneKind kind) {
        return state_.panes.split(owner, name, kind, std::nullopt).value().pane;
    }

    PaneEntry chat_;
    PaneEntry package_chat_;
    PaneEntry map_;
};

TEST_F(PaneArmsTest, EchoesGoOnlyToLiveTerminalPanesOfThisSession) {
    const auto id = [](PaneId pane) { return std::to_string(pane); };
    struct Case {
        std::string name;
        RuntimeAction request;
        std::vector<std::string> pending;
    };
    const std::vector<Case> cases = {
        {"by name, one line per line feed",
         action::PaneEcho{{SharedText("CHAT")}, SharedText("a\nb\n"), IsolateId{}},
         {"AppendTo " + id(chat_.id) + " a", "AppendTo " + id(chat_.id) + " b",
          "AppendTo " + id(chat_.id) + " "}},
        {"empty text by name id",
         action::PaneEcho{{chat_.name_id}, SharedText(""), IsolateId{}},
         {"AppendTo " + id(chat_.id) + " "}},
        {"a package's own pane of the same name",
         action::PaneEcho{{SharedText("chat")}, SharedText("x"), kPackage},
         {"AppendTo " + id(package_chat_.id) + " x"}},
        {"name id 0 is the main pane, numbered like any echo",
         action::PaneEcho{{PaneNameId{0}}, SharedText("m"), IsolateId{}},
         {"Append 0 m", "EndLine 0"}},
        {"styled lines unchanged",
         action::PaneEchoStyled{std::make_shared<const std::vector<SharedLine>>(
                                    std::vector<SharedLine>{line("s1"), line("s2")}),
                                {SharedText("chat")},
                                IsolateId{}},
         {"AppendTo " + id(chat_.id) + " s1", "AppendTo " + id(chat_.id) + " s2"}},
        {"a widgets pane takes no lines",
         action::PaneEcho{{SharedText("map")}, SharedText("x"), IsolateId{}},
         {}},
        {"an unknown name",
         action::PaneEcho{{SharedText("nope")}, SharedText("x"), IsolateId{}},
         {}},
        {"a name id no pane of this session has",
         action::PaneEcho{{PaneNameId{99}}, SharedText("x"), IsolateId{}},
         {}},
        {"a package's name is not the user's",
         action::PaneEchoStyled{
             std::make_shared<const std::vector<SharedLine>>(std::vector<SharedLine>{line("x")}),
             {SharedText("map")},
             kPackage},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DispatchOutcome outcome = dispatch(c.request);
        EXPECT_TRUE(std::holds_alternative<DispatchOutcome::Continue>(outcome.value));
        const SharedBufferUpdates pending = state_.output.take_pending();
        EXPECT_THAT(pending ? describe(*pending) : std::vector<std::string>{},
                    ElementsAreArray(c.pending));
    }
    EXPECT_EQ(state_.output.recent_lines().back().line->text, "m");
}

TEST_F(PaneArmsTest, ClearFlushesAtOnceAndAnOpenPromptCountsAsFinished) {
    (void)dispatch(action::CommitPartialLine{line("HP 10>")});
    const std::uint64_t before = state_.output.line_counter();
    (void)dispatch(action::PaneClear{{PaneNameId{0}}, IsolateId{}});
    (void)dispatch(action::PaneClear{{SharedText("map")}, IsolateId{}});
    (void)dispatch(action::PaneClear{{SharedText("chat")}, IsolateId{}});
    // A package's name means its own pane.
    (void)dispatch(action::PaneClear{{SharedText("CHAT")}, kPackage});
    EXPECT_EQ(state_.output.line_counter(), before + 1);
    EXPECT_THAT(describe(events()),
                ElementsAre("Append 0 HP 10>", "Clear 0", "Clear " + std::to_string(chat_.id),
                            "Clear " + std::to_string(package_chat_.id)));
}

TEST_F(PaneArmsTest, PaneNoticesReachTheGuiAfterTheOutputRoutedBeforeThem) {
    (void)dispatch(action::PaneEcho{{SharedText("chat")}, SharedText("bye"), IsolateId{}});
    (void)dispatch(action::PaneClosed{chat_.id});
    (void)dispatch(action::PaneCreated{.pane = chat_, .reference_pane = map_.id});
    (void)dispatch(action::PaneChanged{.pane = map_});
    const std::string chat = std::to_string(chat_.id);
    EXPECT_THAT(describe(events()),
                ElementsAre("AppendTo " + chat + " bye", "PaneRemoved " + chat,
                            "PaneOpened " + chat + " chat after " + std::to_string(map_.id),
                            "PaneUpdated " + std::to_string(map_.id)));
}

TEST_F(PaneArmsTest, CrossSessionRequestsWorkUnderTheRequestersOwnerAndLogRefusals) {
    const PaneOwner package = pane_owner_of(kPackage);
    const auto remote_split = [&](std::string name, PaneKind kind,
                                  std::optional<TitleBarSpec> title_bar, std::string reference) {
        return action::RemotePaneSplit{.owner = package,
                                       .name = SharedText(std::move(name)),
                                       .kind = kind,
                                       .title_bar = title_bar,
                                       .reference_pane = SharedText(std::move(reference))};
    };
    (void)dispatch(remote_split("log", PaneKind::Terminal, std::nullopt, "chat"));
    (void)dispatch(remote_split("log2", PaneKind::Terminal, std::nullopt, "nowhere"));
    (void)dispatch(remote_split("log", PaneKind::Terminal, TitleBarSpec::AlwaysShow, ""));
    (void)dispatch(remote_split("log", PaneKind::Terminal, TitleBarSpec::AlwaysShow, ""));
    (void)dispatch(remote_split("log", PaneKind::Widgets, std::nullopt, "")); // kind mismatch
    const PaneEntry log = *state_.panes.resolve(package, "log");

    (void)dispatch(action::RemotePaneClose{SharedText("main"), kPackage});
    (void)dispatch(action::RemotePaneClose{SharedText("nowhere"), kPackage});
    (void)dispatch(action::RemotePaneClose{SharedText("log"), kPackage});

    const std::string id = std::to_string(log.id);
    EXPECT_THAT(describe(events()),
                ElementsAre("PaneOpened " + id + " log after " + std::to_string(package_chat_.id),
                            "PaneOpened " + std::to_string(log.id + 1) + " log2 after 0",
                            "PaneUpdated " + id, "PaneRemoved " + id));
    EXPECT_FALSE(state_.panes.resolve(package, "log"));
    EXPECT_TRUE(state_.panes.resolve(PaneOwner{}, "chat"));
}

} // namespace
} // namespace tarvex_core::session::runtime
