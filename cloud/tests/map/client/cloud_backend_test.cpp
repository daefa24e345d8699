/*
 * Runs the cloud client against a local HTTP server that is told beforehand which request to
 * expect and what to answer. Most tests are tables of rows: the fixture announces a row's request,
 * makes the call, and compares both the outcome text and the list of faults the server noted.
 * Together the rows fix the paths, the bodies and the way answers and failures turn into results
 * or messages. The remaining tests cover what a row cannot show: calls that must send nothing, a
 * credential published later, a stalled server, a redirect and the upgrade notice. An expectation
 * has to be set before the call it belongs to.
 */
#include "map/client/cloud_backend.hpp"

#include "cloud_api/await_now.hpp"
#include "map/client/cloud_contract.hpp"
#include "testing/captured_log.hpp"
#include "uuid/uuid.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>

namespace tarvex_cloud::map::client {
namespace {

using namespace std::chrono_literals;
using tarvex_cloud::cloud_api::testing::await_now;
using tarvex_cloud::map::client::testing::CloudContract;
using tarvex_testing::CapturedLog;
using tarvex_testing::HttpReply;
using tarvex_testing::json_reply;

using tarvex_cloud::cloud_api::testing::outcome;

// Takes the value without a check of its own. The constants below call it before any test runs, so
// their literals have to be well-formed.
tarvex_platform::uuid::Uuid id(std::string_view text) {
    return tarvex_platform::uuid::parse_uuid(text).value();
}

const AreaId kArea = id("67e55044-10b1-426f-9247-bb680e5fe0c8");
const tarvex_platform::uuid::Uuid kOther = id("0f4a2b3c-0000-4000-8000-00000000abcd");
// Repeats the id of kArea as text. The two have to change together, or the paths in the rows would
// no longer match the requests.
constexpr std::string_view kAreaPath = "/areas/67e55044-10b1-426f-9247-bb680e5fe0c8";
// Has to begin with its brace: the row for a single area inserts the list members at position 1,
// directly behind it.
constexpr std::string_view kAreaJson =
    R"({"id":"67e55044-10b1-426f-9247-bb680e5fe0c8","user_id":null,"atlas_id":null,)"
    R"("name":"Shire","created_at":"2026-01-02T03:04:05Z","rev":3})";

using tarvex_cloud::map::client::testing::envelope;

// Wraps the text in the envelope that the client expects around its data. Rows that test a missing
// envelope use json_reply directly instead.
HttpReply ok_data(std::string_view json) { return json_reply(200, envelope(json)); }
HttpReply no_content() { return HttpReply{.status = 204}; }

// Owns the credential slot and the server for one test. Tests build a backend through client() and
// either hand rows to check() or set expectations on contract_ themselves.
class CloudBackendTest : public ::testing::Test {
protected:
    // Publishes the credential first and then builds the backend over the same slot; nullopt
    // stands for a user who is not signed in. The stall time is a parameter so that the test of a
    // stalled server need not wait a minute.
    std::shared_ptr<CloudBackend> client(std::optional<cloud_api::CloudCredential> credential =
                                             cloud_api::CloudCredential{"secret-token"},
                                         std::chrono::seconds stall = 60s) {
        slot_.publish(std::move(credential));
        // The extra slashes are deliberate. base_url() already ends in one, as the log test shows
        // by appending "areas" to it, so the client gets three and still has to send paths with a
        // single slash.
        return CloudBackend::create({.api_base_url = contract_.base_url() + "//",
                                     .credential = slot_,
                                     .transport = {.stall_timeout = stall}});
    }

    // Each row: what the client is asked, the one request it must send and the answer it
    // gets, and the outcome it must give.
    struct Row {
        const char* name;
        std::string method;
        std::string path;
        // nullopt goes with requests that carry no body. This differs from "{}", which an update
        // with nothing to change does send.
        std::optional<std::string> body;
        HttpReply reply;
        // Turns the result into text, either "ok", something taken from the answer, or the error
        // message. One comparison thus serves success and failure alike.
        std::function<std::string(const CloudBackend&)> call;
        /// What the outcome begins with.
        std::string expected = "ok";
    };

    // Runs the rows in order on one backend, so a failed answer in one row must not upset the
    // next.
    void check(const std::vector<Row>& rows) {
        const auto backend = client();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            // Comes before the call, because the server has to know the request and its answer by
            // the time the client connects.
            contract_.expect(row.method, row.path, row.body, row.reply);
            const std::string got = row.call(*backend);
            // Compares the beginning, so a row can leave the end of a message open, such as the
            // details behind "Network error: " when the body is not JSON.
            EXPECT_TRUE(got.starts_with(row.expected)) << got;
            // Checked after every row while its name is still in the trace. A request that did not
            // match is reported here, even if the client accepted the answer.
            EXPECT_EQ(contract_.faults(), std::vector<std::string>());
        }
    }

