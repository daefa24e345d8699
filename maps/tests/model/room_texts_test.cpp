/*
 * Checks that a room's title and description are held as one text joined by a line break, with a
 * hash for each part and for the join, and that copies share one block counted by the node arena.
 * The second test compares the arena's use before and after, so whatever it makes must be gone by
 * the last check.
 */
#include "model/room_texts.hpp"

#include "model/node_arena.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvex_maps::model {
namespace {

TEST(RoomTexts, HoldTheTextsJoinedWithTheirHashes) {
    struct Case {
        std::string title;
        std::string description;
    };
    // A title with a line break of its own shows that the split is not searched for: "a\r\nb" and
    // "c" join to "a\r\nb\r\nc", yet the title must come back whole.
    const Case kCases[] = {
        {"", ""}, {"Hall", ""}, {"", "Dust."}, {"a\r\nb", "c"}, {"Market", std::string(5000, 'x')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.title + "|" + c.description.substr(0, 8));
        const RoomTexts texts(c.title, c.description);
        const std::string joined = c.title + "\r\n" + c.description;
        EXPECT_EQ(texts.title(), c.title);
        EXPECT_EQ(texts.description(), c.description);
        EXPECT_EQ(texts.search_text(), joined);
        EXPECT_EQ(texts.block().title_hash, text_hash(c.title));
        EXPECT_EQ(texts.block().description_hash, text_hash(c.description));
        EXPECT_EQ(texts.block().search_text_hash, text_hash(joined));
        EXPECT_GE(texts.held_bytes(), joined.size());
        EXPECT_EQ(texts, RoomTexts(c.title, c.description));
    }
    const RoomTexts none;
    EXPECT_EQ(none, RoomTexts("", ""));
    EXPECT_EQ(none.search_text(), "\r\n");
    EXPECT_EQ(none.block().search_text_hash, text_hash("\r\n"));
    // A default value equals one made of two empty texts but owns no bytes.
    EXPECT_EQ(none.held_bytes(), 0U);
    // Equal joins of different texts are different texts.
    EXPECT_FALSE(RoomTexts("a\r\n", "b") == RoomTexts("a", "\r\nb"));
}

TEST(RoomTexts, CopiesShareOneBlockFreedWithTheLast) {
    const std::uint64_t before = node_arena_use().in_use;
    {
        std::vector<RoomTexts> copies;
        RoomTexts first("Gate", "An iron gate.");
        for (int i = 0; i < 100; ++i)
            copies.push_back(first);
        EXPECT_EQ(node_arena_use().in_use, before + first.held_bytes());
        for (const RoomTexts& copy : copies)
            EXPECT_EQ(&copy.block(), &first.block());

        // A move hands over the block and leaves an empty value that can still be read and
        // assigned.
        RoomTexts moved = std::move(first);
        EXPECT_EQ(&moved.block(), &copies.front().block());
        EXPECT_EQ(first.search_text(), "\r\n");
        first = copies.back();
        EXPECT_EQ(first.title(), "Gate");
        // With the copies and `moved` let go, `first` alone holds the block, so the use stays at
        // one block until the scope ends.
        copies.clear();
        moved = RoomTexts();
        EXPECT_EQ(node_arena_use().in_use, before + first.held_bytes());
    }
    EXPECT_EQ(node_arena_use().in_use, before);
}

} // namespace
} // namespace tarvex_maps::model
