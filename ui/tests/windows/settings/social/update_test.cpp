#include "windows/settings/social/update.hpp"

#include "build/build_info.hpp"
#include "cloud_api/account_client.hpp"
#include "support/cloud_handle.hpp"
#include "uuid/uuid.hpp"
#include "windows/settings/cloud_fixture.hpp"
#include "windows/settings/social/tasks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace tarvex_ui::windows::settings::social {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using E = cloud::CloudError;
using Names = std::vector<std::string>;

// Malformed text makes value() throw. The constants below call this before main, so a typo in them
// would end the program before a test starts.
cloud_api::Uuid id_of(std::string_view text) {
    return tarvex_platform::uuid::parse_uuid(text).value();
}

// Its sixteen bytes count up from 00 to 0f, so a swapped or dropped byte shows in a request line.
// The hex letters also show whether the id is written in lower case.
const cloud_api::Uuid kSequential = id_of("00010203-0405-0607-0809-0a0b0c0d0e0f");
const cloud_api::Uuid kOther = id_of("22222222-2222-4222-8222-222222222222");
// The order counts, since ElementsAreArray compares position by position.
const Names kReload = {"task_fetch_friends", "task_fetch_friend_requests", "task_fetch_transfers",
                       "task_fetch_blocks"};

// Each helper below makes a fresh failed result: gone() for "not found", unverified() for the
// e-mail refusal and broken() for a failure of another kind.
Result<void> failed(E error) { return std::unexpected(std::move(error)); }
Result<void> gone() { return failed(E{E::NotFoundOrNoAccess{}}); }
Result<void> unverified() { return failed(E{E::EmailNotVerified{}}); }
Result<void> broken() { return failed(E{E::Network{"down"}}); }

// The panel on a handle that is verified and signed in, and nowhere answers.
SocialPanel verified_panel() {
    cloud::CloudAccountHandle handle = tarvex_ui::testing::cloud_handle(true);
    // Works on a copy that is then published whole; the snapshot already stored is not edited in
    // place.
    auto snapshot = *handle.account.load();
    snapshot.email_verified = true;
    handle.account.publish(std::move(snapshot));
    return make_state(std::move(handle));
}