    // As members of the fixture, the slot and the server outlive the backends, which are local to
    // the test bodies. The backend goes on reading the slot after it was made, so this order of
    // lifetimes matters.
    cloud_api::CredentialSlot slot_;
    CloudContract contract_;
};

TEST_F(CloudBackendTest, AreaSyncAndViewerResources) {
    const std::string atlas_text = "0f4a2b3c-0000-4000-8000-00000000abcd";
    // On success gives the number of items, otherwise the error text. The prefix word keeps a
    // count from being mistaken for a message.
    const auto areas = [](const CloudBackend& c) {
        auto listed = await_now(c.list_areas());
        return listed ? "areas " + std::to_string(listed->size()) : outcome(listed);
    };
    const auto rows = [](const CloudBackend& c) {
        auto listed = await_now(c.sync_rows());
        return listed ? "rows " + std::to_string(listed->size()) : outcome(listed);
    };
    // The listing rows separate two failures. With no "data" member the message is about the
    // missing field, while data that is null gets as far as the list reader and fails there as the
    // wrong type. Sync rows may come as arrays of exactly three elements; a fourth is an error,
    // and so is a rev written as 7.0.
    check({
        {"empty listing", "GET", "/areas", std::nullopt, ok_data("[]"), areas, "areas 0"},
        {"one area", "GET", "/areas", std::nullopt, ok_data("[" + std::string(kAreaJson) + "]"),
         areas, "areas 1"},
        {"null data", "GET", "/areas", std::nullopt, ok_data("null"), areas,
         "Serialization error: invalid type: null, expected a sequence"},
        {"no envelope", "GET", "/areas", std::nullopt, json_reply(200, R"({"items":[]})"), areas,
         "Serialization error: Missing data field in response"},
        {"bare array", "GET", "/areas", std::nullopt, json_reply(200, "[]"), areas,
         "Serialization error: Missing data field in response"},
        {"not JSON", "GET", "/areas", std::nullopt, json_reply(200, "<html>"), areas,
         "Network error: "},
        {"row as array", "GET", "/sync", std::nullopt,
         ok_data(R"([["67e55044-10b1-426f-9247-bb680e5fe0c8",7,"f"]])"), rows, "rows 1"},
        {"row with extra element", "GET", "/sync", std::nullopt,
         ok_data(R"([["67e55044-10b1-426f-9247-bb680e5fe0c8",7,"f",1]])"), rows,
         "Serialization error: "},
        {"row without fingerprint", "GET", "/sync", std::nullopt,
         ok_data(R"([{"area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","rev":7}])"), rows,
         "Serialization error: "},
        {"fractional rev", "GET", "/sync", std::nullopt,
         ok_data(R"([{"area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","rev":7.0,)"
                 R"("access_fingerprint":"f"}])"),
         rows, "Serialization error: "},
        {"create outside atlases", "POST", "/areas", R"({"name":"Sh\"ire\\","atlas_id":null})",
         json_reply(201, envelope(kAreaJson)),
         [](const CloudBackend& c) {
             // The name holds a quote and a backslash, and the expected body shows both escaped.
             // The returned name is "Shire" because the client reports what the server answered,
             // not what it sent.
             auto made = await_now(c.create_area("Sh\"ire\\", std::nullopt));
             return made ? made->name : outcome(made);
         },
         "Shire"},
        {"create in an atlas", "POST", "/areas",
         R"({"name":" x ","atlas_id":")" + atlas_text + "\"}", ok_data(kAreaJson),
         [&](const CloudBackend& c) { return outcome(await_now(c.create_area(" x ", kOther))); }},
        {"get an area", "GET", std::string(kAreaPath), std::nullopt,
         ok_data(std::string(kAreaJson).insert(1, R"("properties":[],"rooms":[],"labels":[],)"
                                                  R"("shapes":[],)")),
         [](const CloudBackend& c) { return outcome(await_now(c.get_area(kArea))); }},
        {"an area as array", "GET", std::string(kAreaPath), std::nullopt, ok_data("[1]"),
         [](const CloudBackend& c) { return outcome(await_now(c.get_area(kArea))); },
         "Serialization error: "},
        {"rename only", "PUT", std::string(kAreaPath), R"({"name":"Bree"})", no_content(),
         [](const CloudBackend& c) {
             // The empty braces mean no change of atlas, so atlas_id is absent from the body. A
             // null there would say something else, as the next row shows.
             return outcome(await_now(c.update_area(kArea, "Bree", {})));
         }},
        {"take out of its atlas", "PUT", std::string(kAreaPath), R"({"atlas_id":null})",
         no_content(),
         [](const CloudBackend& c) {
             // TakeOut writes atlas_id as null, while the unset name is left out altogether.
             // Mixing up the two forms would move an area out of its atlas on a plain rename.
             return outcome(
                 await_now(c.update_area(kArea, std::nullopt, {AtlasChange::TakeOut{}})));
         }},
        {"nothing to change", "PUT", std::string(kAreaPath), "{}", json_reply(200, "ignored"),
         [](const CloudBackend& c) {
             // An update with no changes is still sent, with an empty object. The answer's body is
             // not JSON and the result is "ok", so the client does not parse it.
             return outcome(await_now(c.update_area(kArea, std::nullopt, {})));
         }},
        {"delete", "DELETE", std::string(kAreaPath), std::nullopt, no_content(),
         [](const CloudBackend& c) { return outcome(await_now(c.delete_area(kArea))); }},
        {"me with extra members", "GET", "/me", std::nullopt,
         ok_data(R"({"id":"0f4a2b3c-0000-4000-8000-00000000abcd","nickname":"x"})"),
         [](const CloudBackend& c) {
             // Returns the id and not just "ok", to show that it was read from an answer that also
             // holds an unknown member.
             auto me = await_now(c.me());
             return me ? tarvex_platform::uuid::format_uuid(me->id) : outcome(me);
         },
         atlas_text},
    });
}

