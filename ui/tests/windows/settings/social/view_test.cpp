/*
 * Builds social panels, draws them with social_panel_view and inspects the resulting element tree
 * by text, by id and by the message a control gives. Panels start from make_state; the tests then
 * either write fields directly or send messages through social_panel_update. The view keeps the
 * element it last built for a panel, so direct writes come before the first draw or are followed
 * by a bump of the panel's revision. Controls are asked for their message without feeding it back,
 * so pressing one leaves the panel as it was.
 */
#include "windows/settings/social/view.hpp"

#include "element/inspect.hpp"
#include "support/cloud_handle.hpp"
#include "support/looks.hpp"
#include "uuid/uuid.hpp"
#include "windows/settings/social/update.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>

namespace tarvex_ui::windows::settings::social {
namespace {

namespace element = tarvex_toolkit::element;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Takes only well-formed text, because the parse result is unwrapped without a check. kRook and
// kPawn call this during static initialisation, before a test has started.
cloud_api::Uuid view_uuid(std::string_view text) {
    return tarvex_platform::uuid::parse_uuid(text).value();
}

// The two ids must differ: rows and buttons carry the formatted id as the end of their element id,
// and that is how the tests tell one user's entry from the other's.
const cloud_api::Uuid kRook = view_uuid("22222222-2222-4222-8222-222222222222");
const cloud_api::Uuid kPawn = view_uuid("33333333-3333-4333-8333-333333333333");

SocialPanel panel_on_show() { return make_state(tarvex_ui::testing::cloud_handle(true)); }

// One string per text in the drawn tree, repeats included, which is what lets the tests count how
// often a label occurs.
std::vector<std::string> texts_of(const SocialPanel& panel) {
    return element::texts(social_panel_view(panel, tarvex_ui::testing::settings_look()));
}

// `id` names the transfer itself, not a user, and ends up in ids such as "accept-transfer-" plus
// the id. The giver is rook and the receiver pawn whatever id is passed. The receiver has no
// nickname, so an offered transfer reads "(no nickname)"; without a `name` the sentence falls back
// to the subject kind, "area".
cloud_api::TransferView transfer(const cloud_api::Uuid& id, std::optional<std::string> name) {
    return {.id = id,
            .subject_kind = "area",
            .from_user_id = kRook,
            .to_user_id = kPawn,
            .status = "pending",
            .subject_name = std::move(name),
            .from_nickname = "rook",
            .to_nickname = std::nullopt};
}

// Each list's three states: loading while its load runs (nothing once it failed), its empty
// text, its rows.
TEST(SocialPanelView, AbsentListsLoadEmptyOnesSaySoAndRowsShowTheirNames) {
    // `shown` and `hidden` are compared with whole texts, not parts of them, so an entry has to be
    // the complete string of one element.
    struct Case {
        std::string name;
        std::function<void(SocialPanel&)> set;
        std::vector<std::string> shown;
        std::vector<std::string> hidden;
    };
    const Case cases[] = {
        {"nothing loaded, nothing running", {}, {}, {"Loading…"}},
        {"loads running",
         [](SocialPanel& panel) { (void)social_panel_reload(panel); },
         {"Loading…"},
         {"No friends yet."}},
        {"all empty",
         [](SocialPanel& panel) {
             // emplace() makes a list that is present but empty, which the view treats differently
             // from an absent one: it gets its "No ..." line instead of "Loading…". The transfers
             // have no such line; with both of their lists empty the whole section, heading
             // included, is left out.
             panel.friends.emplace();
             panel.incoming_requests.emplace();
             panel.outgoing_requests.emplace();
             panel.blocks.emplace();
             panel.transfers_received.emplace();
             panel.transfers_offered.emplace();
         },
         {"No incoming requests.", "No outgoing requests.", "No friends yet.", "No blocked users."},
         {"Loading…", "Ownership transfers"}},
        {"rows",
         [](SocialPanel& panel) {
             // A missing nickname becomes "(no nickname)", and a request that was sent is marked
             // "(pending)".
             panel.incoming_requests = {{.user_id = kRook, .nickname = "rook"}};
             panel.outgoing_requests = {{.user_id = kPawn, .nickname = std::nullopt}};
             panel.blocks = {{.user_id = kPawn, .nickname = ""}};
         },
         {"rook", "(no nickname)", "(pending)", ""},
         {"No incoming requests."}},
        {"only offered transfers",
         [](SocialPanel& panel) {
             // One filled transfer list is enough to bring the section's heading back, even though
             // the received list is empty.
             panel.transfers_received.emplace();
             panel.transfers_offered = {transfer(kRook, std::nullopt)};
         },
         {"Ownership transfers",
          "You offered \u201c\u2068area\u2069\u201d to \u2068(no nickname)\u2069"},
         {}},
        {"received transfer",
         [](SocialPanel& panel) { panel.transfers_received = {transfer(kRook, "Old Town")}; },
         {"Ownership transfers",
          "\u2068rook\u2069 wants to give you \u201c\u2068Old Town\u2069\u201d"},
         {}},
        {"a name that would turn the sentence around",
         [](SocialPanel& panel) {
             auto offer = transfer(kRook, "Town");
             offer.from_nickname = "evil\u202e";
             panel.transfers_received = {offer};
             panel.friends = {{.user_id = kRook, .nickname = "a\u202eb"}};
         },
         {"a<U+202E>b", "\u2068evil<U+202E>\u2069 wants to give you \u201c\u2068Town\u2069\u201d"},
         {}},
        {"status lines in order",
         [](SocialPanel& panel) {
             // The three fields are independent, so a running action, an error and a notice can be
             // shown together. This case looks for their presence; StatusLinesComeInOrder looks at
             // their order.
             panel.busy = kBlocking;
             panel.error = "bad";
             panel.notice = "good";
         },
         {"Blocking…", "bad", "good"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocialPanel panel = panel_on_show();
        // The first case has no setter, and calling an empty std::function would throw.
        if (c.set) c.set(panel);
        const auto texts = texts_of(panel);
        for (const auto& text : c.shown)
            EXPECT_THAT(texts, Contains(text));
        for (const auto& text : c.hidden)
            EXPECT_THAT(texts, Not(Contains(text)));
        // Title and heading both.
        EXPECT_EQ(std::count(texts.begin(), texts.end(), "Friends"), 2);
    }

    // A load that fails leaves its list absent, just as before the load ran, so the view has to
    // tell the two apart by whether the load is still running. The stamp is read from the panel
    // after the reload, which makes the answer belong to that very load.
    SocialPanel failed = panel_on_show();
    (void)social_panel_reload(failed);
    (void)social_panel_update(
        failed, FriendsLoaded{LoadStamp{failed.generation, failed.load_sequence},
                              std::unexpected(cloud::CloudError{cloud::CloudError::Network{"x"}})});
    const auto texts = texts_of(failed);
    EXPECT_THAT(texts, Contains("Network error: x"));
    // The three lists still loading say so; the failed one says nothing.
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Loading…"), 3);
}

TEST(SocialPanelView, StatusLinesComeInOrder) {
    SocialPanel panel = panel_on_show();
    panel.busy = kSendingRequest;
    panel.error = "bad";
    panel.notice = "good";
    const auto view = social_panel_view(panel, tarvex_ui::testing::settings_look());
    std::vector<std::string> ids;
    // One walk with a single predicate for all three ids keeps them in the order the tree gives
    // them; three separate lookups would lose it. ElementsAre also fails on a line that is missing
    // or drawn twice.
    for (const auto& found : element::find_all(view, [](const element::Node& node) {
             return node.id == "settings-social-busy" || node.id == "settings-social-error" ||
                    node.id == "settings-social-notice";
         })) {
        ids.push_back(found.id());
    }
    EXPECT_THAT(ids, ElementsAre("settings-social-busy", "settings-social-error",
                                 "settings-social-notice"));
}

// "since" is the UTC day, whatever zone the computer is in.
TEST(SocialPanelView, FriendsShowTheirUtcDayAndTheOpenConfirmation) {
    const char* before = std::getenv("TZ");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv
    // changes the variable.
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("TZ", "Asia/Tokyo", 1);
    ::tzset();
    SocialPanel panel = panel_on_show();
    using namespace std::chrono;
    // 23:30 UTC on 5 March is 08:30 on 6 March in Tokyo, nine hours ahead. A day taken from local
    // time would therefore read 2024-03-06 and fail the check below.
    panel.friends = {{.user_id = kRook,
                      .nickname = "rook",
                      .since = sys_days{year{2024} / 3 / 5} + hours(23) + minutes(30)},
                     {.user_id = kPawn, .nickname = "pawn", .since = {}}};
    panel.confirm_unfriend = kPawn;
    // Has to be drawn while TZ still says Tokyo; the checks further down only read the finished
    // tree.
    const auto view = social_panel_view(panel, tarvex_ui::testing::settings_look());
    // The zone belongs to the whole process, so it is put back before anything else runs. A TZ
    // that was not set is removed again, since an empty value is not the same as none.
    if (kept) {
        ::setenv("TZ", kept->c_str(), 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    const std::string rook = tarvex_platform::uuid::format_uuid(kRook);
    const std::string pawn = tarvex_platform::uuid::format_uuid(kPawn);
    EXPECT_EQ(element::find_by_id(view, "settings-social-friend-since-" + rook).text(),
              "since 2024-03-05");
    // Only the confirmed friend's entry changes.
    EXPECT_TRUE(element::find_by_id(view, "settings-social-unfriend-" + rook));
    // The entry being confirmed swaps its unfriend button for the confirming one, so exactly one
    // of the two ids exists for each friend.
    EXPECT_FALSE(element::find_by_id(view, "settings-social-unfriend-" + pawn));
    EXPECT_TRUE(element::find_by_id(view, "settings-social-confirm-unfriend-" + pawn));
    EXPECT_FALSE(element::find_by_id(view, "settings-social-confirm-unfriend-" + rook));
    EXPECT_TRUE(element::find_by_text(
        view, "Really unfriend? This ends all map sharing between you, both directions."));

    // An id no listed friend has changes nothing. (Set here behind the update's back, so the
    // panel is told it changed.)
    panel.confirm_unfriend = view_uuid("44444444-4444-4444-8444-444444444444");
    // Without this the next draw could hand back the element built above, with pawn's confirmation
    // still open.
    ++panel.revision;
    const auto none_open = social_panel_view(panel, tarvex_ui::testing::settings_look());
    EXPECT_TRUE(element::find_by_id(none_open, "settings-social-unfriend-" + pawn));
    EXPECT_FALSE(element::find_by_text(
        none_open, "Really unfriend? This ends all map sharing between you, both directions."));
}

// Every control sends its message, also while a chain runs or an input is empty.
TEST(SocialPanelView, ControlsSendTheirMessagesWhateverTheState) {
    // The nickname inputs stay empty and an action is marked as running, the two conditions under
    // which a view might be expected to disable its buttons.
    SocialPanel panel = panel_on_show();
    panel.busy = kBlocking;
    // Needed for the confirm-block and cancel-block buttons looked up below.
    panel.confirm_block = true;
    panel.incoming_requests = {{.user_id = kRook, .nickname = "rook"}};
    panel.outgoing_requests = {{.user_id = kPawn, .nickname = "pawn"}};
    // The received and the offered transfer get different ids, so "accept-transfer-" goes with
    // rook's id and "cancel-transfer-" with pawn's.
    panel.transfers_received = {transfer(kRook, "A")};
    panel.transfers_offered = {transfer(kPawn, "B")};
    // Two friends are needed: with pawn's confirmation open, rook's entry supplies the unfriend
    // button and pawn's the confirm and keep buttons.
    panel.friends = {{.user_id = kRook, .nickname = "rook"}, {.user_id = kPawn, .nickname = "p"}};
    panel.confirm_unfriend = kPawn;
    panel.blocks = {{.user_id = kPawn, .nickname = "pawn"}};
    const auto view = social_panel_view(panel, tarvex_ui::testing::settings_look());
    const std::string rook = tarvex_platform::uuid::format_uuid(kRook);
    const std::string pawn = tarvex_platform::uuid::format_uuid(kPawn);
    // Gives the position of the control's message among the alternatives of the message variant,
    // or nullopt for a control without one. As nullopt equals no number, such a control fails even
    // where 0 is expected.
    const auto index_of = [&](std::string id) -> std::optional<std::size_t> {
        auto message = element::find_by_id(view, "settings-social-" + id).message();
        if (!message) return std::nullopt;
        return message->index();
    };
    // The numbers are zero-based positions in the variant, so adding or moving an alternative
    // shifts those after it and this table must follow. Declining a received request and
    // cancelling a sent one share 10: both send the same kind of message.
    const std::pair<std::string, std::size_t> presses[] = {
        {"refresh", 0},
        {"send-request", 5},
        {"accept-request-" + rook, 8},
        {"decline-request-" + rook, 10},
        {"cancel-request-" + pawn, 10},
        {"accept-transfer-" + rook, 13},
        {"decline-transfer-" + rook, 14},
        {"cancel-transfer-" + pawn, 15},
        {"unfriend-" + rook, 17},
        {"confirm-unfriend-" + pawn, 18},
        {"keep-friend-" + pawn, 19},
        {"block", 22},
        {"confirm-block", 23},
        {"cancel-block", 24},
        {"unblock-" + pawn, 27},
    };
    for (const auto& [id, index] : presses) {
        SCOPED_TRACE(id);
        EXPECT_EQ(index_of(id), index);
    }
    const auto nickname = element::find_by_id(view, "settings-social-nickname");
    // The typed text arrives with its spaces; the view does not trim it.
    EXPECT_EQ(std::get<NicknameChanged>(nickname.input(" a ").value()).text, " a ");
    EXPECT_TRUE(std::holds_alternative<SendRequest>(nickname.submit().value()));
    const auto block = element::find_by_id(view, "settings-social-block-nickname");
    EXPECT_EQ(std::get<BlockNicknameChanged>(block.input("b").value()).text, "b");
    EXPECT_TRUE(std::holds_alternative<Block>(block.submit().value()));
    const auto confirm = element::find_by_id(view, "settings-social-confirm-unfriend-" + pawn);
    // The index above only proves the kind of message. This proves that it names the friend whose
    // button was pressed.
    EXPECT_EQ(std::get<ConfirmUnfriend>(confirm.message().value()).user_id, kPawn);
}

// Drawn again unchanged, the panel hands back the element it built; any message makes a new
// one, and a copy of the panel builds its own.
TEST(SocialPanelView, AnUnchangedPanelHandsBackItsLastElement) {
    SocialPanel panel = panel_on_show();
    panel.friends = {{.user_id = kRook, .nickname = "rook"}};
    const auto first = social_panel_view(panel, tarvex_ui::testing::settings_look());
    // Compares the identity of the nodes, not their content. `first` is still held, so a newly
    // built node could not turn up at the same address.
    EXPECT_EQ(social_panel_view(panel, tarvex_ui::testing::settings_look()).shared_node(),
              first.shared_node());
    (void)social_panel_update(panel, NicknameChanged{"pawn"});
    const auto typed = social_panel_view(panel, tarvex_ui::testing::settings_look());
    EXPECT_NE(typed.shared_node(), first.shared_node());
    EXPECT_EQ(element::find_by_id(typed, "settings-social-nickname").text(), "pawn");
    // The copy's field is changed without touching its revision, so the new text shows only if the
    // copy did not take over the element kept by `panel`.
    SocialPanel copy = panel;
    copy.nickname_input = "other";
    EXPECT_EQ(element::find_by_id(social_panel_view(copy, tarvex_ui::testing::settings_look()),
                                  "settings-social-nickname")
                  .text(),
              "other");
    // Drawing the copy must not have replaced what the original keeps.
    EXPECT_EQ(social_panel_view(panel, tarvex_ui::testing::settings_look()).shared_node(),
              typed.shared_node());

    // Typing keeps the lists' elements; a stored list, or a confirmation, builds them anew.
    const std::string rook = "settings-social-friend-" + tarvex_platform::uuid::format_uuid(kRook);
    const auto row_of = [&](const element::Element<SocialMessage>& view) {
        return element::find_by_id(view, rook).node();
    };
    // A plain pointer, usable for the comparisons below because `typed` lives to the end of the
    // test and keeps its row alive.
    const auto* before = row_of(typed);
    (void)social_panel_update(panel, NicknameChanged{"pawns"});
    const auto retyped = social_panel_view(panel, tarvex_ui::testing::settings_look());
    // The nickname input changed and the panel was redrawn, yet the friend's row is the very same
    // node.
    EXPECT_EQ(row_of(retyped), before);
    (void)social_panel_update(panel, Unfriend{kRook});
    const auto confirming = social_panel_view(panel, tarvex_ui::testing::settings_look());
    EXPECT_NE(row_of(confirming), before);
    EXPECT_TRUE(element::find_by_id(confirming, "settings-social-keep-friend-" +
                                                    tarvex_platform::uuid::format_uuid(kRook)));
    (void)social_panel_update(panel, KeepFriend{});
    (void)social_panel_update(panel, FriendsLoaded{LoadStamp{panel.generation, 7},
                                                   std::vector<cloud_api::FriendView>{
                                                       {.user_id = kRook, .nickname = "castle"}}});
    // The row is found under its old id although the nickname changed, because the id is made from
    // the user id.
    EXPECT_EQ(
        element::find_by_id(social_panel_view(panel, tarvex_ui::testing::settings_look()), rook)
            .text(),
        "castle");
}

} // namespace
} // namespace tarvex_ui::windows::settings::social
