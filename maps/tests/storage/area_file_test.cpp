/*
 * Checks the writing and reading of area files. Text written in parts must equal that of a single
 * writer, and a reading in parts must give the same document or the same error as one pass over
 * the text. The local one-pass helpers are the yardstick, and the storage functions are what is
 * tested. The last test runs the disabled one as a child process, names its file through an
 * environment variable and kills it amid its writes.
 */
#include "storage/area_file.hpp"

#include "files/read_file.hpp"
#include "map_generator/seeded_maps.hpp"
#include "storage/local_store.hpp"
#include "testing/child_test.hpp"
#include "testing/temp_dir.hpp"
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvex_maps::storage {

namespace cloud_api = tarvex_cloud::cloud_api;
namespace map = tarvex_cloud::map;
using tarvex_cloud::cloud_api::CloudError;
namespace {

using map::AreaWithDetails;
using namespace std::chrono_literals;

// A document big enough that a write takes a while, told apart by `rev`.
AreaWithDetails document_of_rev(std::int64_t rev) {
    AreaWithDetails document;
    document.area.name = "Shire";
    // The revision is stored here and in every room's title, so a file mixed from two revisions
    // would equal neither document.
    document.area.rev = rev;
    constexpr int kRooms = 3000;
    for (int i = 0; i < kRooms; ++i) {
        map::RoomWithDetails& room = document.rooms.emplace_back();
        room.room_number = i;
        room.title = "Room " + std::to_string(i) + " of revision " + std::to_string(rev);
        room.description = std::string(40, 'd');
        room.x = static_cast<float>(i);
    }
    return document;
}

// The scan's header read of `text` as its one pass gives it: the header, or the error.
void expect_header_as_in_one_pass(std::string_view text) {
    const auto header = read_area_header(text);
    const auto once = read_area_header_in_one_pass(text);
    ASSERT_EQ(header.has_value(), once.has_value());
    if (header) {
        EXPECT_EQ(*header, *once);
    } else {
        EXPECT_EQ(header.error().message(), once.error().message());
    }
}

// This reads in one pass and takes no id. A missing file and a text that does not parse both give
// nullopt. The storage function has the same name, so calls that mean it spell out its namespace.
std::optional<AreaWithDetails> read_area_file(const std::filesystem::path& file) {
    auto text = tarvex_platform::files::read_text_file(file);
    if (!text) return std::nullopt;
    auto document = map::map_from_text<AreaWithDetails>(*text);
    if (!document) return std::nullopt;
    return std::move(*document);
}

TEST(AreaFile, WritesThePrettyDocumentIntoANewFolder) {
    tarvex_testing::TempDir home;
    // Neither folder exists yet, so the write has to make both levels.
    const std::filesystem::path folder = home.path() / "maps" / "areas";
    const AreaWithDetails document = document_of_rev(7);
    ASSERT_TRUE(write_area_file(document, folder, folder / "shire.json").has_value());
    auto text = tarvex_platform::files::read_text_file(folder / "shire.json");
    ASSERT_TRUE(text.has_value());
    // The pretty form indents by two spaces and ends at the closing brace, without a final line
    // break.
    EXPECT_TRUE(text->starts_with("{\n  \"id\": ")) << text->substr(0, 20);
    EXPECT_TRUE(text->ends_with("\n}"));
    EXPECT_EQ(read_area_file(folder / "shire.json"), document);
}

// A document with enough rooms is written in parts side by side: its text is the one the
// whole writer gives, texts needing escapes, line breaks, empty lists and a room list that
// ends in a short part included; one just below the size is written in one pass.
TEST(AreaFile, ALargeDocumentWrittenInPartsIsTheTextOneWriterGives) {
    // 8192 rooms are the first count written in parts. The last count is 10243, five full parts of
    // 2048 rooms and a short one of three.
    for (const std::int32_t rooms : {8191, 8192, 2048 * 5 + 3}) {
        SCOPED_TRACE(rooms);
        AreaWithDetails document;
        document.area.id = tarvex_platform::uuid::random_uuid_v4();
        document.area.name = "Parts \"of\" it";
        document.content_hash = "abc";
        document.properties.push_back({"realm", "north\nand \\south", true});
        for (std::int32_t i = 0; i < rooms; ++i) {
            map::RoomWithDetails& room = document.rooms.emplace_back();
            room.room_number = i;
            // The fields below are set at steps of 3, 5, 7, 11, 13 and 4, so the mix of filled and
            // empty ones varies from room to room and falls differently at the edges of the parts.
            room.title = i % 3 == 0 ? R"(A "quoted" {brace} \ back)" : "Room\u00e9 \U0001F37A";
            room.description = i % 5 == 0 ? "tab\there\nline" : "";
            // Most thirds have no exact decimal form, so the two writers must also agree on how
            // they print numbers.
            room.x = static_cast<float>(i) / 3;
            if (i % 7 == 0) room.properties.push_back({"note", "x", i % 2 == 0});
            if (i % 11 == 0) room.tags = {"INN", "SHOP"};
            if (i % 13 == 0) room.external_id = "ext-" + std::to_string(i);
            if (i % 4 == 0) {
                map::Exit& exit = room.exits.emplace_back();
                exit.to_room_number = (i + 1) % rooms;
                exit.path = "a\nb";
            }
        }
        map::Label label;
        label.text = "After the rooms";
        document.labels.push_back(label);
        const std::string text = area_document_to_text(document);
        const std::string whole = map::map_to_text(document, map::MapTextForm::Pretty);
        // Where they part, shown briefly: the texts are megabytes long.
        const auto [at, whole_at] = std::ranges::mismatch(text, whole);
        // The excerpt starts 40 characters before the difference but not before the text itself: a
        // difference at 10 gives the larger of 0 and -30, so 0.
        const auto from = static_cast<std::size_t>(
            std::max<std::ptrdiff_t>(0, std::distance(text.begin(), at) - 40));
        // The comparison stops at the end of the shorter text, so the texts are equal only if both
        // positions are at their ends.
        EXPECT_TRUE(at == text.end() && whole_at == whole.end())
            << text.substr(from, 80) << "\n----\n"
            << whole.substr(from, 80);
        EXPECT_TRUE(map::map_from_text<AreaWithDetails>(text).value() == document);
    }
}

TEST(AreaFile, FailuresAreInternalErrorsThatLeaveThePreviousFile) {
    tarvex_testing::TempDir home;
    // A folder that cannot be made, as a file stands in its way.
    std::ofstream(home.path() / "blocker") << "x";
    auto blocked = write_area_file(document_of_rev(1), home.path() / "blocker" / "areas",
                                   home.path() / "blocker" / "areas" / "a.json");
    ASSERT_FALSE(blocked.has_value());
    ASSERT_TRUE(blocked.error().is<CloudError::Internal>());
    EXPECT_TRUE(cloud_api::cloud_error_text(blocked.error()).starts_with("Internal error: create "))
        << cloud_api::cloud_error_text(blocked.error());

    // A target that cannot be replaced: the rename fails and the old entry stays.
    const std::filesystem::path target = home.path() / "a.json";
    // The file inside keeps the folder from being replaced like an empty one, and shows afterwards
    // that the failed write left it alone.
    std::filesystem::create_directory(target);
    std::ofstream(target / "kept") << "x";
    auto refused = write_area_file(document_of_rev(1), home.path(), target);
    ASSERT_FALSE(refused.has_value());
    EXPECT_TRUE(cloud_api::cloud_error_text(refused.error()).starts_with("Internal error: write "))
        << cloud_api::cloud_error_text(refused.error());
    EXPECT_TRUE(std::filesystem::exists(target / "kept"));
}

// The largest area of the generated published map, with texts that need escapes and
// characters beyond ASCII, its id the file's.
AreaWithDetails large_area() {
    auto areas =
        tarvex_testing::services::seeded_map(tarvex_testing::services::published_game_shape(), 7);
    // The areas are compared by their number of rooms. The largest is moved out, as the rest of
    // the map is dropped on return.
    AreaWithDetails area = std::move(*std::ranges::max_element(
        areas, {}, [](const AreaWithDetails& one) { return one.rooms.size(); }));
    area.rooms[3].title = "The \"Prancing\" Pony \\ Br\u00e9e \U0001F37A";
    area.rooms.back().description = "tab\there, line\nthere";
    map::Label label;
    label.text = "After the rooms";
    area.labels.push_back(label);
    return area;
}

// Files past the size a thread keeps its buffer for are read into buffers that threads hand
// on to each other: a file read after a larger one, into the larger one's memory, must read
// as its own text and nothing after it.
TEST(AreaFile, LargeFilesReadOneAfterAnotherOnSeveralThreadsReadAsWritten) {
    tarvex_testing::TempDir home;
    const std::filesystem::path folder = home.path() / "areas";
    std::vector<AreaWithDetails> documents;
    // The sizes fall, so a smaller file can be read into memory that still holds the end of a
    // larger one.
    for (const int rooms : {3000, 2400, 2000}) {
        AreaWithDetails& document = documents.emplace_back();
        document.area.id = tarvex_platform::uuid::random_uuid_v4();
        for (int i = 0; i < rooms; ++i) {
            map::RoomWithDetails& room = document.rooms.emplace_back();
            room.room_number = i;
            // Each document is filled with a letter of its own: 3000, 2400 and 2000 leave 10, 8
            // and 24 when divided by 26, which gives 'k', 'i' and 'y'. Text left over from another
            // file would therefore show.
            room.description = std::string(2000, static_cast<char>('a' + rooms % 26));
        }
    }
    std::vector<std::filesystem::path> files;
    for (const AreaWithDetails& document : documents) {
        files.push_back(folder / (tarvex_platform::uuid::format_uuid(document.area.id) + ".json"));
        ASSERT_TRUE(write_area_file(document, folder, files.back()).has_value());
    }
    // This is the smallest file. Its descriptions come to 4,000,000 characters, just below the
    // 4,194,304 asked for, and the other fields of its 2000 rooms make up the rest.
    ASSERT_GT(std::filesystem::file_size(files.back()), std::size_t{4 * 1024 * 1024});
    std::vector<std::thread> readers;
    // Each thread counts in its own element and the vector is not resized, so no lock is needed;
    // the counts are read after the joins.
    std::vector<int> wrong(3, 0);
    for (std::size_t t = 0; t < 3; ++t) {
        readers.emplace_back([&, t] {
            for (std::size_t round = 0; round < 6; ++round) {
                // Each thread starts at a different file and goes round: thread 1 reads files 1,
                // 2, 0, 1, 2, 0. Six rounds read every file twice per thread.
                const std::size_t which = (t + round) % files.size();
                auto read =
                    tarvex_maps::storage::read_area_file(files[which], documents[which].area.id);
                if (!read || *read != documents[which]) ++wrong[t];
            }
        });
    }
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong, std::vector<int>(3, 0));
}

TEST(AreaFile, ALargeDocumentReadsAsOneReadingGivesItAndFailsWithTheSameError) {
    tarvex_testing::TempDir home;
    const std::filesystem::path folder = home.path() / "areas";
    const AreaWithDetails area = large_area();
    ASSERT_GE(area.rooms.size(), 1000U);
    const std::filesystem::path file =
        folder / (tarvex_platform::uuid::format_uuid(area.area.id) + ".json");
    ASSERT_TRUE(write_area_file(area, folder, file).has_value());
    auto read = tarvex_maps::storage::read_area_file(file, area.area.id);
    ASSERT_TRUE(read.has_value()) << cloud_api::cloud_error_text(read.error());
    EXPECT_EQ(*read, area);

    const std::string text = tarvex_platform::files::read_text_file(file).value();
    // The last match lies in the last room, so the faults put in there come after everything a
    // reader has already accepted.
    const std::size_t late_room = text.rfind("\"room_number\"");
    const std::size_t rooms = text.find("\"rooms\"");
    const std::size_t labels = text.find("\"labels\"");
    ASSERT_NE(late_room, std::string::npos);
    struct Fault {
        std::string_view name;
        std::string text;
    };
    // This is the indentation of the pretty form, with the labels following the rooms. If either
    // changed, the check below would stop the test before a fault is put in the wrong place.
    const std::string list_end = "\n  ],\n  \"labels\"";
    const std::size_t rooms_end = text.find(list_end);
    ASSERT_NE(rooms_end, std::string::npos);
    // Each text is the good one with a single fault. In the case of the bad label, the faulty list
    // goes in first and the real one is renamed to "xlabels", so that the error is about the label
    // and not about a repeated member.
    const std::vector<Fault> faults = {
        {"a control character in the last room",
         text.substr(0, late_room) + "\"\x01\": 1, " + text.substr(late_room)},
        {"a repeated member in the last room",
         text.substr(0, late_room) + "\"room_number\": 1, " + text.substr(late_room)},
        {"a comma after the last room", text.substr(0, rooms_end) + "," + text.substr(rooms_end)},
        {"two room lists", text.substr(0, labels) + "\"rooms\": [],\n  " + text.substr(labels)},
        {"a bad label after the rooms",
         text.substr(0, labels) + "\"labels\": [5],\n  \"x" + text.substr(labels + 1)},
        {"a room that is no object",
         text.substr(0, rooms) + "\"rooms\": [1, " + text.substr(text.find('[', rooms) + 1)},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        // The stream is a temporary, so the file is written out and closed before the next line
        // reads it.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << fault.text;
        auto refused = tarvex_maps::storage::read_area_file(file, area.area.id);
        auto once = map::map_from_text<AreaWithDetails>(fault.text);
        ASSERT_FALSE(once.has_value());
        ASSERT_FALSE(refused.has_value());
        // The storage reader reports a cloud error, so the plain decode error is turned into one
        // before the texts are compared.
        EXPECT_EQ(cloud_api::cloud_error_text(refused.error()),
                  cloud_api::cloud_error_text(cloud_api::cloud_error_from_decode(once.error())));
        expect_header_as_in_one_pass(fault.text);
    }
    expect_header_as_in_one_pass(text);
}

// An area document large enough to be read in parts, whose rooms' texts hold what finding
// where each room ends must see through: quotes, backslashes and brackets inside strings.
std::string bracketed_area_text() {
    AreaWithDetails document;
    document.area.id = tarvex_platform::uuid::random_uuid_v4();
    document.area.name = "Parts {of} \"it\"";
    for (std::int32_t i = 0; i < 2000; ++i) {
        map::RoomWithDetails& room = document.rooms.emplace_back();
        room.room_number = i;
        // The title ends in a backslash, which is written as two before the closing quote. A scan
        // that takes any quote after a backslash as escaped would run on past the end of the
        // string.
        room.title = i % 3 == 0 ? R"(A "quoted" {brace} [bracket] \ back\)" : "Room";
        // 2000 descriptions of at least 600 characters make 1,200,000, above the 1,048,576 the
        // test asks for. Every fifth ends in a quote, a brace and a bracket, which look like the
        // end of a room and of the list.
        room.description = std::string(600, 'x') + (i % 5 == 0 ? "\\\"}]" : "\u00e9\n");
        room.properties.push_back({"note", i % 7 == 0 ? "}}]]{{[[" : "plain"});
    }
    return map::map_to_text(document, map::MapTextForm::Pretty);
}

std::string parts_read_outcome(const tarvex_platform::Result<AreaWithDetails>& read) {
    return read ? "read " + std::to_string(read->rooms.size()) + " rooms" : read.error().message();
}

TEST(AreaFile, RoomsAreFoundPastBracketsQuotesAndBackslashesInTheirTexts) {
    const std::string text = bracketed_area_text();
    ASSERT_GT(text.size(), std::size_t{1024 * 1024}) << "large enough for the scan's parts";
    // Matches are counted from zero, so 0 gives the first one.
    const auto nth = [&](std::string_view what, int n) {
        std::size_t at = 0;
        for (int i = 0; i <= n; ++i)
            at = text.find(what, i == 0 ? 0 : at + 1);
        return at;
    };
    const std::size_t rooms = text.find("\"rooms\"");
    // Room numbers stop at 1999, so this prefix matches only room 1500, about three quarters of
    // the way through the list.
    const std::size_t room_150 = nth("\"room_number\": 1500", 0);
    ASSERT_NE(room_150, std::string::npos);
    // A count of zero inserts the text without removing anything.
    const auto replaced = [&](std::size_t at, std::size_t count, std::string_view with) {
        return text.substr(0, at) + std::string(with) + text.substr(at + count);
    };
    // The replaced 7 characters are the line break, four spaces, brace and comma that close a
    // room. Of 2000 rooms only 1999 are followed by a comma, so match 1998 is the last, and that
    // case splits the final room off into a second list. The case before the trailing "x" puts an
    // empty list under "rooms" and the real rooms under "extra".
    const std::string documents[] = {
        text,
        text.substr(0, room_150),
        replaced(room_150, 0, "\"title\": \"open,\n"),
        replaced(room_150, 0, "\"x\": {\"a\": [1, 2}, "),
        replaced(room_150, 0, "\"bad\": \"\\q\", "),
        replaced(room_150, 0, "\"bad\": \"\xC0\x80\", "),
        replaced(room_150, 0, "\"room_number\": \"1\", "),
        replaced(room_150, 0, "\"bad\": \"a\n    {\", "),
        replaced(nth("\n    },", 1000), 7, "\n    }"),
        replaced(nth("\n    },", 1000), 7, "\n    },,"),
        replaced(nth("\n    },", 1000), 7, "\n    }],"),
        replaced(nth("\n    },", 1998), 7, "\n    }\n  ], \"rooms\": [\n    "),
        replaced(rooms, 7, "\"rooms\": [], \"extra\""),
        text + "x",
    };
    for (const std::string& document : documents) {
        // The position is unsigned, so the check keeps the subtraction from wrapping. The start
        // lies inside even the shortest document, which is cut off at room 1500.
        SCOPED_TRACE(document.substr(room_150 > 40 ? room_150 - 40 : 0, 120));
        // Nothing here says which documents are valid; the reading in parts only has to agree with
        // the one pass, in its error message or in the rooms it read.
        const auto in_parts = area_document_from_text(document);
        const auto whole = map::map_from_text<AreaWithDetails>(document);
        EXPECT_EQ(parts_read_outcome(in_parts), parts_read_outcome(whole));
        if (in_parts && whole) {
            EXPECT_TRUE(*in_parts == *whole);
        }
        expect_header_as_in_one_pass(document);
    }
    // Two equal errors would pass the loop as well, so this makes certain that the good text was
    // really read.
    EXPECT_EQ(parts_read_outcome(area_document_from_text(text)), "read 2000 rooms");
}

constexpr std::string_view kChildFileVariable = "TARVEX_AREA_FILE_CHILD";

// Run only as the child of the test below: rewrites one file with two revisions in turn and
// prints a '#' after each write, until it is killed.
TEST(AreaFileChild, DISABLED_RewritesOneFileUntilKilled) {
    // getenv needs a terminated string, which a string_view does not promise, hence the copy.
    const char* file = std::getenv(std::string(kChildFileVariable).c_str());
    ASSERT_NE(file, nullptr);
    const std::filesystem::path path(file);
    // Both documents are made before the loop, so its time goes into writing and a kill is likely
    // to fall within a write.
    const AreaWithDetails documents[] = {document_of_rev(1), document_of_rev(2)};
    for (std::size_t round = 0;; ++round) {
        ASSERT_TRUE(write_area_file(documents[round % 2], path.parent_path(), path).has_value());
        tarvex_testing::mark_child_step();
    }
}

TEST(AreaFile, AWriterKilledAtAnyMomentLeavesOneWholeRevision) {
    tarvex_testing::TempDir home;
    const std::filesystem::path file = home.path() / "areas" / "a.json";
    const std::filesystem::path progress = home.path() / "progress";
    const AreaWithDetails first = document_of_rev(1);
    const AreaWithDetails second = document_of_rev(2);
    constexpr int kKills = 6;
    std::mt19937 random(20240501);
    // At least one finished write is awaited before the kill, so a whole file must already be
    // there even in the first round.
    std::uniform_int_distribution<std::ptrdiff_t> writes_before_kill(1, 12);
    // The folder is kept through all the rounds, so each new writer starts among whatever the
    // killed one left behind.
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE(kill);
        ASSERT_TRUE(tarvex_testing::run_child_test_until_killed(
            "AreaFileChild.DISABLED_RewritesOneFileUntilKilled",
            {{std::string(kChildFileVariable), file.string()}}, progress,
            writes_before_kill(random)));

        const std::optional<AreaWithDetails> left = read_area_file(file);
        ASSERT_TRUE(left.has_value()) << "the file does not read whole";
        // The kill may come before or after the new file takes its place, so either revision is
        // right, but never a part of one.
        EXPECT_TRUE(*left == first || *left == second) << "rev " << left->area.rev;
    }
}

} // namespace
} // namespace tarvex_maps::storage