// Builds the answer with the map library's own writer, so the rows need not spell out a full exit,
// label or shape. It stays in step when a record gains a member.
std::string record_data(const auto& record) {
    return envelope(map::map_to_text(record, map::MapTextForm::Compact));
}

TEST_F(CloudBackendTest, RoomExitTagAndPropertyResources) {
    // A negative room number runs through the room rows, so the minus sign is tested in the path
    // as well as in the answer.
    const std::string room_json =
        R"({"area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","room_number":-3,"title":"",)"
        R"("description":"","level":0,"x":1.0,"y":2.0,"color":"","created_at":)"
        R"("2026-01-02T03:04:05Z"})";
    // These members are sent as null when unset, while is_secret and external_id are left out. The
    // rows below add those two by hand where they are set.
    const std::string nulls =
        R"("title":null,"description":null,"level":null,"x":null,"y":null,"color":null)";
    // Makes the call for a row out of an update.
    const auto put = [](RoomUpdate update) {
        // Copies the update into the inner lambda, which runs later in check(), when the parameter
        // of `put` is long gone. A reference would dangle.
        return [update](const CloudBackend& c) {
            return outcome(await_now(c.upsert_room({kArea, -3}, update)));
        };
    };
    map::Exit exit{.id = kOther, .from_direction = map::Direction::Northeast};
    const std::string area = std::string(kAreaPath);
    // Paths are not uniform: a room is put at the area's path plus its number, but deleted under
    // "rooms". External ids have three states: left out when unset, null for Clear and a string
    // for Set.
    check({
        {"room put with nothing set", "PUT", area + "/-3", "{" + nulls + "}", ok_data(room_json),
         put({})},
        {"clearing the external id", "PUT", area + "/-3",
         "{" + nulls + R"(,"is_secret":false,"external_id":null})", ok_data(room_json),
         put({.is_secret = false, .external_id = {ExternalIdChange::Clear{}}})},
        {"setting it", "PUT", area + "/-3",
         R"({"title":"Hall","description":null,"level":2,"x":2.0,"y":-0.5,"color":null,)"
         R"("external_id":"r7"})",
         ok_data(room_json),
         put({.title = "Hall",
              .level = 2,
              .x = 2.0F,
              .y = -0.5F,
              .external_id = {ExternalIdChange::Set{"r7"}}})},
        {"room without envelope", "PUT", area + "/-3", "{" + nulls + "}",
         json_reply(200, room_json), put({}), "Serialization error: Missing data field"},
        {"room without created_at", "PUT", area + "/-3", "{" + nulls + "}",
         ok_data(R"({"area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8","room_number":1,)"
                 R"("title":"","description":"","level":0,"x":1,"y":2,"color":""})"),
         put({}), "Serialization error: missing field `created_at`"},
        {"room delete", "DELETE", area + "/rooms/-3", std::nullopt, no_content(),
         [](const CloudBackend& c) {
             return outcome(await_now(c.delete_room({kArea, -3})));
         }},
        {"tag add", "PUT", area + "/rooms/5/tags/A%2FB", "{}", no_content(),
         [](const CloudBackend& c) {
             // The slash in the tag becomes %2F. Unescaped it would split the tag into two path
             // segments and address something else.
             return outcome(await_now(c.add_room_tag({kArea, 5}, "A/B")));
         }},
        {"tag remove", "DELETE", area + "/rooms/5/tags/inn%20yard", std::nullopt, no_content(),
         [](const CloudBackend& c) {
             // A space in a path has to be %20; the plus sign stands for a space only in form
             // data.
             return outcome(await_now(c.remove_room_tag({kArea, 5}, "inn yard")));
         }},
        {"room property", "PUT", area + "/rooms/5/properties/50%25", R"({"value":""})",
         no_content(),
         [](const CloudBackend& c) {
             // The percent sign itself is escaped, so "50%" becomes "50%25". The empty value is
             // sent as an empty string and not as null.
             return outcome(await_now(c.set_room_property({kArea, 5}, "50%", "")));
         }},
        {"room property delete", "DELETE", area + "/rooms/5/properties/a%3Fb%23c", std::nullopt,
         no_content(),
         [](const CloudBackend& c) {
             // Unescaped, the question mark would begin the query and the hash sign the fragment,
             // and the server would see a property named "a".
             return outcome(await_now(c.delete_room_property({kArea, 5}, "a?b#c")));
         }},
        {"area property", "PUT", area + "/properties/note", R"({"value":"say \"hi\"\n"})",
         no_content(),
         [](const CloudBackend& c) {
             // Here the text goes into the body, so JSON escaping applies: the quotes and the line
             // feed gain backslashes.
             return outcome(await_now(c.set_area_property(kArea, "note", "say \"hi\"\n")));
         }},
        {"area property delete", "DELETE", area + "/properties/note", std::nullopt, no_content(),
         [](const CloudBackend& c) {
             return outcome(await_now(c.delete_area_property(kArea, "note")));
         }},
        {"exit create", "POST", area + "/rooms/5/exits",
         R"({"from_direction":"Northeast","to_area_id":null,"to_room_number":null,)"
         R"("to_direction":null,"path":null,"is_hidden":false,"is_closed":true,)"
         R"("is_locked":false,"weight":2.0,"command":null,"style":"Dashed"})",
         json_reply(201, record_data(exit)),
         [](const CloudBackend& c) {
             // Sets four fields to show the rest at their defaults: is_hidden and is_locked go out
             // as false, other unset members as null, and the weight 2 as 2.0. No color is sent at
             // all.
             auto made =
                 await_now(c.create_exit({kArea, 5}, {.from_direction = map::Direction::Northeast,
                                                      .is_closed = true,
                                                      .weight = 2,
                                                      .style = map::ExitStyle::Dashed}));
             // The id comes from the answer, since the draft carries none.
             return made ? tarvex_platform::uuid::format_uuid(made->id) : outcome(made);
         },
         "0f4a2b3c-0000-4000-8000-00000000abcd"},
        {"exit changes with only clear_to", "PUT",
         area + "/exits/0f4a2b3c-0000-4000-8000-00000000abcd",
         R"({"from_direction":null,"to_area_id":null,"to_room_number":null,)"
         R"("to_direction":null,"path":null,"is_hidden":null,"is_closed":null,)"
         R"("is_locked":null,"weight":null,"command":null,"color":null,"clear_to":true})",
         no_content(),
         [](const CloudBackend& c) {
             // Unset members are null here, but style and is_secret are left out. clear_to is in
             // the body because it is set; the next row, which does not set it, has no such
             // member.
             return outcome(await_now(c.update_exit(kArea, kOther, {.clear_to = true})));
         }},
        {"exit changes hiding it", "PUT", area + "/exits/0f4a2b3c-0000-4000-8000-00000000abcd",
         R"({"from_direction":"Up","to_area_id":"67e55044-10b1-426f-9247-bb680e5fe0c8",)"
         R"("to_room_number":-1,"to_direction":null,"path":null,"is_hidden":false,)"
         R"("is_closed":null,"is_locked":null,"weight":null,"command":null,"style":"Stub",)"
         R"("color":"#fff","is_secret":true})",
         no_content(),
         [](const CloudBackend& c) {
             // is_hidden is set to false and has to arrive as false, not as the null that stands
             // for "unset". Testing the value instead of its presence would lose this change.
             return outcome(await_now(c.update_exit(kArea, kOther,
                                                    {.from_direction = map::Direction::Up,
                                                     .to_area_id = kArea,
                                                     .to_room_number = -1,
                                                     .is_hidden = false,
                                                     .style = map::ExitStyle::Stub,
                                                     .color = "#fff",
                                                     .is_secret = true})));
         }},
        {"exit delete", "DELETE", area + "/exits/0f4a2b3c-0000-4000-8000-00000000abcd",
         std::nullopt, no_content(),
         [](const CloudBackend& c) { return outcome(await_now(c.delete_exit(kArea, kOther))); }},
    });
}