// What a user's message does: the state change a case looks at and the tasks it starts.
TEST(SocialPanel, UserMessagesChangeThePanelAndStartTheirTasks) {
    // An empty `before` or `check` is skipped by the loop, and an empty `tasks` demands that the
    // message starts nothing.
    struct Case {
        std::string name;
        std::function<void(SocialPanel&)> before;
        SocialMessage message;
        Names tasks;
        std::function<void(const SocialPanel&)> check;
    };
    // Plants both texts, so that a case can tell a message that clears them from one that leaves
    // them alone.
    const auto with_texts = [](SocialPanel& panel) {
        panel.error = "old error";
        panel.notice = "old notice";
    };
    const auto texts_cleared = [](const SocialPanel& panel) {
        EXPECT_FALSE(panel.error);
        EXPECT_FALSE(panel.notice);
    };
    // A message that is turned away, or that only opens a confirmation, must not wipe what the
    // user is still reading.
    const auto texts_kept = [](const SocialPanel& panel) {
        EXPECT_EQ(panel.error, "old error");
        EXPECT_EQ(panel.notice, "old notice");
    };
    const Case cases[] = {
        {"refresh closes the confirmations and loads all four",
         [](SocialPanel& panel) {
             panel.confirm_block = true;
             panel.confirm_unfriend = kOther;
             panel.email_unverified = true;
             panel.error = "kept";
         },
         Refresh{}, kReload,
         [](const SocialPanel& panel) {
             EXPECT_FALSE(panel.confirm_block);
             EXPECT_FALSE(panel.confirm_unfriend);
             EXPECT_FALSE(panel.email_unverified);
             // The refresh closes both confirmations and drops the refusal but leaves the error
             // text in place.
             EXPECT_EQ(panel.error, "kept");
         }},
        {"typing",
         {},
         NicknameChanged{" rook "},
         {},
         [](const SocialPanel& panel) { EXPECT_EQ(panel.nickname_input, " rook "); }},
        {"only spaces",
         [](SocialPanel& panel) { panel.nickname_input = " \u3000 "; },
         SendRequest{},
         {},
         [](const SocialPanel& panel) {
             // The input held U+3000, a space outside ASCII. A trim that knew only ASCII blanks
             // would take it for a nickname and start a look-up.
             EXPECT_EQ(panel.error, "Enter a nickname.");
             EXPECT_FALSE(panel.busy);
         }},
        {"a nickname between spaces",
         [&](SocialPanel& panel) {
             with_texts(panel);
             panel.nickname_input = "  rook ";
         },
         SendRequest{},
         {"task_lookup_user_for_request"},
         [&](const SocialPanel& panel) {
             texts_cleared(panel);
             EXPECT_EQ(panel.busy, kSendingRequest);
             // Only the look-up gets the trimmed name. The input keeps its spaces until the
             // request has gone out, so a failure loses nothing typed.
             EXPECT_EQ(panel.nickname_input, "  rook ");
         }},
        {"send while blocking",
         [&](SocialPanel& panel) {
             with_texts(panel);
             // Sending a request and blocking share the one `busy` mark, so neither chain may
             // start while the other runs.
             panel.busy = kBlocking;
             panel.nickname_input = "rook";
         },
         SendRequest{},
         {},
         texts_kept},
        {"block with nothing typed",
         {},
         Block{},
         {},
         [](const SocialPanel& panel) {
             // The empty input is refused before the confirmation opens, so there is nothing to
             // confirm.
             EXPECT_EQ(panel.error, "Enter a nickname.");
             EXPECT_FALSE(panel.confirm_block);
         }},
        {"block opens the confirmation",
         [](SocialPanel& panel) { panel.block_nickname_input = "pest"; },
         Block{},
         {},
         [](const SocialPanel& panel) { EXPECT_TRUE(panel.confirm_block); }},
        {"block while sending",
         [&](SocialPanel& panel) {
             with_texts(panel);
             panel.busy = kSendingRequest;
             panel.block_nickname_input = "pest";
         },
         Block{},
         {},
         [&](const SocialPanel& panel) {
             texts_kept(panel);
             EXPECT_FALSE(panel.confirm_block);
         }},
        {"confirm block after the input was emptied",
         [&](SocialPanel& panel) {
             with_texts(panel);
             panel.confirm_block = true;
         },
         ConfirmBlock{},
         {},
         [&](const SocialPanel& panel) {
             // The input can be emptied while the confirmation is open, so the nickname is checked
             // again on confirming. The texts are cleared, but no "Enter a nickname." appears.
             texts_cleared(panel);
             EXPECT_FALSE(panel.confirm_block);
             EXPECT_FALSE(panel.busy);
         }},
        {"confirm block while sending only closes",
         [&](SocialPanel& panel) {
             with_texts(panel);
             panel.confirm_block = true;
             panel.busy = kSendingRequest;
             panel.block_nickname_input = "pest";
         },
         ConfirmBlock{},
         {},
         [&](const SocialPanel& panel) {
             texts_kept(panel);
             // The confirmation closes even though nothing can start, and the mark of the running
             // chain stays as it was.
             EXPECT_FALSE(panel.confirm_block);
             EXPECT_EQ(panel.busy, kSendingRequest);
         }},
        {"confirm block",
         [](SocialPanel& panel) {
             panel.confirm_block = true;
             panel.block_nickname_input = " pest ";
         },
         ConfirmBlock{},
         {"task_lookup_user_for_block"},
         [](const SocialPanel& panel) {
             EXPECT_FALSE(panel.confirm_block);
             EXPECT_EQ(panel.busy, kBlocking);
         }},
        {"cancel block",
         [](SocialPanel& panel) { panel.confirm_block = true; },
         CancelBlock{},
         {},
         [](const SocialPanel& panel) { EXPECT_FALSE(panel.confirm_block); }},
        {"unfriend opens its confirmation and keeps the texts",
         with_texts,
         Unfriend{kOther},
         {},
         [&](const SocialPanel& panel) {
             texts_kept(panel);
             // Unfriending takes two steps: this message only remembers whom to ask about, and
             // ConfirmUnfriend starts the task.
             EXPECT_EQ(panel.confirm_unfriend, kOther);
         }},
        {"keep",
         [](SocialPanel& panel) { panel.confirm_unfriend = kOther; },
         KeepFriend{},
         {},
         [](const SocialPanel& panel) { EXPECT_FALSE(panel.confirm_unfriend); }},
        {"confirm the open unfriend",
         [&](SocialPanel& panel) {
             with_texts(panel);
             panel.confirm_unfriend = kOther;
         },
         ConfirmUnfriend{kOther},
         {"task_unfriend"},
         [&](const SocialPanel& panel) {
             texts_cleared(panel);
             // Closed at once and not when the answer comes, so a second confirm finds nothing
             // open.
             EXPECT_FALSE(panel.confirm_unfriend);
         }},
        {"confirm another friend's unfriend",
         [](SocialPanel& panel) { panel.confirm_unfriend = kSequential; },
         ConfirmUnfriend{kOther},
         {},
         [](const SocialPanel& panel) { EXPECT_EQ(panel.confirm_unfriend, kSequential); }},
        {"confirm with none open", {}, ConfirmUnfriend{kOther}, {}, {}},
        {"accept a request beside a running chain",
         [&](SocialPanel& panel) {
             with_texts(panel);
             // Accepting a request is no part of the two look-up chains, so `busy` neither stops
             // it nor is changed by it.
             panel.busy = kBlocking;
         },
         AcceptRequest{kOther},
         {"task_accept_friend_request"},
         [&](const SocialPanel& panel) {
             texts_cleared(panel);
             EXPECT_EQ(panel.busy, kBlocking);
         }},
        {"decline or cancel a request",
         with_texts,
         DeleteRequest{kOther},
         {"task_delete_friend_request"},
         texts_cleared},
        {"accept an offer",
         with_texts,
         AcceptTransfer{kOther},
         {"task_accept_transfer"},
         [&](const SocialPanel& panel) {
             texts_cleared(panel);
             // The id stays in `accepting` while the accept is under way, and this is what turns
             // away the repeated accept in the next case.
             EXPECT_TRUE(panel.accepting.contains(kOther));
         }},
        {"accept an offer whose accept is under way",
         [&](SocialPanel& panel) {
             with_texts(panel);
             panel.accepting.insert(kOther);
         },
         AcceptTransfer{kOther},
         {},
         texts_kept},
        {"decline an offer",
         with_texts,
         DeclineTransfer{kOther},
         {"task_decline_transfer"},
         texts_cleared},
        {"cancel an offer",
         with_texts,
         CancelTransfer{kOther},
         {"task_cancel_transfer"},
         texts_cleared},
        {"unblock", with_texts, Unblock{kOther}, {"task_unblock_user"}, texts_cleared},
        {"typing a block nickname",
         {},
         BlockNicknameChanged{"x y"},
         {},
         [](const SocialPanel& panel) { EXPECT_EQ(panel.block_nickname_input, "x y"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so nothing one case leaves behind can help or spoil the next.
        SocialPanel panel = verified_panel();
        if (c.before) c.before(panel);
        // The task is only asked for its names and never run, so no request goes out.
        const auto task = social_panel_update(panel, c.message);
        EXPECT_THAT(task.names(), ElementsAreArray(c.tasks));
        if (c.check) c.check(panel);
    }
}

// What an answer does, for success, for "not found" and for another failure.
TEST(SocialPanel, AnswersReloadShowTheErrorOrStartTheFollowUp) {
    // `answer` is a function because the generation is known only once the panel exists, and
    // because the loop needs the same answer several times.
    struct Case {
        std::string name;
        std::function<SocialMessage(std::uint64_t generation)> answer;
        Names tasks;
        std::optional<std::string> error;
        // Compared only for the answers of the two look-up chains; the other cases leave it empty
        // without claiming that the panel is idle.
        std::optional<std::string_view> busy;
    };
    const cloud_api::UserRef found{.user_id = kOther, .nickname = "rook"};
    const Result<cloud_api::UserRef> nobody = std::unexpected(E{E::NotFoundOrNoAccess{}});
    const Result<cloud_api::UserRef> lookup_broken = std::unexpected(E{E::Network{"down"}});
    const std::string down = "Network error: down";
    const Case cases[] = {
        {"a request accepted",
         [](auto g) {
             return RequestAccepted{g, {}};
         },
         kReload,
         {},
         {}},
        {"a request gone before its accept",
         [](auto g) {
             // A request that is gone means the list shown is stale, so it is loaded again and the
             // error says what happened in words of its own.
             return RequestAccepted{g, gone()};
         },
         kReload,
         "That request is no longer open.",
         {}},
        {"an accept failing",
         [](auto g) {
             return RequestAccepted{g, broken()};
         },
         {},
         down,
         {}},
        {"a request deleted",
         [](auto g) {
             return RequestDeleted{g, {}};
         },
         kReload,
         {},
         {}},
        {"a request gone before its decline",
         [](auto g) {
             // Unlike the accept above, a delete that finds nothing only shows the general text
             // and loads nothing.
             return RequestDeleted{g, gone()};
         },
         {},
         "Not found.",
         {}},
        {"unfriended",
         [](auto g) {
             return Unfriended{g, {}};
         },
         kReload,
         {},
         {}},
        {"a friend gone before the unfriend",
         [](auto g) {
             return Unfriended{g, gone()};
         },
         {},
         "Not found.",
         {}},
        {"unblocked",
         [](auto g) {
             return Unblocked{g, {}};
         },
         kReload,
         {},
         {}},
        {"an unblock failing",
         [](auto g) {
             return Unblocked{g, broken()};
         },
         {},
         down,
         {}},
        {"an offer accepted",
         [](auto g) {
             return TransferActionDone{g, TransferAction::Accept, kOther, {}};
         },
         kReload,
         {},
         {}},
        {"an offer gone before its accept",
         [](auto g) {
             // An accept that finds no offer did not do what the user wanted, so the error shows
             // and the stale list is loaded again.
             return TransferActionDone{g, TransferAction::Accept, kOther, gone()};
         },
         kReload,
         "Not found.",
         {}},
        {"an offer gone before its decline",
         [](auto g) {
             // Here the offer being gone is what the user asked for, so it counts as success: a
             // reload and no error. The cancel below is treated alike.
             return TransferActionDone{g, TransferAction::Decline, kOther, gone()};
         },
         kReload,
         {},
         {}},
        {"an offer gone before its cancel",
         [](auto g) {
             return TransferActionDone{g, TransferAction::Cancel, kOther, gone()};
         },
         kReload,
         {},
         {}},
        {"a cancel failing",
         [](auto g) {
             return TransferActionDone{g, TransferAction::Cancel, kOther, broken()};
         },
         {},
         down,
         {}},
        {"the request's user found",
         [&](auto g) {
             // The look-up is only the first half of the chain. With the user found the request
             // itself starts, and `busy` stays set across the gap.
             return RequestLookupDone{g, found};
         },
         {"task_send_friend_request"},
         {},
         kSendingRequest},
        {"nobody by that nickname",
         [&](auto g) {
             // "Not found" from a look-up means an unknown nickname and gets its own text. It also
             // ends the chain, so `busy` is cleared.
             return RequestLookupDone{g, nobody};
         },
         {},
         "No user with that nickname.",
         {}},
        {"a request's look-up failing",
         [&](auto g) {
             return RequestLookupDone{g, lookup_broken};
         },
         {},
         down,
         {}},
        {"a request sent",
         [](auto g) {
             // A sent request changes only the list of requests, so that one is fetched instead of
             // all four.
             return RequestSent{g, {}};
         },
         {"task_fetch_friend_requests"},
         {},
         {}},
        {"a request not sent",
         [](auto g) {
             return RequestSent{g, broken()};
         },
         {},
         down,
         {}},
        {"the blocked user found",
         [&](auto g) {
             return BlockLookupDone{g, found};
         },
         {"task_block_user"},
         {},
         kBlocking},
        {"nobody to block",
         [&](auto g) {
             return BlockLookupDone{g, nobody};
         },
         {},
         "No user with that nickname.",
         {}},
        {"blocked",
         [](auto g) {
             // A block can reach beyond its own list, for instance by removing a request, so all
             // four are loaded.
             return Blocked{g, {}};
         },
         kReload,
         {},
         {}},
        {"a block failing",
         [](auto g) {
             return Blocked{g, broken()};
         },
         {},
         down,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocialPanel panel = verified_panel();
        // Both inputs are filled, so emptying the wrong one would show as well as not emptying the
        // right one.
        panel.nickname_input = "rook";
        panel.block_nickname_input = "pest";
        // Puts the panel into the chain the answer belongs to. The answers built with generation 0
        // are only asked for their type and never reach the panel.
        panel.busy = std::holds_alternative<BlockLookupDone>(c.answer(0)) ||
                             std::holds_alternative<Blocked>(c.answer(0))
                         ? kBlocking
                         : kSendingRequest;
        // True for look-ups too, though one that found its user keeps the chain going; the case's
        // own `busy` says which is expected. Other answers leave the mark set above alone, so it
        // is not compared for them.
        const bool chain_end = std::visit(
            [](const auto& answer) {
                using T = std::decay_t<decltype(answer)>;
                return std::is_same_v<T, RequestSent> || std::is_same_v<T, Blocked> ||
                       std::is_same_v<T, RequestLookupDone> || std::is_same_v<T, BlockLookupDone>;
            },
            c.answer(0));
        const auto task = social_panel_update(panel, c.answer(panel.generation));
        EXPECT_THAT(task.names(), ElementsAreArray(c.tasks));
        EXPECT_EQ(panel.error, c.error);
        if (chain_end) {
            EXPECT_EQ(panel.busy, c.busy);
        }
        // Only a request that really went out empties its input and shows the notice; a failed one
        // leaves the nickname for another try.
        const bool sent = std::holds_alternative<RequestSent>(c.answer(0)) && !c.error;
        EXPECT_EQ(panel.nickname_input, sent ? "" : "rook");
        EXPECT_EQ(panel.notice, sent ? std::optional<std::string>("Request sent.") : std::nullopt);
        const bool blocked = std::holds_alternative<Blocked>(c.answer(0)) && !c.error;
        EXPECT_EQ(panel.block_nickname_input, blocked ? "" : "pest");

        // The same answer for the panel before a sign-in or sign-out does nothing.
        SocialPanel after = reset_panel(panel);
        after.error = "mine";
        // The answer still carries the generation of the panel before the reset. It must neither
        // start a task nor touch the new error, whether it reports success or failure.
        EXPECT_TRUE(social_panel_update(after, c.answer(panel.generation)).is_none());
        EXPECT_EQ(after.error, "mine");
        EXPECT_FALSE(after.busy);
    }
}

TEST(SocialPanel, AnUnverifiedRefusalHidesThePanelAndKeepsTheErrorLine) {
    SocialPanel panel = verified_panel();
    panel.error = "earlier";
    (void)social_panel_update(panel, Unblocked{panel.generation, unverified()});
    // This refusal sets a mark of its own instead of an error text, so the earlier error stays
    // untouched.
    EXPECT_TRUE(panel.email_unverified);
    EXPECT_EQ(panel.error, "earlier");
    // Entering the section again after the account says verified loads again, and the
    // reload clears the refusal.
    EXPECT_THAT(social_panel_open(panel).names(), ElementsAreArray(kReload));
    EXPECT_FALSE(panel.email_unverified);
}

// Lists: stored whole, kept on failure; the newest load wins whatever order the answers
// come in; a reset drops every answer meant for the panel before.
TEST(SocialPanel, ListAnswersApplyOnlyWhenNewest) {
    SocialPanel panel = verified_panel();
    // Each refresh numbers its four loads onward, friends first: the first refresh takes 1 to 4,
    // the second 5 to 8. The two loads of the friends are therefore 1 and 5, the stamps used
    // below.
    const auto first = social_panel_update(panel, Refresh{});
    const auto second = social_panel_update(panel, Refresh{});
    // Index 0 counts the loads of the friends still under way, one for each refresh.
    EXPECT_EQ(panel.loads[0].running, 2U);
    const auto friends = [](std::string name) {
        return std::vector<cloud_api::FriendView>{{.user_id = kOther, .nickname = name}};
    };
    const LoadStamp older{panel.generation, 1};
    const LoadStamp newer{panel.generation, 5};
    (void)social_panel_update(panel, FriendsLoaded{newer, friends("newer")});
    (void)social_panel_update(panel, FriendsLoaded{older, friends("older")});
    ASSERT_TRUE(panel.friends);
    // The answer to load 1 came after the one to load 5 and must not bring back the older list.
    EXPECT_EQ(panel.friends->at(0).nickname, "newer");
    // The dropped answer is counted as arrived too; otherwise the list would seem to be loading
    // for ever.
    EXPECT_EQ(panel.loads[0].running, 0U);

    // A failed load shows the error and keeps the list; an absent one stays absent.
    (void)social_panel_update(
        panel, BlocksLoaded{LoadStamp{panel.generation, 9}, std::unexpected(E{E::Network{"x"}})});
    // The stamps 9, 10 and 11 lie above the eight handed out, so these answers count as the newest
    // and it is their content that decides.
    EXPECT_FALSE(panel.blocks);
    EXPECT_EQ(panel.error, "Network error: x");
    (void)social_panel_update(
        panel, FriendsLoaded{LoadStamp{panel.generation, 10}, std::unexpected(E{E::Network{"y"}})});
    // Showing the last good list is better than showing none, so a failure replaces only the error
    // text.
    EXPECT_EQ(panel.friends->at(0).nickname, "newer");

    // An empty answer is a loaded empty list.
    (void)social_panel_update(
        panel, RequestsLoaded{LoadStamp{panel.generation, 11}, cloud_api::FriendRequests{}});
    // Not loaded and loaded but empty are different states: the optional holds a value here, and
    // that value has no entries.
    EXPECT_TRUE(panel.incoming_requests && panel.incoming_requests->empty());
    EXPECT_TRUE(panel.outgoing_requests && panel.outgoing_requests->empty());

    SocialPanel reset = reset_panel(panel);
    (void)social_panel_update(reset, FriendsLoaded{LoadStamp{panel.generation, 99}, friends("x")});
    // The sequence 99 is higher than any before, yet the generation is checked as well and belongs
    // to the panel before the reset.
    EXPECT_FALSE(reset.friends);
    EXPECT_FALSE(reset.error);
}

// Each task's request at the stand-in, exactly; the ids lower-case as the service writes
// them, the accept's body an empty object and the nickname sent as typed between its ends.
TEST_F(SettingsWindowCloudTest, EveryTaskSendsItsRequest) {
    SocialPanel panel = make_state(signed_in_at_service("me@example.com"));
    // Runs each piece of work in turn and drops the answers, so no follow-up mixes into the
    // request lines and their order is the order of the calls here.
    const auto run = [&](const Task& task) {
        for (std::size_t i = 0; i < task.actions().size(); ++i)
            (void)task.run_work(i);
    };
    // Four tasks but five requests, as the transfers are asked for twice, first those received and
    // then those offered.
    run(social_panel_reload(panel));
    const std::uint64_t g = panel.generation;
    // In the query the space becomes "+", the "&" becomes %26 so that it cannot start another
    // parameter, and é becomes its two UTF-8 bytes, %C3%A9.
    run(task_lookup_user_for_request(panel.cloud, g, "a b&\u00e9"));
    run(task_send_friend_request(panel.cloud, g, kSequential));
    run(task_accept_friend_request(panel.cloud, g, kSequential));
    run(task_delete_friend_request(panel.cloud, g, kSequential));
    run(task_unfriend(panel.cloud, g, kSequential));
    run(task_lookup_user_for_block(panel.cloud, g, "x"));
    run(task_block_user(panel.cloud, g, kSequential));
    run(task_unblock_user(panel.cloud, g, kSequential));
    run(task_accept_transfer(panel.cloud, g, kSequential));
    run(task_decline_transfer(panel.cloud, g, kSequential));
    run(task_cancel_transfer(panel.cloud, g, kSequential));
    const std::string id = "00010203-0405-0607-0809-0a0b0c0d0e0f";
    EXPECT_THAT(
        request_lines(),
        ElementsAre(
            "GET /friends bearer", "GET /friends/requests bearer",
            "GET /transfers?direction=received bearer", "GET /transfers?direction=offered bearer",
            "GET /blocks bearer", "GET /users/lookup?nickname=a+b%26%C3%A9 bearer",
            "POST /friends/requests bearer {\"user_id\":\"" + id + "\"}",
            "POST /friends/requests/" + id + "/accept bearer",
            "DELETE /friends/requests/" + id + " bearer", "DELETE /friends/" + id + " bearer",
            "GET /users/lookup?nickname=x bearer", "PUT /blocks/" + id + " bearer",
            "DELETE /blocks/" + id + " bearer", "POST /transfers/" + id + "/accept bearer {}",
            "POST /transfers/" + id + "/decline bearer", "DELETE /transfers/" + id + " bearer"));
    // The header has to be there exactly when there is a body. The accept of a transfer sends "{}"
    // and so has one, while the accept of a friend request sends nothing.
    for (const auto& request : server_.requests()) {
        EXPECT_EQ(request.header("content-type").has_value(), !request.body.empty())
            << request.target;
        EXPECT_EQ(request.header(cloud_api::kClientVersionHeader),
                  std::optional<std::string_view>(tarvex_records::build::version()))
            << request.target;
    }
}

// A lookup trims only what the typed nickname has at its ends.
TEST_F(SettingsWindowCloudTest, SendRequestLooksUpTheTrimmedNickname) {
    SocialPanel panel = make_state(signed_in_at_service("me@example.com"));
    // The blank in front and the tab behind go, but the space inside belongs to the name: "é a&b"
    // is looked up, written as %C3%A9+a%26b.
    panel.nickname_input = " \u00e9 a&b\t";
    const auto lookup = social_panel_update(panel, SendRequest{});
    ASSERT_THAT(lookup.names(), ElementsAre("task_lookup_user_for_request"));
    auto answer = lookup.run_work(0);
    // The answer must be there before it is dereferenced below; its stamp fits, since it was asked
    // for by this same panel.
    ASSERT_TRUE(answer);
    (void)social_panel_update(panel, std::move(*answer));
    EXPECT_EQ(panel.error, "No user with that nickname.");
    // The failed look-up leaves the input exactly as typed, blanks included, so the user can
    // correct it.
    EXPECT_EQ(panel.nickname_input, " \u00e9 a&b\t");
    EXPECT_THAT(request_lines(), ElementsAre("GET /users/lookup?nickname=%C3%A9+a%26b bearer"));
}

TEST_F(SettingsWindowCloudTest, AnswersTheServiceGetsWrongFailTheTask) {
    SocialPanel panel = make_state(signed_in_at_service("me@example.com"));
    // An accept answered without "data" is no success.
    server_.route("POST", "/transfers/" + tarvex_platform::uuid::format_uuid(kOther) + "/accept",
                  tarvex_testing::json_reply(200, "{}"));
    auto accepted = task_accept_transfer(panel.cloud, panel.generation, kOther).run_work(0);
    ASSERT_TRUE(accepted);
    const auto& done = std::get<TransferActionDone>(*accepted);
    ASSERT_FALSE(done.result);
    EXPECT_EQ(cloud_api::cloud_error_text(done.result.error()),
              "Serialization error: missing data field in response envelope");
    // A failed answer still names its action and offer. The panel needs the id to take the offer
    // out of `accepting` again.
    EXPECT_EQ(done.action, TransferAction::Accept);
    EXPECT_EQ(done.id, kOther);

    // A failed "received" asks nothing about "offered".
    server_.route("GET", "/transfers", tarvex_testing::json_reply(500, R"({"error":"boom"})"));
    // The empty stamp will do, because this answer is only inspected and never given to the panel.
    auto transfers = task_fetch_transfers(panel.cloud, {}).run_work(0);
    ASSERT_TRUE(transfers);
    EXPECT_FALSE(std::get<TransfersLoaded>(*transfers).result);
    EXPECT_THAT(request_lines(),
                ElementsAre("POST /transfers/22222222-2222-4222-8222-222222222222/accept bearer {}",
                            "GET /transfers?direction=received bearer"));

    // Without a credential nothing is sent.
    panel.cloud.slot().publish(std::nullopt);
    // The task still gives an answer, a failed load, so a panel waiting for it would not be left
    // hanging.
    auto friends = task_fetch_friends(panel.cloud, {}).run_work(0);
    ASSERT_TRUE(friends);
    ASSERT_FALSE(std::get<FriendsLoaded>(*friends).result);
    EXPECT_EQ(cloud_api::cloud_error_text(std::get<FriendsLoaded>(*friends).result.error()),
              "Not signed in: no credential configured");
    // The accept and the one transfers request are all the server saw; the friends task stopped
    // before sending.
    EXPECT_EQ(server_.requests().size(), 2U);
}

// The panel against the stand-in with another user acting through a session of their own:
// a request sent and accepted, a block that drops the blocked user's later request, an offer
// withdrawn before its accept, and a sign-in as someone else while answers wait.
class SocialPanelServiceTest : public SettingsWindowCloudTest {
protected:
    // Runs every work of `task`, each answer through the update, and so on until nothing is
    // left.
    void settle(Task task) {
        // Works as a stack: what an answer starts is run before older tasks. An update that starts
        // nothing returns a task without actions, which adds nothing and is dropped, and so the
        // loop ends.
        std::vector<Task> pending;
        pending.push_back(std::move(task));
        while (!pending.empty()) {
            Task next = std::move(pending.back());
            pending.pop_back();
            for (std::size_t i = 0; i < next.actions().size(); ++i) {
                // Work may give no message at all, and then there is nothing to apply.
                if (auto answer = next.run_work(i)) {
                    pending.push_back(social_panel_update(panel_, std::move(*answer)));
                }
            }
        }
    }
    // One step of the user with all its consequences. A test that needs something to happen
    // between the click and the answer calls social_panel_update itself and settles the task
    // later.
    void act(SocialMessage message) { settle(social_panel_update(panel_, std::move(message))); }
    // A client with a credential slot of its own, so what the other user does leaves the panel's
    // session alone.
    cloud_api::CloudApiClient them() {
        return cloud_api::cloud_api_client_new(server_.url(""), their_slot_);
    }
    // The value() throws when the call failed, so a broken preparation stops the test there
    // instead of confusing the checks after it.
    template <typename T> static T done(cloud_api::CloudTask<T> call) {
        return cloud::run_cloud_call(std::move(call)).value();
    }

    void SetUp() override {
        service_.set_nickname("me@example.com", "me");
        service_.set_nickname("them@example.com", "them");
        their_id_ = service_.user_id("them@example.com");
        my_id_ = service_.user_id("me@example.com");
        their_slot_.publish(cloud::CloudCredential{service_.sign_in_elsewhere("them@example.com")});
        // Loads all the lists before each test. The tests rely on this when they look into the
        // optional lists without checking them first.
        settle(social_panel_open(panel_));
    }

    // Initialised while the fixture is constructed, so this sign-in has already happened when
    // SetUp() asks for the user ids.
    SocialPanel panel_ = make_state(signed_in_at_service("me@example.com"));
    // Empty until SetUp() publishes the other user's credential, so them() is of use only after
    // that.
    cloud::CredentialSlot their_slot_{std::nullopt};
    cloud_api::Uuid their_id_;
    cloud_api::Uuid my_id_;
};

TEST_F(SocialPanelServiceTest, ARequestSentAndAcceptedBecomesAFriend) {
    ASSERT_TRUE(panel_.friends && panel_.friends->empty());
    act(NicknameChanged{" them "});
    act(SendRequest{});
    EXPECT_EQ(panel_.notice, "Request sent.");
    EXPECT_FALSE(panel_.busy);
    EXPECT_EQ(panel_.nickname_input, "");
    ASSERT_EQ(panel_.outgoing_requests->size(), 1U);
    // The other user accepts, naming the sender of the request. The panel hears nothing of it by
    // itself, so the friend appears only with the refresh below.
    done(cloud_api::friend_requests_accept(them(), my_id_));
    act(Refresh{});
    ASSERT_EQ(panel_.friends->size(), 1U);
    EXPECT_EQ(panel_.friends->at(0).nickname, "them");
    EXPECT_TRUE(panel_.outgoing_requests->empty());

    // A second "Confirm" queued behind the first starts nothing and shows nothing.
    act(Unfriend{their_id_});
    // Both confirms are applied before any work runs, like two quick clicks. The first closes the
    // confirmation, so the second no longer matches an open one.
    const auto first = social_panel_update(panel_, ConfirmUnfriend{their_id_});
    const auto second = social_panel_update(panel_, ConfirmUnfriend{their_id_});
    EXPECT_TRUE(second.is_none());
    settle(first);
    EXPECT_TRUE(panel_.friends->empty());
    // A second delete would have found no friend and shown "Not found.", so an empty error also
    // shows that just one went out.
    EXPECT_FALSE(panel_.error);
}

TEST_F(SocialPanelServiceTest, ABlockedUsersRequestNeverAppears) {
    done(cloud_api::friend_requests_send(them(), my_id_));
    act(Refresh{});
    ASSERT_EQ(panel_.incoming_requests->size(), 1U);
    act(BlockNicknameChanged{"them"});
    act(Block{});
    ASSERT_TRUE(panel_.confirm_block);
    // This runs the whole chain: the look-up by nickname, the block, and the reload that fills
    // `blocks` and drops the request.
    act(ConfirmBlock{});
    EXPECT_FALSE(panel_.busy);
    EXPECT_EQ(panel_.block_nickname_input, "");
    ASSERT_EQ(panel_.blocks->size(), 1U);
    EXPECT_TRUE(panel_.incoming_requests->empty());
    // The call itself must succeed, as done() takes its value, so the blocked user is not told.
    // Only the panel's list shows that the request went nowhere.
    done(cloud_api::friend_requests_send(them(), my_id_));
    act(Refresh{});
    EXPECT_TRUE(panel_.incoming_requests->empty());
    act(Unblock{their_id_});
    EXPECT_TRUE(panel_.blocks->empty());
    EXPECT_FALSE(panel_.error);

    act(BlockNicknameChanged{"nobody"});
    act(Block{});
    act(ConfirmBlock{});
    EXPECT_EQ(panel_.error, "No user with that nickname.");
    // The look-up found nobody, so the nickname stays in the input for another try.
    EXPECT_EQ(panel_.block_nickname_input, "nobody");
}

TEST_F(SocialPanelServiceTest, AnOfferWithdrawnBeforeItsAcceptIsNotFound) {
    const cloud_api::Uuid offer = id_of("66666666-6666-4666-8666-666666666666");
    service_.add_transfer("them@example.com",
                          {.id = offer,
                           .subject_kind = "area",
                           .from_user_id = their_id_,
                           .to_user_id = my_id_,
                           .status = "pending"},
                          false);
    act(Refresh{});
    ASSERT_EQ(panel_.transfers_received->size(), 1U);
    // The accept is held back here, not run, so that the other user can withdraw the offer in
    // between.
    const auto accept = social_panel_update(panel_, AcceptTransfer{offer});
    // The first click put the offer into `accepting`, so the second starts nothing.
    EXPECT_TRUE(social_panel_update(panel_, AcceptTransfer{offer}).is_none());
    done(cloud_api::transfers_cancel(them(), offer));
    // Runs the accept only now, after the withdrawal. It fails as not found, and the reload that
    // follows empties the list.
    settle(accept);
    EXPECT_EQ(panel_.error, "Not found.");
    EXPECT_TRUE(panel_.transfers_received->empty());
    // The mark must go after a failure too, or a later accept of the same offer would be ignored.
    EXPECT_TRUE(panel_.accepting.empty());
    EXPECT_EQ(service_.transfer_status(offer), "cancelled");
}

TEST_F(SocialPanelServiceTest, ARequestWithdrawnBeforeItsAcceptSaysSo) {
    done(cloud_api::friend_requests_send(them(), my_id_));
    act(Refresh{});
    ASSERT_EQ(panel_.incoming_requests->size(), 1U);
    // Held back like the accept of an offer. Requests keep their own set, `accepting_requests`,
    // keyed by the user who asked.
    const auto accept = social_panel_update(panel_, AcceptRequest{their_id_});
    EXPECT_TRUE(social_panel_update(panel_, AcceptRequest{their_id_}).is_none());
    // Here the other user takes back their own request, so the id given is that of its receiver.
    done(cloud_api::friend_requests_delete(them(), my_id_));
    settle(accept);
    EXPECT_EQ(panel_.error, "That request is no longer open.");
    EXPECT_TRUE(panel_.incoming_requests->empty());
    // The accept came too late, so it must not have made a friendship.
    EXPECT_TRUE(panel_.friends->empty());
    EXPECT_TRUE(panel_.accepting_requests.empty());
}

TEST_F(SocialPanelServiceTest, AnswersWaitingAcrossASignInAsAnotherUserAreDropped) {
    // Gives the old reload something to bring: if its answer were applied, `incoming_requests`
    // would not stay absent.
    done(cloud_api::friend_requests_send(them(), my_id_));
    act(NicknameChanged{"them"});
    // This task and the reload below are stamped with the present generation and still wait when
    // the panel is reset.
    const auto lookup = social_panel_update(panel_, SendRequest{});
    const auto reload = social_panel_update(panel_, Refresh{});
    // Signed out, then in as the other user, while both are still on their way.
    panel_ = reset_panel(panel_);
    panel_.cloud.slot().publish(
        cloud::CloudCredential{service_.sign_in_elsewhere("them@example.com")});
    // Taken before the waiting tasks run, so the requests counted and listed below are only theirs
    // and those of any follow-up.
    const std::size_t sent = server_.requests().size();
    // The work itself is not called off and still goes out; it is the update that throws the
    // answer away.
    settle(lookup);
    settle(reload);
    EXPECT_FALSE(panel_.friends);
    EXPECT_FALSE(panel_.incoming_requests);
    EXPECT_FALSE(panel_.busy);
    // The look-up and the reload went out; nothing followed them.
    EXPECT_EQ(server_.requests().size(), sent + 1 + 5);
    const std::vector<std::string> lines = request_lines();
    // The look-up finds its user, so an answer wrongly applied would go on to POST a friend
    // request, now under the other account.
    EXPECT_THAT(
        std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(sent), lines.end()),
        ::testing::Not(::testing::Contains(::testing::StartsWith("POST"))));
}

} // namespace
} // namespace tarvex_ui::windows::settings::social
