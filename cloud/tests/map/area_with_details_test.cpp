/*
 * Tests the reading and writing of a whole area document, in which the area's own members stand at
 * the top level beside the lists of properties, rooms, labels and shapes. A table of texts fixes
 * the outcome of good and bad input, and a second test compares the written text with its exact
 * expected form. The last test builds random documents from seeds, writes them in both text forms
 * and reads them back along two paths, straight from the text and through a parsed value. The
 * random helpers share one generator, so the order in which they draw decides what a seed
 * produces.
 */
#include "map/area_with_details.hpp"

#include "map/reading.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace tarvex_cloud::map {
namespace {

using testing::ReadingCase;
using testing::reads_alike;

// Both fragments lack braces, so cases can combine them, leave one out or nest one. Several cases
// also search for pieces of them by exact text, so a change of spacing or order here has to be
// carried through to those searches.
constexpr std::string_view kAreaMembers =
    R"("id":"67e55044-10b1-426f-9247-bb680e5fe0c8","name":"Shire",)"
    R"("created_at":"2024-05-01T12:00:00Z","rev":3)";
constexpr std::string_view kLists = R"("properties":[],"rooms":[],"labels":[],"shapes":[])";

// Extra members go last, so the text before them is the same whatever `more` holds. Cases use
// that: a position found in document_with("") is also right in a longer document.
std::string document_with(std::string_view more) {
    std::string text = "{" + std::string(kAreaMembers) + "," + std::string(kLists);
    if (!more.empty()) text += "," + std::string(more);
    return text + "}";
}

// The tags are unsorted and hold "b" twice, and x and y are written as integers. The writing test
// shows what becomes of both: three sorted tags, and 0.0 for the coordinates.
constexpr std::string_view kRoom =
    R"({"room_number":1,"title":"t","description":"","level":0,"x":0,"y":0,"color":"",)"
    R"("properties":[],"exits":[],"tags":["b","A","a","b"],"is_secret":true})";

TEST(AreaDocument, ReadsByItsRulesWithBothReaders) {
    // A hundred arrays inside one another. The case that uses it adds the document and the object
    // under "extra", so the reader has to skip an unknown member nested 102 levels deep.
    const std::string deep = std::string(100, '[') + std::string(100, ']');
    // The columns in the errors follow from the fragments. The smallest document is 155 characters
    // long, so a second one behind it starts at column 156. With the malformed extra member, 154
    // characters come before the comma and the stray brace lands on column 167. Two rows fix the
    // order of checks and the shape: with shapes and id both missing, shapes is reported, and an
    // area nested under its own name counts as unknown, so id is missing. The rev case cuts the
    // eight characters of the good rev, leaving the string as the one value.
    const ReadingCase cases[] = {
        {"the required members", document_with(""), "read"},
        {"content_hash null", document_with(R"("content_hash":null)"), "read"},
        {"content_hash twice, null first",
         document_with(R"("content_hash":null,"content_hash":"h")"), "read",
         "duplicate field `content_hash`"},
        {"no properties and no rooms",
         "{" + std::string(kAreaMembers) + R"(,"labels":[],"shapes":[]})",
         "missing field `properties`"},
        {"no shapes and no id",
         R"({"name":"x","created_at":"2024-05-01T12:00:00Z","rev":1,"properties":[],)"
         R"("rooms":[],"labels":[]})",
         "missing field `shapes`"},
        {"the area as a nested member",
         "{" + std::string(kLists) + R"(,"area":{)" + std::string(kAreaMembers) + "}}",
         "missing field `id`"},
        {"an unknown member of any shape", document_with(R"("extra":{"a":)" + deep + "}"), "read"},
        {"an unknown member that is malformed", document_with(R"("extra":[1,})"),
         "unparsed: expected value at line 1 column 167", "expected value"},
        {"name twice", document_with(R"("name":"Again")"), "read", "duplicate field `name`"},
        {"rooms twice", document_with(R"("rooms":[])"), "read", "duplicate field `rooms`"},
        {"rooms null",
         "{" + std::string(kAreaMembers) +
             R"(,"properties":[],"rooms":null,"labels":[],"shapes":[]})",
         "invalid type: null, expected a sequence"},
        {"a room in array form that runs long",
         "{" + std::string(kAreaMembers) +
             R"(,"properties":[],"rooms":[[1,"t","d",0,0,0,"",[],[],[],false,null,0]],)"
             R"("labels":[],"shapes":[]})",
         "invalid length 13, expected fewer elements in array", "trailing characters"},
        {"an area member that fails",
         document_with(R"("rev":"3")").replace(document_with("").find(R"(,"rev":3)"), 8, ""),
         "invalid type: string \"3\", expected i64"},
        {"an array", "[]", "invalid type: sequence, expected struct AreaWithDetails"},
        {"a string", R"("x")", "invalid type: string \"x\", expected struct AreaWithDetails"},
        {"null", "null", "invalid type: null, expected struct AreaWithDetails"},
        {"white space after it", document_with("") + " \t\r\n", "read"},
        {"a second document after it", document_with("") + document_with(""),
         "unparsed: trailing characters at line 1 column 156", "trailing characters"},
        {"a byte-order mark before it", "\xEF\xBB\xBF" + document_with(""),
         "unparsed: expected value at line 1 column 1", "expected value"},
    };
    testing::expect_readings<AreaWithDetails>(cases);
}

TEST(AreaDocument, WritesTheAreaFirstAndLeavesOutWhatIsEmpty) {
    AreaWithDetails document;
    // Swaps the ten characters of the empty rooms list for a list with one room. The position
    // comes from the smallest document and holds here because the extra members follow the lists.
    ASSERT_TRUE(
        reads_alike<AreaWithDetails>(document_with(R"("content_hash":null,"unknown":1)")
                                         .replace(document_with("").find(R"("rooms":[])"), 10,
                                                  "\"rooms\":[" + std::string(kRoom) + "]"),
                                     &document));
    ASSERT_EQ(document.rooms.size(), 1U);
    // The set drops the second "b" and orders by byte value, so "A" comes before "a".
    EXPECT_EQ(document.rooms[0].tags, (std::set<std::string>{"A", "a", "b"}));
    EXPECT_TRUE(document.linked_areas.empty());
    // Shows what is left out: the null content_hash, the unknown member, the room's unset
    // external_id and the empty linked_areas. The other lists are written even when empty, so a
    // reader that requires them accepts this text.
    EXPECT_EQ(map_to_text(document, MapTextForm::Pretty), R"({
  "id": "67e55044-10b1-426f-9247-bb680e5fe0c8",
  "user_id": null,
  "atlas_id": null,
  "name": "Shire",
  "created_at": "2024-05-01T12:00:00Z",
  "rev": 3,
  "properties": [],
  "rooms": [
    {
      "room_number": 1,
      "title": "t",
      "description": "",
      "level": 0,
      "x": 0.0,
      "y": 0.0,
      "color": "",
      "properties": [],
      "exits": [],
      "tags": [
        "A",
        "a",
        "b"
      ],
      "is_secret": true
    }
  ],
  "labels": [],
  "shapes": []
})");