// Calls that have to fail inside the client. No expectation is set on the server, and the request
// count at the end shows that nothing reached it.
TEST_F(CloudBackendTest, RefusedNamesAndNumbersSendNothing) {
    const auto backend = client();
    // An empty name would leave an empty path segment. "." and ".." are dot segments that URL
    // handling removes, so a delete of the property ".." could end up at the area's own path.
    // Escaping does not help, as dots are not escaped, so the names have to be refused.
    for (const char* name : {"", ".", ".."}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(outcome(await_now(backend->add_room_tag({kArea, 1}, name)))
                        .starts_with("Invalid input: "));
        EXPECT_TRUE(outcome(await_now(backend->delete_area_property(kArea, name)))
                        .starts_with("Invalid input: "));
    }
    // JSON has no way to write NaN or infinity. Four kinds of call are tried, a room, a label, a
    // shape and an exit, creating as well as updating.
    for (const float bad : {NAN, INFINITY}) {
        EXPECT_TRUE(outcome(await_now(backend->upsert_room({kArea, 1}, {.x = bad})))
                        .starts_with("Invalid input: "));
        EXPECT_TRUE(outcome(await_now(backend->create_label(kArea, {.width = bad})))
                        .starts_with("Invalid input: "));
        EXPECT_TRUE(outcome(await_now(backend->update_shape(kArea, kOther, {.width = bad})))
                        .starts_with("Invalid input: "));
        EXPECT_TRUE(outcome(await_now(backend->create_exit({kArea, 1}, {.weight = bad})))
                        .starts_with("Invalid input: "));
    }
    EXPECT_EQ(contract_.requests(), 0U);
}

