/*
 * Pins how an Area is read from JSON, how it is written back and how its access flags become a
 * fingerprint. A table of texts, built around a shared run of required members, goes through
 * expect_readings with the outcome that each text must give. The writing test reads a text into an
 * Area and compares its compact form character for character. The fingerprint test starts from
 * flag values instead and compares the results with fixed strings.
 */
#include "map/area.hpp"

#include "map/reading.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace tarvex_cloud::map {
namespace {

using testing::ReadingCase;
using testing::reads_alike;
using testing::text_outcome;
using testing::value_outcome;
using testing::without_position;

// Members without their braces, so that more can be put behind them. Optional members are left
// out, so this text alone shows that they may be absent.
constexpr std::string_view kRequired =
    R"("id":"67e55044-10b1-426f-9247-bb680e5fe0c8","name":"Shire","created_at":)"
    R"("2024-05-01T12:00:00Z","rev":3)";

// An area object holding the required members and `more`.
std::string area_with(std::string_view more) {
    std::string text = "{" + std::string(kRequired);
    // The comma comes with the extra members, since one left before the closing brace would make
    // the object malformed JSON.
    if (!more.empty()) text += "," + std::string(more);
    return text + "}";
}

// Holds five of the six flags: can_admin is left out, so that reading this text exercises its
// default.
constexpr std::string_view kAccess =
    R"({"is_owner":true,"can_edit":false,"can_reshare":true,"can_copy":false,)"
    R"("include_secrets":true})";

TEST(AreaRecord, ReadsByTheSharedRulesWithBothReaders) {
    const std::string id = R"("67e55044-10b1-426f-9247-bb680e5fe0c8")";
    const std::string at = R"("2024-05-01T12:00:00Z")";
    // For arrays that are too short, the error gives the index of the first required element not
    // found. Four booleans for access lack can_admin at index 4, which defaults, and then
    // include_secrets at index 5, so the message says 5, just as for five booleans. Three elements
    // for an Area pass over atlas_name at index 3 and stop at name, hence 4. A fourth string in a
    // row is the second outcome where the two readers differ, as for a repeated member or an array
    // that runs long.
    const ReadingCase cases[] = {
        {"the required members alone", area_with(""), "read"},
        {"access null", area_with(R"("access":null)"), "read"},
        {"access without can_admin", area_with(R"("access":)" + std::string(kAccess)), "read"},
        {"access without include_secrets",
         area_with(R"("access":{"is_owner":true,"can_edit":true,"can_reshare":true,)"
                   R"("can_copy":true})"),
         "missing field `include_secrets`"},
        {"an empty access", area_with(R"("access":{})"), "missing field `is_owner`"},
        {"access flags must be booleans",
         area_with(R"("access":{"is_owner":1,"can_edit":true,"can_reshare":true,)"
                   R"("can_copy":true,"include_secrets":true})"),
         "invalid type: integer `1`, expected a boolean"},
        {"access as six booleans", area_with(R"("access":[true,true,true,true,false,true])"),
         "read"},
        {"access as five booleans", area_with(R"("access":[true,true,true,true,false])"),
         "invalid length 5, expected struct AreaAccess with 6 elements"},
        {"access as four booleans", area_with(R"("access":[true,true,true,true])"),
         "invalid length 5, expected struct AreaAccess with 6 elements"},
        {"access as a string", area_with(R"("access":"x")"),
         "invalid type: string \"x\", expected struct AreaAccess"},
        {"name null", "{\"id\":" + id + R"(,"name":null,"created_at":)" + at + R"(,"rev":1})",
         "invalid type: null, expected a string"},
        {"no name", "{\"id\":" + id + R"(,"created_at":)" + at + R"(,"rev":1})",
         "missing field `name`"},
        {"neither id nor name", R"({"created_at":)" + at + R"(,"rev":1})", "missing field `id`"},
        {"members differing in case",
         "{\"ID\":" + id + R"(,"Name":"x","created_at":)" + at + R"(,"rev":1})",
         "missing field `id`"},
        {"rev -1", "{\"id\":" + id + R"(,"name":"x","created_at":)" + at + R"(,"rev":-1})", "read"},
        {"rev as a fraction",
         "{\"id\":" + id + R"(,"name":"x","created_at":)" + at + R"(,"rev":3.0})",
         "invalid type: floating point `3.0`, expected i64"},
        {"rev as a string",
         "{\"id\":" + id + R"(,"name":"x","created_at":)" + at + R"(,"rev":"3"})",
         "invalid type: string \"3\", expected i64"},
        {"rev beyond 64 bits",
         "{\"id\":" + id + R"(,"name":"x","created_at":)" + at + R"(,"rev":9223372036854775808})",
         "invalid value: integer `9223372036854775808`, expected i64"},
        {"user_id null", area_with(R"("user_id":null)"), "read"},
        {"a repeated member", area_with(R"("name":"Again")"), "read", "duplicate field `name`"},
        {"seven elements", "[" + id + R"(,null,null,null,"x",)" + at + ",1]", "read"},
        {"six elements", "[" + id + R"(,null,null,null,"x",)" + at + "]",
         "invalid length 6, expected struct Area with 13 elements"},
        {"three elements", "[" + id + ",null,null]",
         "invalid length 4, expected struct Area with 13 elements"},
        {"fourteen elements",
         "[" + id + R"(,null,null,null,"x",)" + at + ",1,null,null,null,null,null,null,null]",
         "invalid length 14, expected fewer elements in array", "trailing characters"},
        {"a number", "5", "invalid type: integer `5`, expected struct Area"},
    };
    testing::expect_readings<Area>(cases);
}

TEST(AreaRecord, WritesUserAndAtlasAlwaysAndOtherOptionalsOnlyWhenSet) {
    Area area;
    // The time is given at +02:00, so 14:00 there has to come out as 12:00 in Z below.
    ASSERT_TRUE(reads_alike<Area>(R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","name":"Shire",)"
                                  R"("created_at":"2024-05-01T14:00:00+02:00","rev":3})",
                                  &area));
    // Unset user_id and atlas_id are written as null, while atlas_name, access and the other unset
    // members vanish from the text.
    EXPECT_EQ(map_to_text(area, MapTextForm::Compact),
              R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","user_id":null,"atlas_id":null,)"
              R"("name":"Shire","created_at":"2024-05-01T12:00:00Z","rev":3})");

    ASSERT_TRUE(reads_alike<Area>(area_with(R"("access":)" + std::string(kAccess) +
                                            R"(,"copied_from_rev":2,"family_token":"f")"),
                                  &area));
    // The next line dereferences access, so the test has to stop here if it is empty.
    ASSERT_TRUE(area.access.has_value());
    EXPECT_FALSE(area.access->can_admin);
    // can_admin is in the output though the input lacked it: a default is written like a value
    // that was read.
    EXPECT_EQ(map_to_text(area, MapTextForm::Compact),
              R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","user_id":null,"atlas_id":null,)"
              R"("name":"Shire","created_at":"2024-05-01T12:00:00Z","rev":3,"access":)"
              R"({"is_owner":true,"can_edit":false,"can_reshare":true,"can_copy":false,)"
              R"("can_admin":false,"include_secrets":true},"copied_from_rev":2,)"
              R"("family_token":"f"})");
}

TEST(AreaAccessFingerprint, IsTheTruncatedDigestOfTheFlagText) {
    const AreaAccess all{true, true, true, true, true, true};
    const AreaAccess none{};
    EXPECT_EQ(access_fingerprint(all), "9fd54303958c109b");
    EXPECT_EQ(access_fingerprint(none), "d8489af5f0f738b2");
    // Differs from `all` in can_admin alone, to show that the flag with a default enters the
    // digest too.
    AreaAccess without_admin = all;
    without_admin.can_admin = false;
    EXPECT_NE(access_fingerprint(without_admin), access_fingerprint(all));
    EXPECT_EQ(access_fingerprint(without_admin).size(), 16U);

    // Without access the result is a fixed word instead of a digest, which keeps it apart from
    // access whose flags are all false.
    Area area;
    EXPECT_EQ(area_fingerprint(area), "legacy");
    area.access = all;
    EXPECT_EQ(area_fingerprint(area), "9fd54303958c109b");
}

} // namespace
} // namespace tarvex_cloud::map