    // Reads into the document that still holds the room from before. The empty rooms list in the
    // text below shows that nothing of the earlier reading remains.
    ASSERT_TRUE(reads_alike<AreaWithDetails>(
        document_with(R"("content_hash":"h","linked_areas":[{"visible":true},{"visible":false}])"),
        &document));
    const std::string compact = map_to_text(document, MapTextForm::Compact);
    // Fixes the order of the tail: content_hash comes before the lists and linked_areas after
    // them. The area's members in front were covered by the full comparison above.
    EXPECT_TRUE(compact.ends_with(
        R"("content_hash":"h","properties":[],"rooms":[],"labels":[],"shapes":[],)"
        R"("linked_areas":[{"visible":true},{"visible":false}]})"))
        << compact;
}

// Texts with what JSON must escape, what it must not, and more than one byte per character.
std::string random_text(std::mt19937& random) {
    // Each piece is a whole character, so the joined text is valid UTF-8 however the pieces fall.
    // Drawing single bytes would yield broken sequences.
    static constexpr std::string_view kPieces[] = {"a",  "Z",    " ",    "\"", "\\", "/", "\n",
                                                   "\t", "\x01", "\x7f", "é",  "龍", "😀", "0"};
    // Zero pieces are possible, so empty strings turn up as well. The longest result is six
    // four-byte characters, or 24 bytes.
    std::uniform_int_distribution<std::size_t> length(0, 6);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    std::string text;
    for (std::size_t i = length(random); i > 0; --i)
        text += kPieces[piece(random)];
    return text;
}