TEST_F(CloudBackendTest, AtlasResources) {
    // The id is in upper case without hyphens and still has to be read. There is no user_id
    // either, which the create row reports as "unowned".
    const std::string atlas_json = R"({"id":"0F4A2B3C00004000800000000000ABCD","name":"Maps",)"
                                   R"("created_at":"2026-01-02T03:04:05Z"})";
    // Puts the fields of each item into one string, with "-" for a missing nickname. The defaults
    // row thus reads "A:-2:true:false:- ": a negative count is kept, and the flags that are absent
    // take their defaults.
    const auto atlases = [](const CloudBackend& c) {
        auto listed = await_now(c.list_atlases());
        if (!listed) return outcome(listed);
        std::string text;
        for (const map::AtlasListItem& item : *listed) {
            text += fmt::format("{}:{}:{}:{}:{} ", item.name, item.area_count, item.is_owner,
                                item.can_admin, item.owner_nickname.value_or("-"));
        }
        return text;
    };
    check({
        {"empty", "GET", "/atlases", std::nullopt, ok_data("[]"), atlases, ""},
        {"defaults", "GET", "/atlases", std::nullopt,
         ok_data(R"([{"id":"0f4a2b3c-0000-4000-8000-00000000abcd","name":"A",)"
                 R"("created_at":"2026-01-02T03:04:05Z","area_count":-2,"owner_nickname":null}])"),
         atlases, "A:-2:true:false:- "},
        {"fractional count", "GET", "/atlases", std::nullopt,
         ok_data(R"([{"id":"0f4a2b3c-0000-4000-8000-00000000abcd","name":"A",)"
                 R"("created_at":"2026-01-02T03:04:05Z","area_count":3.0}])"),
         atlases, "Serialization error: "},
        {"null data", "GET", "/atlases", std::nullopt, ok_data("null"), atlases,
         "Serialization error: "},
        {"create", "POST", "/atlases", R"({"name":""})", json_reply(201, envelope(atlas_json)),
         [](const CloudBackend& c) {
             // An empty name is passed on as it is, unlike the empty tag and property names above,
             // which would become part of a path.
             auto made = await_now(c.create_atlas(""));
             return made ? made->name + (made->user_id ? " owned" : " unowned") : outcome(made);
         },
         "Maps unowned"},
        {"create without envelope", "POST", "/atlases", R"({"name":"x"})",
         json_reply(200, atlas_json),
         [](const CloudBackend& c) { return outcome(await_now(c.create_atlas("x"))); },
         "Serialization error: Missing data field in response"},
        {"rename", "PATCH", "/atlases/0f4a2b3c-0000-4000-8000-00000000abcd", R"({"name":"B"})",
         ok_data(atlas_json),
         [](const CloudBackend& c) { return outcome(await_now(c.rename_atlas(kOther, "B"))); }},
        {"delete", "DELETE", "/atlases/0f4a2b3c-0000-4000-8000-00000000abcd", std::nullopt,
         no_content(),
         [](const CloudBackend& c) { return outcome(await_now(c.delete_atlas(kOther))); }},
    });
}

