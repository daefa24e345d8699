/*
 * Checks a pool that hands out shared lines and takes their records back for later ones.
 * `make_line` plays the pool's user: `start` gives an empty record to fill, `share` turns it into
 * a `SharedLine`. The tests then drop or keep these handles, here, on other threads, past the
 * pool's limit and after its end, and compare addresses and contents to see which records were
 * used again and whether held lines stayed intact.
 */
#include "session/connection/line_pool.hpp"

#include "session/styled_line_printers.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_core::session::connection {
namespace {

const Style kRed{.fg = Color::Ansi{1, false}};

// Fills `text`, `spans`, `links` and `raw`, so that anything a reused record kept from its earlier
// line shows up when whole lines are compared.
StyledLine linked_line(const std::string& text) {
    StyledLine line;
    line.text = text;
    line.spans = {{kRed, 0, text.size()}};
    line.links = {{LinkTarget::Url{SharedText("https://example.test/" + text)}, 0, text.size()}};
    line.raw = "\x1B[31m" + text;
    return line;
}

SharedLine make_line(LinePool& pool, const StyledLine& value) {
    StyledLine& line = pool.start();
    EXPECT_EQ(line, StyledLine{}) << "a record must start empty";
    line = value;
    return pool.share();
}

TEST(LinePool, UsesARecordAgainOnlyOnceNoOneHoldsItsLine) {
    LinePool pool;
    SharedLine first = make_line(pool, linked_line("first"));
    const StyledLine* first_record = first.get();
    // Owns nothing, so the line expires together with `first`.
    std::weak_ptr<const StyledLine> watcher = first;
    SharedLine second = make_line(pool, linked_line("second"));
    EXPECT_NE(second.get(), first_record);
    EXPECT_EQ(*first, linked_line("first"));

    first.reset();
    EXPECT_TRUE(watcher.expired());
    // The record stays out of use while a weak pointer still names it.
    const SharedLine third = make_line(pool, linked_line("third"));
    EXPECT_NE(third.get(), first_record);
    EXPECT_EQ(watcher.lock(), nullptr);
    watcher.reset();

    // With `first` and `watcher` both gone, the record is free again. A text-only line goes in, so
    // spans, links or raw bytes left over from "first" would break the comparison below.
    const SharedLine plain = make_line(pool, StyledLine{.text = "plain"});
    EXPECT_EQ(plain.get(), first_record);
    EXPECT_EQ(*plain, StyledLine{.text = "plain"});
    EXPECT_EQ(*second, linked_line("second"));
    EXPECT_EQ(*third, linked_line("third"));
}

TEST(LinePool, LinesComeBackFromOtherThreadsAndOutliveThePool) {
    constexpr int kRounds = 200;
    constexpr int kLinesPerRound = 50;
    std::vector<SharedLine> kept;
    {
        LinePool pool;
        std::vector<std::thread> releasers;
        for (int round = 0; round < kRounds; ++round) {
            std::vector<SharedLine> batch;
            for (int i = 0; i < kLinesPerRound; ++i) {
                const std::string text = std::to_string(round) + "/" + std::to_string(i);
                batch.push_back(make_line(pool, linked_line(text)));
                ASSERT_EQ(*batch.back(), linked_line(text));
            }
            // Copied before the batch is moved away. Rounds 0, 20, ... 180 leave ten lines, each
            // the first of its round, so `kept[3]` must read "60/0".
            if (round % 20 == 0) kept.push_back(batch.front());
            // The handles move into the thread, so they are released there while this thread may
            // already be asking the pool for the next round's records.
            releasers.emplace_back([lines = std::move(batch)]() mutable { lines.clear(); });
            if (releasers.size() == 4) {
                for (std::thread& releaser : releasers)
                    releaser.join();
                releasers.clear();
            }
        }
        for (std::thread& releaser : releasers)
            releaser.join();
    }
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(kRounds / 20));
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(*kept[i], linked_line(std::to_string(i * 20) + "/0"));
    std::thread([lines = std::move(kept)]() mutable { lines.clear(); }).join();
}

TEST(LinePool, MakesLinesPastItsLimitTheUsualWay) {
    LinePool pool;
    std::vector<SharedLine> held;
    for (std::size_t i = 0; i < LinePool::kPooledLines + 10; ++i)
        held.push_back(make_line(pool, StyledLine{.text = std::to_string(i)}));
    for (std::size_t i = 0; i < held.size(); ++i)
        ASSERT_EQ(held[i]->text, std::to_string(i));
    held.clear();
    EXPECT_EQ(make_line(pool, linked_line("again"))->text, "again");
}

} // namespace
} // namespace tarvex_core::session::connection