// Any finite float, from tiny to huge, both signs and both zeros.
float random_float(std::mt19937& random) {
    // Without arguments the distribution covers all 32-bit patterns, which reaches tiny and huge
    // values alike. A uniform draw over a range of floats would hardly ever give a tiny one.
    std::uniform_int_distribution<std::uint32_t> bits;
    while (true) {
        const float value = std::bit_cast<float>(bits(random));
        // Infinities and NaN have no JSON number, and a NaN would not even equal itself when
        // compared after reading. They make up one pattern in 256, so the loop seldom repeats.
        if (std::isfinite(value)) return value;
    }
}

Uuid random_uuid(std::mt19937& random) {
    Uuid id;
    // The standard does not allow uint8_t as the type of this distribution, so it draws int and
    // the result is narrowed. The range 0 to 255 makes the cast lossless.
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::uint8_t& b : id.bytes)
        b = static_cast<std::uint8_t>(byte(random));
    return id;
}

// The caller has already drawn `value` when the coin is tossed here, so the generator moves on by
// that draw even when the value is dropped.
template <typename T> std::optional<T> maybe(std::mt19937& random, T value) {
    if (std::bernoulli_distribution(0.5)(random)) return value;
    return std::nullopt;
}

AreaWithDetails random_document(std::mt19937& random) {
    using namespace std::chrono;
    std::uniform_int_distribution<std::int32_t> number(std::numeric_limits<std::int32_t>::min(),
                                                       std::numeric_limits<std::int32_t>::max());
    // Stays well inside the int64 limit of about 9.22e18. As nanoseconds the bound is close to 127
    // years on either side of the clock's zero, so times before it are covered too. The same range
    // serves for the revision numbers.
    std::uniform_int_distribution<std::int64_t> nanos(-4'000'000'000'000'000'000,
                                                      4'000'000'000'000'000'000);
    std::uniform_int_distribution<int> count(0, 3);
    std::bernoulli_distribution flag(0.5);
    const auto time = [&] { return UtcTime(nanoseconds(nanos(random))); };
    AreaWithDetails document;
    Area& area = document.area;
    area.id = random_uuid(random);
    area.user_id = maybe(random, random_uuid(random));
    area.atlas_id = maybe(random, random_uuid(random));
    area.atlas_name = maybe(random, random_text(random));
    area.name = random_text(random);
    area.created_at = time();
    area.rev = nanos(random);
    // The flags are drawn inside braces, where the language fixes evaluation from left to right.
    // With parentheses the order would be up to the compiler, and one seed could give different
    // documents.
    area.access = maybe(random, AreaAccess{flag(random), flag(random), flag(random), flag(random),
                                           flag(random), flag(random)});
    area.owner_nickname = maybe(random, random_text(random));
    area.copied_from_area_id = maybe(random, random_uuid(random));
    area.copied_from_rev = maybe(random, nanos(random));
    area.copied_at = maybe(random, time());
    area.family_token = maybe(random, random_text(random));
    document.content_hash = maybe(random, random_text(random));
    for (int i = count(random); i > 0; --i) {
        document.properties.push_back({random_text(random), random_text(random), flag(random)});
    }
    for (int i = count(random); i > 0; --i) {
        // The reference stays good until the next room is added, as growth may move the elements.
        // Inside this loop body only the room's own lists grow.
        RoomWithDetails& room = document.rooms.emplace_back();
        room.room_number = number(random);
        room.title = random_text(random);
        room.description = random_text(random);
        room.level = number(random);
        room.x = random_float(random);
        room.y = random_float(random);
        room.color = random_text(random);
        room.properties.push_back({random_text(random), random_text(random), flag(random)});
        for (int e = count(random); e > 0; --e) {
            Exit& exit = room.exits.emplace_back();
            exit.id = random_uuid(random);
            // Masking keeps the low three bits, which gives 0 to 7 for negative numbers as well:
            // -3 & 7 is 5.
            exit.from_direction = static_cast<Direction>(number(random) & 7);
            exit.to_area_id = maybe(random, random_uuid(random));
            exit.to_room_number = maybe(random, number(random));
            // Gives 6 to 13, so the two directions together span 0 to 13. With -3 the mask yields
            // 5 and the result is 8.
            exit.to_direction = maybe(random, static_cast<Direction>(13 - (number(random) & 7)));
            exit.path = random_text(random);
            exit.is_hidden = flag(random);
            exit.weight = random_float(random);
            exit.command = random_text(random);
            exit.style = static_cast<ExitStyle>(number(random) & 3);
            exit.color = random_text(random);
            exit.to_unknown = flag(random);
            exit.to_area_token = maybe(random, random_text(random));
            exit.is_secret = flag(random);
        }
        for (int t = count(random); t > 0; --t)
            room.tags.insert(random_text(random));
        room.is_secret = flag(random);
        room.external_id = maybe(random, random_text(random));
    }
    for (int i = count(random); i > 0; --i) {
        // As with the access flags, the braces fix the order of the draws among these many
        // arguments. The alignments are constant and use up none.
        document.labels.push_back({random_uuid(random), number(random), random_float(random),
                                   random_float(random), random_float(random), random_float(random),
                                   LabelHorizontalAlign::Right, LabelVerticalAlign::Center,
                                   random_text(random), random_text(random), random_text(random),
                                   number(random), number(random), flag(random)});
    }
    for (int i = count(random); i > 0; --i) {
        document.shapes.push_back({random_uuid(random), number(random), random_float(random),
                                   random_float(random), random_float(random), random_float(random),
                                   maybe(random, random_text(random)),
                                   maybe(random, random_text(random)), ShapeType::RoundedRectangle,
                                   random_float(random), random_float(random), flag(random)});
    }
    // A count of zero matters here: it yields documents whose linked_areas are left out of the
    // text and have to come back as an empty list.
    for (int i = count(random); i > 0; --i) {
        document.linked_areas.push_back({maybe(random, random_uuid(random)),
                                         maybe(random, random_text(random)),
                                         maybe(random, random_text(random)), flag(random)});
    }
    return document;
}