// Creating sends the defaults of the draft, updating sends null for what is unset. The rows differ
// in which members break that pattern.
TEST_F(CloudBackendTest, LabelAndShapeResources) {
    const std::string area = std::string(kAreaPath);
    const std::string label_path = area + "/labels/0f4a2b3c-0000-4000-8000-00000000abcd";
    const std::string shape_path = area + "/shapes/0f4a2b3c-0000-4000-8000-00000000abcd";
    // The answers hold records that are mostly default, so what the rows test is the request body.
    const map::Label label{.id = kOther, .text = "Inn"};
    const map::Shape shape{.id = kOther};
    check({
        {"label create", "POST", area + "/labels",
         R"({"level":1,"x":0.5,"y":0.0,"width":10.0,"height":2.0,"horizontal_alignment":)"
         R"("Center","vertical_alignment":"Bottom","text":"Inn","color":"#000",)"
         R"("background_color":null,"font_size":12,"font_weight":400})",
         json_reply(201, record_data(label)),
         [](const CloudBackend& c) {
             // Leaves out y and background_color, which go out as 0.0 and null. Whole numbers in
             // float fields are written with a fraction, such as 10.0, while the integer level and
             // font_size stay plain.
             auto made = await_now(
                 c.create_label(kArea, {.level = 1,
                                        .x = 0.5F,
                                        .width = 10,
                                        .height = 2,
                                        .horizontal_alignment = map::LabelHorizontalAlign::Center,
                                        .vertical_alignment = map::LabelVerticalAlign::Bottom,
                                        .text = "Inn",
                                        .color = "#000",
                                        .font_size = 12,
                                        .font_weight = 400}));
             return made ? made->text : outcome(made);
         },
         "Inn"},
        {"label text only", "PUT", label_path,
         R"({"level":null,"x":null,"y":null,"width":null,"height":null,)"
         R"("horizontal_alignment":null,"vertical_alignment":null,"text":"Bar","color":null,)"
         R"("background_color":null,"font_size":null,"font_weight":null})",
         no_content(),
         [](const CloudBackend& c) {
             // One changed field among eleven nulls: an update names all its members, and null
             // means leave as it is.
             return outcome(await_now(c.update_label(kArea, kOther, {.text = "Bar"})));
         }},
        {"label delete", "DELETE", label_path, std::nullopt, no_content(),
         [](const CloudBackend& c) { return outcome(await_now(c.delete_label(kArea, kOther))); }},
        {"shape create", "POST", area + "/shapes",
         R"({"level":0,"x":0.0,"y":0.0,"width":4.0,"height":4.0,"background_color":"#f00",)"
         R"("stroke_color":null,"shape_type":"RoundedRectangle","border_radius":1.5,)"
         R"("stroke_width":null,"is_secret":false})",
         json_reply(201, record_data(shape)),
         [](const CloudBackend& c) {
             // is_secret is in the body because it was set, even though to false. The corner
             // radius goes by "border_radius" here.
             return outcome(
                 await_now(c.create_shape(kArea, {.width = 4,
                                                  .height = 4,
                                                  .background_color = "#f00",
                                                  .shape_type = map::ShapeType::RoundedRectangle,
                                                  .border_radius = 1.5F,
                                                  .is_secret = false})));
         }},
        {"shape radius only", "PUT", shape_path,
         R"({"level":null,"x":null,"y":null,"width":null,"height":null,)"
         R"("background_color":null,"stroke_color":null,"shape_type":null,"radius":3.0,)"
         R"("stroke_width":null})",
         no_content(),
         [](const CloudBackend& c) {
             // The same field is sent as "radius" in an update, unlike in a create. Using one name
             // for both would fail one of the two rows.
             return outcome(await_now(c.update_shape(kArea, kOther, {.border_radius = 3})));
         }},
        {"shape kind only", "PUT", shape_path,
         R"({"level":null,"x":null,"y":null,"width":null,"height":null,)"
         R"("background_color":null,"stroke_color":null,"shape_type":"Rectangle",)"
         R"("stroke_width":null})",
         no_content(),
         [](const CloudBackend& c) {
             // An unset radius is left out instead of being sent as null, which sets it apart from
             // the other ten members' neighbours such as stroke_width.
             return outcome(await_now(
                 c.update_shape(kArea, kOther, {.shape_type = map::ShapeType::Rectangle})));
         }},
        {"shape delete", "DELETE", shape_path, std::nullopt, no_content(),
         [](const CloudBackend& c) { return outcome(await_now(c.delete_shape(kArea, kOther))); }},
    });
}

