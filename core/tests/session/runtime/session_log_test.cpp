#include "session/runtime/session_log.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

using namespace std::chrono_literals;
using Kind = BufferUpdateKind;
using tarvex_testing::IsOk;

BufferUpdate update(Kind kind, std::string_view text = {}, PaneId pane = 0) {
    return {kind, pane, std::make_shared<const StyledLine>(StyledLine{.text = std::string(text)})};
}

std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SessionLogTest : public testing::Test {
protected:
    SessionLogTest() { std::filesystem::create_directories(home_.path() / "Ice" / "logs"); }

    SessionLog open_log() {
        auto log = SessionLog::open(home_.path(), "Ice", "Hero", start_, t0_);
        EXPECT_THAT(log, IsOk());
        return std::move(*log);
    }

    tarvex_testing::TempDir home_;
    std::chrono::system_clock::time_point start_ = std::chrono::system_clock::now();
    SessionLog::Clock::time_point t0_ = SessionLog::Clock::now();
};

TEST_F(SessionLogTest, WritesCompletedAndOtherPaneLinesPrivately) {
    SessionLog log = open_log();
    const std::vector<BufferUpdate> batch = {
        update(Kind::Append, "one"), update(Kind::EndLine), update(Kind::AppendTo, "chat", 1),
        update(Kind::Append, "two"), update(Kind::Clear),   update(Kind::EndLine)};
    ASSERT_THAT(log.write_updates(batch, t0_), IsOk());
    log.write_open_line(t0_);
    EXPECT_EQ(read(log.path()), "one\nchat\ntwo\n");
    EXPECT_EQ(log.path().parent_path(), home_.path() / "Ice" / "logs");
    EXPECT_TRUE(log.path().filename().string().starts_with("Hero-"));
    struct stat info {};
    ASSERT_EQ(::stat(log.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(SessionLogTest, OpenPromptIsProvisionalUntilItCompletesOrIsDropped) {
    SessionLog log = open_log();
    const std::vector<BufferUpdate> first = {update(Kind::Append, "a"), update(Kind::EndLine),
                                             update(Kind::Append, "HP> ")};
    ASSERT_THAT(log.write_updates(first, t0_ + 1s), IsOk());
    EXPECT_EQ(read(log.path()), ""); // less than 2 s since the open: nothing flushed yet
    ASSERT_THAT(log.write_updates({}, t0_ + 2s), IsOk());
    EXPECT_EQ(read(log.path()), "a\nHP> ");

    const std::vector<BufferUpdate> completed = {update(Kind::Append, "look"),
                                                 update(Kind::EndLine)};
    ASSERT_THAT(log.write_updates(completed, t0_ + 5s), IsOk());
    EXPECT_EQ(read(log.path()), "a\nHP> look\n");

    ASSERT_THAT(log.write_updates(std::vector{update(Kind::Append, "More?")}, t0_ + 8s), IsOk());
    EXPECT_EQ(read(log.path()), "a\nHP> look\nMore?");
    ASSERT_THAT(log.write_updates(std::vector{update(Kind::DropOpenLine)}, t0_ + 9s), IsOk());
    log.write_open_line(t0_ + 9s);
    EXPECT_EQ(read(log.path()), "a\nHP> look\n");
}

// Output that stops is due in the file a moment later, the open prompt with it, as far as it
// has grown; the prompt's completed line then replaces what the file had of it.
TEST_F(SessionLogTest, LoggedTextIsDueInTheFileShortlyAfterOutputStops) {
    SessionLog log = open_log();
    EXPECT_FALSE(log.flush_due());
    const std::vector<BufferUpdate> first = {update(Kind::Append, "a"), update(Kind::EndLine),
                                             update(Kind::Append, "HP")};
    ASSERT_THAT(log.write_updates(first, t0_ + 100ms), IsOk());
    ASSERT_TRUE(log.flush_due());
    EXPECT_GT(*log.flush_due(), t0_ + 100ms);
    EXPECT_LE(*log.flush_due(), t0_ + 1100ms);
    EXPECT_EQ(read(log.path()), "");
    ASSERT_THAT(log.flush(*log.flush_due()), IsOk());
    EXPECT_EQ(read(log.path()), "a\nHP");
    EXPECT_FALSE(log.flush_due());

    ASSERT_THAT(log.write_updates(std::vector{update(Kind::Append, " 10> ")}, t0_ + 1200ms),
                IsOk());
    ASSERT_TRUE(log.flush_due());
    ASSERT_THAT(log.flush(*log.flush_due()), IsOk());
    EXPECT_EQ(read(log.path()), "a\nHP 10> ");

    const std::vector<BufferUpdate> answered = {update(Kind::Append, "look"),
                                                update(Kind::EndLine)};
    ASSERT_THAT(log.write_updates(answered, t0_ + 1500ms), IsOk());
    ASSERT_TRUE(log.flush_due());
    ASSERT_THAT(log.flush(*log.flush_due()), IsOk());
    EXPECT_EQ(read(log.path()), "a\nHP 10> look\n");
}

TEST_F(SessionLogTest, OpenLineWrittenOnDisconnectContinuesOnTheSameFileLine) {
    SessionLog log = open_log();
    ASSERT_THAT(log.write_updates(std::vector{update(Kind::Append, "Name: ")}, t0_), IsOk());
    log.write_open_line(t0_);
    ASSERT_THAT(
        log.write_updates(std::vector{update(Kind::Append, "Bob"), update(Kind::EndLine)}, t0_),
        IsOk());
    log.write_open_line(t0_);
    EXPECT_EQ(read(log.path()), "Name: Bob\n");
}

// A flood's full buffers are written while the next one fills: every line reaches the file once
// and in order, a provisional open line among them is still cut back to its final form, and the
// file is complete once the open line is written, while the log stays open.
TEST_F(SessionLogTest, AFloodOfBuffersReachesTheFileWholeAndInOrder) {
    SessionLog log = open_log();
    std::string expected;
    std::vector<BufferUpdate> batch;
    for (int n = 0; n < 40'000; ++n) {
        const std::string text = "line " + std::to_string(n) + " of the flood";
        batch.push_back(update(Kind::Append, text));
        batch.push_back(update(Kind::EndLine));
        expected += text + "\n";
        if (batch.size() < 200) continue;
        ASSERT_THAT(log.write_updates(batch, t0_), IsOk());
        batch.clear();
    }
    ASSERT_THAT(log.write_updates(std::vector{update(Kind::Append, "HP> ")}, t0_ + 2s), IsOk());
    for (int n = 0; n < 10'000; ++n)
        batch.push_back(update(Kind::Append, n == 0 ? "look" : "more " + std::to_string(n)));
    ASSERT_THAT(log.write_updates(batch, t0_ + 3s), IsOk());
    expected += "HP> look";
    for (int n = 1; n < 10'000; ++n)
        expected += "more " + std::to_string(n);
    log.write_open_line(t0_ + 3s);
    EXPECT_EQ(read(log.path()), expected);
}

// A line of the log is a line the log saw text of: a line open before the log opened, ended by
// the first echo, is none unless the log was told what it shows; a cleared pane's open line is
// finished as it stood.
TEST_F(SessionLogTest, WritesOnlyLinesItSawAndEndsTheOpenLineWhenTheMainPaneIsCleared) {
    struct Case {
        std::string label;
        std::vector<BufferUpdate> batch;
        std::string file;
        std::string shown_before{};
    };
    const Case cases[] = {
        {"line open before the log ended",
         {update(Kind::EndLine), update(Kind::Append, "Connecting..."), update(Kind::EndLine)},
         "Connecting...\n"},
        {"start-up line ended",
         {update(Kind::EndLine), update(Kind::Append, "Connecting..."), update(Kind::EndLine)},
         "Loading session...\nConnecting...\n",
         "Loading session..."},
        {"start-up line dropped",
         {update(Kind::DropOpenLine), update(Kind::Append, "x"), update(Kind::EndLine)},
         "x\n",
         "Loading session..."},
        {"empty line", {update(Kind::Append, ""), update(Kind::EndLine)}, "\n"},
        {"main pane cleared",
         {update(Kind::Append, "HP> "), update(Kind::Clear), update(Kind::EndLine),
          update(Kind::Append, "x"), update(Kind::EndLine)},
         "HP> \nx\n"},
        {"other pane cleared",
         {update(Kind::Append, "HP> "), update(Kind::Clear, {}, 2), update(Kind::Append, "look"),
          update(Kind::EndLine)},
         "HP> look\n"},
        {"dropped",
         {update(Kind::Append, "50%"), update(Kind::DropOpenLine), update(Kind::EndLine)},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SessionLog log = open_log();
        if (!c.shown_before.empty()) log.continue_open_line(c.shown_before);
        ASSERT_THAT(log.write_updates(c.batch, t0_), IsOk());
        log.write_open_line(t0_);
        EXPECT_EQ(read(log.path()), c.file);
    }

    // An open line written out on disconnect is still ended by the next line end.
    SessionLog log = open_log();
    ASSERT_THAT(log.write_updates(std::vector{update(Kind::Append, "Name: ")}, t0_), IsOk());
    log.write_open_line(t0_);
    ASSERT_THAT(log.write_updates(std::vector{update(Kind::EndLine)}, t0_), IsOk());
    log.write_open_line(t0_);
    EXPECT_EQ(read(log.path()), "Name: \n");
}

TEST_F(SessionLogTest, SecondLogInTheSameSecondKeepsTheFirst) {
    SessionLog first = open_log();
    ASSERT_THAT(
        first.write_updates(std::vector{update(Kind::Append, "x"), update(Kind::EndLine)}, t0_),
        IsOk());
    first.write_open_line(t0_);
    SessionLog second = open_log();
    EXPECT_NE(first.path(), second.path());
    EXPECT_EQ(read(first.path()), "x\n");
}

TEST_F(SessionLogTest, RefusesNamesThatWouldLeaveTheLogsFolder) {
    EXPECT_FALSE(SessionLog::open(home_.path(), "..", "Hero", start_, t0_));
    EXPECT_FALSE(SessionLog::open(home_.path(), "Ice", "../../evil", start_, t0_));
}

} // namespace
} // namespace tarvex_core::session::runtime