// Writes 300 documents in two forms and reads each text along two paths, 1200 readings in all.
// Equality with the original shows that neither writing nor reading lost a member.
TEST(AreaDocument, SeededDocumentsReadBackWholeWithBothReaders) {
    constexpr int kDocuments = 300;
    for (std::uint32_t seed = 1; seed <= kDocuments; ++seed) {
        // Puts the seed into any failure message, so the failing document can be built again by
        // itself.
        SCOPED_TRACE(seed);
        // A new generator for each seed keeps documents independent of one another: number 200 is
        // the same whether or not the first 199 were built.
        std::mt19937 random(seed);
        const AreaWithDetails document = random_document(random);
        for (const MapTextForm form : {MapTextForm::Pretty, MapTextForm::Compact}) {
            const std::string text = map_to_text(document, form);
            auto from_text = map_from_text<AreaWithDetails>(text);
            // Has to stop the test, since the next line dereferences the result. The text is
            // printed because a random document cannot be guessed from the error alone.
            ASSERT_TRUE(from_text.has_value()) << from_text.error().message() << "\n" << text;
            EXPECT_EQ(*from_text, document);
            // The second path starts from the same text but goes through a parsed value, so a
            // difference between the two paths shows up on the same document.
            auto value = parse_answer(text);
            ASSERT_TRUE(value.has_value());
            auto from_value = map_from_value<AreaWithDetails>(*value);
            ASSERT_TRUE(from_value.has_value()) << from_value.error().message();
            EXPECT_EQ(*from_value, document);
        }
    }
}

} // namespace
} // namespace tarvex_cloud::map