TEST_F(CloudBackendTest, FailedAnswersFollowTheStatusRule) {
    // Takes the content type as an argument, because the charset in it decides how the body's
    // bytes are read.
    const auto reply = [](std::uint16_t status, std::string content_type, std::string body) {
        return HttpReply{.status = status,
                         .headers = {{"Content-Type", std::move(content_type)}},
                         .body = std::move(body)};
    };
    const auto get = [](const CloudBackend& c) { return outcome(await_now(c.me())); };
    const auto del = [](const CloudBackend& c) { return outcome(await_now(c.delete_area(kArea))); };
    const std::string json = "application/json";
    // Holds 102400 bytes, more than the 65536 that the client keeps for a message.
    const std::string big(100 * 1024, 'x');
    // The text in "error" is used if it is a string; otherwise the raw body is shown, as for the
    // 500 with a number. A 404 ignores its body. In a 403 the marker may stand anywhere in the
    // text. The byte E9 declared as iso-8859-1 becomes C3 A9 in UTF-8, and a byte-order mark is
    // dropped before the JSON is read. Escape, carriage return and line feed are removed, so
    // server text cannot steer a terminal or break a log line: "taken[2Jnow" is left.
    check({
        {"401", "GET", "/me", std::nullopt, reply(401, json, R"({"error":"session expired"})"), get,
         "Not signed in: session expired"},
        {"401 empty", "GET", "/me", std::nullopt, reply(401, json, ""), get, "Not signed in: "},
        {"403 unverified", "DELETE", std::string(kAreaPath), std::nullopt,
         reply(403, json, R"({"error":"x email_not_verified y"})"), del,
         "Verify your email to use cloud features"},
        {"404", "DELETE", std::string(kAreaPath), std::nullopt, reply(404, json, "whatever"), del,
         "Not found or no access"},
        {"500 non-string error", "GET", "/me", std::nullopt, reply(500, json, R"({"error":5})"),
         get, R"(Network error: HTTP 500: {"error":5})"},
        {"latin-1", "GET", "/me", std::nullopt,
         reply(403, "text/plain; charset=iso-8859-1", "caf\xe9"), get,
         "Permission denied: caf\xc3\xa9"},
        {"byte-order mark", "GET", "/me", std::nullopt,
         reply(403, "text/plain", "\xef\xbb\xbf{\"error\":\"no\"}"), get, "Permission denied: no"},
        {"control characters", "GET", "/me", std::nullopt,
         reply(409, json, "{\"error\":\"taken\\u001b[2J\\r\\nnow\"}"), get,
         "Name unavailable: taken[2Jnow"},
        {"426", "GET", "/me", std::nullopt, reply(426, json, ""), get,
         "This version of tarvex is out of date; please update"},
        {"a long body is cut", "GET", "/me", std::nullopt, reply(502, "text/plain", big), get,
         "Network error: HTTP 502: xxx"},
    });
    // The table compares only the beginning of a message, so the length needs a request of its
    // own.
    const auto backend = client();
    contract_.expect("GET", "/me", std::nullopt, reply(502, "text/plain", big));
    const std::string cut = outcome(await_now(backend->me()));
    // The limit applies to the body and not to the prefix: 25 characters of prefix and 65536 of
    // body make 65561.
    EXPECT_EQ(cut.size(), std::string("Network error: HTTP 502: ").size() + 64 * 1024);
}

TEST_F(CloudBackendTest, WithoutACredentialNothingIsSent) {
    const CapturedLog& log = CapturedLog::instance();
    const auto backend = client(std::nullopt);
    // Two kinds of call, one that reads and one that deletes, give the same message, and the count
    // below shows that neither reached the server.
    EXPECT_EQ(outcome(await_now(backend->list_areas())), "Not signed in: no credential configured");
    EXPECT_EQ(outcome(await_now(backend->delete_area(kArea))),
              "Not signed in: no credential configured");
    EXPECT_EQ(contract_.requests(), 0U);
    // The contract's own address without the doubled slashes given to the client, so the log is
    // also a check that the URL was tidied.
    const std::string url = contract_.base_url() + "areas";
    // The attempt is logged although it ends before anything is sent, so this line alone does not
    // prove that a request went out. The search text keeps the delete call's line out of the
    // result.
    EXPECT_EQ(log.lines_with("GET " + url),
              (std::vector<std::string>{"tarvex_cloud::map::client::cloud: GET " + url +
                                        " - (initiating)"}));

    // Published after the backend was made. A client that copied the credential when it was
    // created would still refuse the next call.
    slot_.publish(cloud_api::CloudCredential{"secret-token"});
    contract_.expect("GET", "/areas", std::nullopt, ok_data("[]"));
    EXPECT_EQ(outcome(await_now(backend->list_areas())), "ok") << "the slot is read afresh";
    // Takes the last line because the log still holds the earlier ones for this URL, among them
    // the one from the refused call.
    EXPECT_EQ(log.lines_with("GET " + url).back(),
              "tarvex_cloud::map::client::cloud: GET " + url + " - 200 OK");
    // The token went out with the last request, so this is the point where a log line could hold
    // it. The loop covers whatever has been captured from this client so far.
    for (const std::string& line : log.lines_with("tarvex_cloud::map::client::cloud")) {
        EXPECT_EQ(line.find("secret-token"), std::string::npos) << line;
    }
}

TEST_F(CloudBackendTest, AStalledServerGivesANetworkErrorAfterTheStallTimeOut) {
    const auto backend = client(cloud_api::CloudCredential{"secret-token"}, 1s);
    // The server takes the request but never answers, so the stall timeout of one second is what
    // ends the call.
    contract_.expect("GET", "/areas", std::nullopt, HttpReply{.never_answer = true});
    // A steady clock does not jump when the system time is set, which could otherwise upset both
    // bounds.
    const auto started = std::chrono::steady_clock::now();
    const std::string stalled = outcome(await_now(backend->list_areas()));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(stalled.starts_with("Network error: ")) << stalled;
    // The lower bound shows that the client really waited and did not fail at once for some other
    // reason. The upper one leaves room for a slow machine but is well below the fixture's default
    // of 60 seconds, so a timeout that was not passed on would fail.
    EXPECT_GE(waited, 1s);
    EXPECT_LT(waited, 20s);
}

TEST_F(CloudBackendTest, ARedirectToAnotherHostCarriesNoAuthorization) {
    // A second server plays the other host. It records what it gets, so the test can look at the
    // headers that came with the redirected request.
    tarvex_testing::HttpServer elsewhere;
    elsewhere.route("GET", "/areas", ok_data("[]"));
    const std::string target = "http://localhost:" + std::to_string(elsewhere.port()) + "/areas";
    // The first leg goes to the contract as usual; its answer sends the client on to the second
    // server.
    contract_.expect("GET", "/areas", std::nullopt, tarvex_testing::redirect_reply(302, target));
    const auto backend = client();
    EXPECT_EQ(outcome(await_now(backend->list_areas())), "ok");
    // Must hold before front() is used below, and shows that the redirect was in fact followed.
    // Without it, a missing header would prove nothing.
    ASSERT_EQ(elsewhere.requests().size(), 1U);
    EXPECT_FALSE(elsewhere.requests().front().header("authorization").has_value());
}

TEST_F(CloudBackendTest, TheUpgradeNoticeKeepsTheAnnouncedVersion) {
    // Declared before the backend, so it is destroyed after it.
    cloud_api::UpgradeNoticeCell notice;
    slot_.publish(cloud_api::CloudCredential{"secret-token"});
    // Built directly because client() passes no notice cell.
    auto backend = CloudBackend::create(
        {.api_base_url = contract_.base_url(), .credential = slot_, .upgrade_notice = notice});
    // An ordinary 200 answer carries the header, so the notice does not depend on a failure such
    // as 426.
    HttpReply announcing = ok_data("[]");
    announcing.headers.push_back({"x-tarvex-upgrade-available", "0.9.0"});
    contract_.expect("GET", "/areas", std::nullopt, announcing);
    ASSERT_TRUE(await_now(backend->list_areas()));
    EXPECT_EQ(notice.load(), "0.9.0");

    // A value with a control byte is no version: the last one stays.
    HttpReply garbled = ok_data("[]");
    garbled.headers.push_back({"x-tarvex-upgrade-available", "1.0.0\x01"});
    contract_.expect("GET", "/areas", std::nullopt, garbled);
    // The call itself still succeeds: an unusable header value is passed over and does not spoil
    // the answer.
    ASSERT_TRUE(await_now(backend->list_areas()));
    EXPECT_EQ(notice.load(), "0.9.0");
}

} // namespace
} // namespace tarvex_cloud::map::client
