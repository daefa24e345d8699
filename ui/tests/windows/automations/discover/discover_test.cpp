/*
 * Drives the Discover page of the automations window through its messages and checks the state
 * they leave, the view built from it and the requests that reach a local HTTP server. The fixture
 * puts an account service and a package registry on one server, signs in and fills the registry; a
 * test then opens a State and feeds it messages with drive, which also runs the tasks they start,
 * so a search has landed when drive returns. Where the time between asking and answering matters,
 * a test calls automations_window_update itself and runs the returned task later. A view is a
 * snapshot of the state, so it is built again after each change that should show.
 */
#include "account_service/account_service.hpp"
#include "cloud_api/account_client.hpp"
#include "components/cloud_call/cloud_call.hpp"
#include "element/inspect.hpp"
#include "package_registry/package_registry.hpp"
#include "testing/ports.hpp"
#include "windows/automations/automations_home.hpp"
#include "windows/automations/discover/update.hpp"
#include "windows/automations/discover/view.hpp"
#include "windows/automations/overview/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;
namespace cloud_account = tarvex_cloud::account::client;
using package_records::PackageSearchCategory;
using testing::drive;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// A window on the registry and account stand-ins of one server, signed in as "ann".
class DiscoverTest : public ::testing::Test {
protected:
    // The order matters: the token must exist before the credential slot that holds it, and the
    // handle before the nickname can be saved through its client. The registry needs no sign-in
    // and is filled last.
    DiscoverTest() {
        token_ = accounts_.sign_in_elsewhere("ann@example.org");
        const cloud_account::CredentialSlot slot(cloud_account::CloudCredential{token_});
        cloud_ = cloud_account::cloud_account_handle(
            server_.url(""), slot,
            tarvex_cloud::account::records::AccountCell(
                tarvex_cloud::account::records::CloudAccountSnapshot{.signed_in = true}));
        // Comments are posted and ratings stored under this nickname, so later checks for "ann"
        // rest on this call. A failure is only recorded with EXPECT, since a fatal ASSERT cannot
        // be used in a constructor.
        auto named = cloud_account::run_cloud_call(
            tarvex_cloud::cloud_api::me_save_nickname(*cloud_.client, "ann"));
        EXPECT_TRUE(named);
        // The three packages differ in the hosts they name: mapper names keep.example, colors
        // names none and elsewhere names other.example. A search for keep.example therefore lists
        // the first two, and one limited to that host lists mapper alone.
        registry_.add({.owner = "bo",
                       .name = "mapper",
                       .description = "Maps for the keep",
                       .aligned_hosts = {"keep.example"},
                       .readme = "# Mapper\n\nSee [the wiki](https://wiki.example/mapper).\n"});
        // Only mapper gets a version. The other two are never published, and colors is still
        // listed by searches, so a listing does not depend on a version.
        registry_.publish("bo", "mapper", {.version = "1.2.0"});
        registry_.add({.owner = "cy", .name = "colors", .description = "Colour themes"});
        registry_.add({.owner = "cy", .name = "elsewhere", .aligned_hosts = {"other.example"}});
    }

    // The default host is the one mapper names. Passing std::nullopt gives a window that has no
    // host to search for. The home is left empty, so a test that needs local folders has to build
    // its State itself.
    State open_window(std::optional<std::string> host = "keep.example") {
        return make_state({.id = {},
                           .server_name = "ice",
                           .session = 1,
                           .home = std::nullopt,
                           .cloud = cloud_,
                           .server_host = std::move(host),
                           .advanced_scripting = false,
                           .credentials = nullptr});
    }

    // Keeps the order of the results, and ElementsAre compares in order, so the tests also pin how
    // the results are sorted on arrival.
    static std::vector<std::string> names(const State& state) {
        std::vector<std::string> listed;
        for (const auto& result : state.discover.results)
            listed.push_back(result.owner_nickname + "/" + result.name);
        return listed;
    }

    // Declared before the two services because both are built on a reference to it: members are
    // constructed in this order and destroyed in reverse, so the server outlives them.
    tarvex_testing::HttpServer server_;
    tarvex_testing::services::AccountService accounts_{server_};
    tarvex_testing::services::PackageRegistry registry_{server_};
    // Kept so that a test can build a second handle with the same credential but another address.
    std::string token_;
    // Held by the fixture as well as given to each window, so a test can log out or publish
    // another account snapshot behind the window's back.
    cloud_account::CloudAccountHandle cloud_;
};

// Needs no server or window: search_scope is checked as a plain function of the scope and the
// window's host.
TEST(DiscoverScopes, MapToTheHostAndCategoryTheSearchSends) {
    using discover::search_scope;
    using discover::SearchScope;
    const std::optional<std::string> host = "keep.example";
    struct Case {
        DiscoverScope scope;
        std::optional<std::string> host;
        SearchScope sent;
    };
    // Relevant and All both ask for Both categories, so only the host tells them apart; without a
    // host, Relevant sends exactly what All sends. UniversalOnly and All drop the host even when
    // the window has one.
    for (const Case& c : std::vector<Case>{
             {DiscoverScope::Relevant, host, {host, PackageSearchCategory::Both}},
             {DiscoverScope::Relevant, std::nullopt, {std::nullopt, PackageSearchCategory::Both}},
             {DiscoverScope::HostOnly, host, {host, PackageSearchCategory::Mud}},
             {DiscoverScope::UniversalOnly, host, {std::nullopt, PackageSearchCategory::Universal}},
             {DiscoverScope::All, host, {std::nullopt, PackageSearchCategory::Both}}}) {
        // The scope is printed as its number, which tells which row failed.
        EXPECT_EQ(search_scope(c.scope, c.host), c.sent) << static_cast<int>(c.scope);
    }
}

TEST_F(DiscoverTest, OpeningSearchesAndTheScopeAndTextNarrowTheResults) {
    State state = open_window();
    (void)drive(state, Navigate{OpenDiscover{}});
    EXPECT_TRUE(std::holds_alternative<DiscoverPage>(state.page));
    // busy has to fall once the answer is taken, or the page would look as if it were still
    // searching.
    EXPECT_FALSE(state.discover.busy);
    // elsewhere is missing because it names only another host, while colors names none and so
    // counts as relevant here.
    EXPECT_THAT(names(state), ElementsAre("bo/mapper", "cy/colors"));

    (void)drive(state, Discover{DiscoverScopeChanged{DiscoverScope::HostOnly}});
    // No RunDiscoverSearch was sent: changing the scope must search again by itself.
    EXPECT_THAT(names(state), ElementsAre("bo/mapper"));
    (void)drive(state, Discover{DiscoverScopeChanged{DiscoverScope::All}});
    (void)drive(state, Discover{DiscoverQueryChanged{"  colour  "}});
    (void)drive(state, Discover{RunDiscoverSearch{}});
    // The name "colors" does not contain "colour"; the match comes from the description "Colour
    // themes", letter case aside.
    EXPECT_THAT(names(state), ElementsAre("cy/colors"));
    // Read straight after the search, since back() is simply the last request the server saw.
    const auto requests = server_.requests();
    // The spaces typed around the text are trimmed, giving q=colour, and scope All leaves out the
    // host parameter.
    EXPECT_EQ(requests.back().target, "/packages/search?category=both&q=colour");

    // A window without a host offers no host-only scope and takes none.
    State hostless = open_window(std::nullopt);
    (void)drive(hostless, Discover{DiscoverScopeChanged{DiscoverScope::HostOnly}});
    // The message is sent although the view has no button for it, so the update has to refuse it
    // too and leave the scope at Relevant.
    EXPECT_EQ(hostless.discover.scope, DiscoverScope::Relevant);
    const auto view = discover::discover_view(hostless);
    EXPECT_FALSE(element::find_by_id(view, "automations-discover-scope-host"));
    // The same lookup succeeds in the window with a host, which shows that the id is right and
    // that its absence above means something.
    EXPECT_TRUE(
        element::find_by_id(discover::discover_view(state), "automations-discover-scope-host"));
}

// With the service gone, a new search leaves no earlier results under its query, and says so
// in a sentence of ours rather than the HTTP library's, which names the port.
TEST_F(DiscoverTest, AFailedSearchClearsTheResultsAndSaysTheServiceWasNotReached) {
    State state = open_window();
    (void)drive(state, Navigate{OpenDiscover{}});
    // There must be results to begin with, or finding none after the failed search would prove
    // nothing.
    ASSERT_THAT(names(state), ElementsAre("bo/mapper", "cy/colors"));

    // Nothing answers on a closed port, so the call fails at the connection and there is no HTTP
    // status to report.
    const std::string gone = "http://127.0.0.1:" + std::to_string(tarvex_testing::closed_port());
    // Only the window's handle is replaced. The next search takes its client from the state, so
    // the swap works in the middle of a test, and the fixture's own handle still reaches the
    // server.
    state.cloud = cloud_account::cloud_account_handle(
        gone, cloud_account::CredentialSlot(cloud_account::CloudCredential{token_}));
    (void)drive(state, Discover{DiscoverQueryChanged{"colour"}});
    (void)drive(state, Discover{RunDiscoverSearch{}});
    EXPECT_TRUE(state.discover.results.empty());
    EXPECT_EQ(state.discover.error, std::optional<std::string>(components::kServiceUnreachable));
    const auto view = discover::discover_view(state);
    EXPECT_FALSE(element::find_by_id(view, "automations-package-card-bo-mapper"));
    // The state and the view are checked separately: the error has to be stored and also reach the
    // line the user reads.
    EXPECT_EQ(element::find_by_id(view, "automations-discover-error").text(),
              components::kServiceUnreachable);
}

// A registry in trouble answers a status with no word of its own; the line says what that means.
TEST_F(DiscoverTest, AStatusWithoutAMessageReadsAsASentence) {
    State state = open_window();
    (void)drive(state, Navigate{OpenDiscover{}});
    // Set after the opening search, so that one succeeds and fills the list; from here on this
    // route answers the same path in place of the registry.
    server_.route("GET", "/packages/search", tarvex_testing::HttpReply{.status = 503});
    (void)drive(state, Discover{RunDiscoverSearch{}});
    EXPECT_TRUE(state.discover.results.empty());
    // Here the service was reached, so the text differs from the unreachable one and keeps the
    // status number.
    EXPECT_EQ(state.discover.error, "The package registry could not do this just now (HTTP 503). "
                                    "Try again in a moment.");
}

TEST_F(DiscoverTest, EachOpeningAndReloadSuggestsPackagesForTheHostWhichTheOverviewShows) {
    const testing::AutomationsHome home;
    // Built by hand because open_window leaves the home empty, while this test goes through
    // startup and a full reload.
    State state = make_state({.id = {},
                              .server_name = "ice",
                              .session = 1,
                              .home = home.home(),
                              .cloud = cloud_,
                              .server_host = "keep.example",
                              .advanced_scripting = false,
                              .credentials = nullptr});
    // Takes the state by reference and builds a new view for each name, so every call shows the
    // state as it is then. The cards come back in the order of this list, not in page order.
    // dee-lamps is asked for from the start, though it is registered only later, so its earlier
    // absence is checked as well.
    const auto overview_cards = [&] {
        std::vector<std::string> cards;
        for (const std::string name : {"bo-mapper", "cy-colors", "dee-lamps"}) {
            const auto view = overview::overview_view(state, overview::SessionLink::Disconnected);
            if (element::find_by_id(view, "automations-package-card-" + name))
                cards.push_back(name);
        }
        return cards;
    };
    // Before the startup messages have run there is nothing to suggest, so cards seen later come
    // from the search.
    EXPECT_TRUE(overview_cards().empty());

    for (Message& startup : startup_messages())
        (void)drive(state, std::move(startup));
    // The Discover page is never opened in this test: startup alone sends this search, with the
    // window's host and both categories.
    EXPECT_EQ(server_.requests().back().target, "/packages/search?category=both&host=keep.example");
    EXPECT_THAT(names(state), ElementsAre("bo/mapper", "cy/colors"));
    EXPECT_FALSE(state.discover.busy) << "suggestions are not the page's own search";
    EXPECT_THAT(overview_cards(), ElementsAre("bo-mapper", "cy-colors"));

    // Registered after the startup search, so only a new request made by ReloadAll can find it.
    registry_.add({.owner = "dee", .name = "lamps", .aligned_hosts = {"keep.example"}});
    (void)drive(state, ReloadAll{});
    EXPECT_THAT(names(state), ElementsAre("bo/mapper", "cy/colors", "dee/lamps"));
    EXPECT_THAT(overview_cards(), ElementsAre("bo-mapper", "cy-colors", "dee-lamps"));

    // A search of the page's own started since the suggestions were asked for has the last
    // word, and a failed suggestion search keeps what is shown.
    Update suggesting = automations_window_update(state, Loading{LoadSuggestions{}});
    (void)drive(state, Discover{DiscoverQueryChanged{"colour"}});
    (void)drive(state, Discover{RunDiscoverSearch{}});
    // The suggestion task was made before the "colour" search but runs only now, so its answer
    // arrives last. It would bring three packages; the list must still hold colors alone, because
    // a newer search has begun since.
    suggesting.task.run_now([&](Message next) { (void)drive(state, std::move(next)); });
    EXPECT_THAT(names(state), ElementsAre("cy/colors"));
    (void)drive(state, Discover{SuggestionsLoaded{
                           state.discover.search,
                           std::unexpected(tarvex_cloud::cloud_api::CloudError{
                               {tarvex_cloud::cloud_api::CloudError::Network{"unreachable"}}})}});
    // This answer carries the current search number, so it is not dropped as outdated; the list
    // stays because a failed suggestion clears nothing.
    EXPECT_THAT(names(state), ElementsAre("cy/colors"));
    // The user did not ask for suggestions, so their failure shows no error, unlike a failed
    // search of the page's own, which clears the list and reports why.
    EXPECT_FALSE(state.discover.error);
}

TEST_F(DiscoverTest, OnlyTheLatestSearchAndTheOpenPackagesAnswersAreTaken) {
    State state = open_window();
    (void)drive(state, Navigate{OpenDiscover{}});
    // Each answer carries the number of the search it belongs to, and only the latest number is
    // accepted. current - 1 therefore stands for a search that has been overtaken.
    const std::uint64_t current = state.discover.search;
    (void)drive(state, Discover{SearchResultsLoaded{current - 1, {}}});
    // The outdated answer was an empty list, so taking it would have brought the count from two to
    // zero.
    EXPECT_EQ(state.discover.results.size(), 2U);

    const std::string mapper = registry_.id_of("bo", "mapper");
    (void)drive(state, Discover{ViewCloudPackage{"bo", mapper}});
    // Checked with ASSERT because the lines below reach into opened, which is empty while no
    // package is open.
    ASSERT_TRUE(state.discover.opened && state.discover.opened->detail);
    // Comments are matched by package id. mapper is open, so an answer for colors is one that
    // arrives late for a package left behind.
    const std::string colors = registry_.id_of("cy", "colors");
    (void)drive(state, Discover{CommentsLoaded{colors, std::vector<package_records::CommentView>{
                                                           {.id = {},
                                                            .user_id = {},
                                                            .user_nickname = "eve",
                                                            .body = "stale",
                                                            .created_at = {}}}}});
    EXPECT_TRUE(state.discover.opened->comments.empty());
    (void)drive(state, Discover{CloseDiscoverDetail{}});
    (void)drive(state, Discover{CommentsLoaded{mapper, {}}});
    // This answer has the right id but comes after the page was closed; it must not open the
    // package again.
    EXPECT_FALSE(state.discover.opened);
}

// The search row stays above an open package: what it finds must show, not wait behind Back.
TEST_F(DiscoverTest, ASearchFromAnOpenPackageShowsItsResults) {
    State state = open_window();
    (void)drive(state, Navigate{OpenDiscover{}});
    (void)drive(state, Discover{ViewCloudPackage{"bo", registry_.id_of("bo", "mapper")}});
    ASSERT_TRUE(state.discover.opened);
    (void)drive(state, Discover{DiscoverQueryChanged{"colour"}});
    (void)drive(state, Discover{RunDiscoverSearch{}});
    // No CloseDiscoverDetail was sent: running the search closes the package by itself.
    EXPECT_FALSE(state.discover.opened);
    const auto view = discover::discover_view(state);
    EXPECT_TRUE(element::find_by_id(view, "automations-package-card-cy-colors-view"));
    EXPECT_FALSE(element::find_by_id(view, "automations-discover-back"));
}

TEST_F(DiscoverTest, APackageOpensWithItsReadmeAndIsRatedAndCommentedOn) {
    State state = open_window();
    (void)drive(state, Navigate{GoHome{}});
    // Asked from the registry because the id is what ViewCloudPackage needs to fetch the package;
    // a name alone will not do.
    const std::string mapper = registry_.id_of("bo", "mapper");
    // A card's View opens the Discover page from anywhere.
    (void)drive(state, Discover{ViewCloudPackage{"bo", mapper}});
    // The window was sent home first, so only the View message can have brought it to this page.
    EXPECT_TRUE(std::holds_alternative<DiscoverPage>(state.page));
    ASSERT_TRUE(state.discover.opened && state.discover.opened->detail);
    EXPECT_EQ(state.discover.opened->detail->latest_version, "1.2.0");
    ASSERT_TRUE(state.discover.opened->readme);

    auto view = discover::discover_view(state);
    const auto texts = element::texts(view);
    EXPECT_THAT(texts, ::testing::Contains("mapper"));
    EXPECT_THAT(texts, ::testing::Contains("No comments yet."));
    // Finds the first rich text that reacts to links, which is the readme. get_if gives null for
    // nodes of other kinds, and rich text without on_link is passed over.
    const auto readme_link = element::find_first(view, [](const element::Node& node) {
        const auto* rich = std::get_if<element::RichTextProps>(&node.props);
        return rich && rich->on_link;
    });
    const auto followed = readme_link.follow("https://wiki.example/mapper");
    ASSERT_TRUE(followed);
    // drive returns the requests the window makes of its surroundings. Following a link must end
    // as exactly one of these, with the address unchanged, rather than the page acting on it.
    const auto opened = drive(state, *followed);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(std::get<request::OpenWebLink>(opened[0]).url, "https://wiki.example/mapper");

    // The message is taken from the button in the view, so this also checks that the fourth star
    // is wired to a rating of 4.
    const auto star = element::find_by_id(view, "automations-discover-star-4").message();
    ASSERT_TRUE(star);
    (void)drive(state, *star);
    // ann's is the only rating, so the average is exactly 4.0 and can be compared without a
    // tolerance.
    EXPECT_EQ(state.discover.opened->detail->avg_rating, 4.0);
    EXPECT_EQ(registry_.ratings("bo", "mapper").at("ann"), 4);

    // Blank text posts nothing; a comment appears under its author and clears the field.
    (void)drive(state, Discover{CommentInputChanged{"   "}});
    (void)drive(state, Discover{PostComment{}});
    // The registry is asked rather than the page, so a blank post that went out would be noticed
    // even if the page hid it.
    EXPECT_TRUE(registry_.comments("bo", "mapper").empty());
    (void)drive(state, Discover{CommentInputChanged{"Works well"}});
    (void)drive(state, Discover{PostComment{}});
    ASSERT_EQ(state.discover.opened->comments.size(), 1U);
    EXPECT_EQ(state.discover.opened->comments[0].user_nickname, "ann");
    // Cleared only because the post succeeded; a failed one keeps its text.
    EXPECT_EQ(state.discover.comment_input, "");
    EXPECT_EQ(registry_.comments("bo", "mapper").size(), 1U);
    // The earlier view still holds "No comments yet.", so it has to be built again.
    view = discover::discover_view(state);
    EXPECT_THAT(element::texts(view), ::testing::Contains("Works well"));
    // A second comment posted goes first.
    (void)drive(state, Discover{CommentInputChanged{"Still good"}});
    (void)drive(state, Discover{PostComment{}});
    ASSERT_EQ(state.discover.opened->comments.size(), 2U);
    EXPECT_EQ(state.discover.opened->comments[0].body, "Still good");
}

TEST_F(DiscoverTest, ADetailThatFailsToLoadShowsItsErrorWhereTheDetailWouldBe) {
    State state = open_window();
    // An id the registry does not know: the detail and the comments both fail.
    (void)drive(state, Discover{ViewCloudPackage{"bo", "00000000-0000-4000-8000-000000000099"}});
    // The package counts as open even though its detail failed, which gives the error a place to
    // stand.
    ASSERT_TRUE(state.discover.opened);
    EXPECT_FALSE(state.discover.opened->detail);

    const auto texts = element::texts(discover::discover_view(state));
    // An empty detail also means "not yet loaded", so the view has to tell the two apart and stop
    // saying that it is loading.
    EXPECT_THAT(texts, ::testing::Not(::testing::Contains("Loading\u2026")));
    // Two calls fail, one for the detail and one for the comments, but the reader must see the
    // sentence once, not twice.
    EXPECT_EQ(std::ranges::count(texts, "Not found or no access"), 1)
        << "the error once, in the detail's place";
    EXPECT_EQ(
        element::find_by_id(discover::discover_view(state), "automations-discover-detail-error")
            .text(),
        "Not found or no access");

    // Back, then a package that loads: no error is left over.
    (void)drive(state, Discover{CloseDiscoverDetail{}});
    (void)drive(state, Discover{ViewCloudPackage{"bo", registry_.id_of("bo", "mapper")}});
    ASSERT_TRUE(state.discover.opened && state.discover.opened->detail);
    EXPECT_FALSE(
        element::find_by_id(discover::discover_view(state), "automations-discover-detail-error"));
}

// The ids of `view`'s elements in tree order.
std::vector<std::string> ids_in_order(const Element& view) {
    std::vector<std::string> ids;
    // The visitor returns false each time so that the walk goes on through the whole tree. Nodes
    // without an id are left out, which does not change the order of the others.
    element::detail::walk(*view.shared_node(),
                          [&](const element::Node& node, const element::detail::MapChain&) {
                              if (!node.id.empty()) ids.push_back(node.id);
                              return false;
                          });
    return ids;
}

// The settings an install still asks for stand in the page, under the search and its errors
// and over the results, which stay; a comment's author is in the light accent.
TEST_F(DiscoverTest, RequiredSettingsStandOverTheResultsAndAuthorsAreInTheLightAccent) {
    State state = open_window();
    (void)drive(state, Navigate{OpenDiscover{}});
    // Set directly, with no install run. The text belongs to the install, not to the search, yet
    // it appears in the same error line.
    state.install.error = "Failed to install: the disk is full";
    state.package_settings.shown_required = RequiredSettingsEntry{.specifier = "tarvex://bo/mapper",
                                                                  .name = "mapper",
                                                                  .version = "1.2.0",
                                                                  .missing = {},
                                                                  .error = std::nullopt,
                                                                  .values = {}};
    const auto ids = ids_in_order(discover::discover_view(state));
    // An id that is not found gives ids.size(), one past the last position.
    const auto at = [&](std::string_view id) { return std::ranges::find(ids, id) - ids.begin(); };
    ASSERT_LT(at("automations-settings-title"), static_cast<std::ptrdiff_t>(ids.size()));
    EXPECT_LT(at("automations-discover-search"), at("automations-discover-error"));
    EXPECT_LT(at("automations-discover-error"), at("automations-settings-title"));
    EXPECT_LT(at("automations-settings-title"), at("automations-package-card-bo-mapper"));
    // The positions have to rise strictly from the search to the card and stay below ids.size(),
    // so this last comparison also proves that none of the ids was missing.
    EXPECT_LT(at("automations-package-card-bo-mapper"), static_cast<std::ptrdiff_t>(ids.size()));

    state.package_settings.shown_required.reset();
    (void)drive(state, Discover{ViewCloudPackage{"bo", registry_.id_of("bo", "mapper")}});
    (void)drive(state, Discover{CommentInputChanged{"Works well"}});
    (void)drive(state, Discover{PostComment{}});
    const auto view = discover::discover_view(state);
    // Matches a text that is exactly "ann", so a longer text that merely contains the name is
    // passed over.
    const auto author = element::find_first(view, [](const element::Node& node) {
        const auto* text = std::get_if<element::TextProps>(&node.props);
        return text && text->content == "ann";
    });
    ASSERT_TRUE(author.props<element::TextProps>());
    // Worked out from the window's own theme, so the check holds when the accent colour changes.
    EXPECT_EQ(author.props<element::TextProps>()->color,
              state.look->blocks.theme.accent.lighten(0.45));
}

TEST_F(DiscoverTest, WhilePostingThereIsNoSecondPostAndAFailureKeepsTheText) {
    State state = open_window();
    const std::string mapper = registry_.id_of("bo", "mapper");
    (void)drive(state, Discover{ViewCloudPackage{"bo", mapper}});
    (void)drive(state, Discover{CommentInputChanged{"first"}});
    // Called directly so that the state is already posting while the request has not been sent;
    // drive would have run both at once.
    Update posting = automations_window_update(state, Discover{PostComment{}});
    ASSERT_TRUE(state.discover.opened->posting);
    const auto view = discover::discover_view(state);
    // Both ways to post are off: pressing the button and submitting the field yield no message.
    EXPECT_FALSE(element::find_by_id(view, "automations-discover-post").message());
    EXPECT_FALSE(element::find_by_id(view, "automations-discover-comment").submit());
    // The same message sent regardless must start nothing, so the guard is in the update and not
    // only in the view.
    Update again = automations_window_update(state, Discover{PostComment{}});
    EXPECT_TRUE(again.task.actions().empty());

    // The session ends elsewhere: the post fails, its text stays for another try.
    (void)cloud_account::run_cloud_call(tarvex_cloud::cloud_api::auth_logout(*cloud_.client));
    // Collected instead of driven at once, so that the single answer can be counted before the
    // state sees it.
    std::vector<Message> results;
    posting.task.run_now([&](Message next) { results.push_back(std::move(next)); });
    ASSERT_EQ(results.size(), 1U);
    (void)drive(state, std::move(results[0]));
    // posting has to fall on failure too, or the page would refuse every further try.
    EXPECT_FALSE(state.discover.opened->posting);
    EXPECT_EQ(state.discover.comment_input, "first");
    EXPECT_THAT(state.discover.error.value_or(""), HasSubstr("Not signed in"));
    EXPECT_TRUE(registry_.comments("bo", "mapper").empty());
}

TEST_F(DiscoverTest, CardsTellInstalledPackagesAndSignedOutPagesOfferNoRatingOrComment) {
    State state = open_window();
    (void)drive(state, Navigate{OpenDiscover{}});
    // The card finds its installed package by this specifier, made of the owner and the name, so
    // both have to match the registry's entry.
    state.packages.index.put_installed({.specifier = "tarvex://bo/mapper"});
    const auto view = discover::discover_view(state);
    EXPECT_TRUE(element::find_by_id(view, "automations-package-card-bo-mapper-manage").message());
    // Manage takes the place of View on an installed package; a card does not offer both.
    EXPECT_FALSE(element::find_by_id(view, "automations-package-card-bo-mapper-view"));
    EXPECT_TRUE(element::find_by_id(view, "automations-package-card-cy-colors-view").message());
    const auto texts = element::texts(view);
    EXPECT_THAT(texts, ::testing::Contains("Installed"));

    const std::string colors = registry_.id_of("cy", "colors");
    (void)drive(state, Discover{ViewCloudPackage{"cy", colors}});
    cloud_.account.publish({.signed_in = false});
    // The window keeps its own copy of the account, so publishing the snapshot is not enough here
    // and the copy is refreshed by hand.
    state.account = cloud_.account.load();
    const auto signed_out = discover::discover_view(state);
    EXPECT_FALSE(element::find_by_id(signed_out, "automations-discover-star-1"));
    EXPECT_FALSE(element::find_by_id(signed_out, "automations-discover-comment"));
    // Signing out takes away rating and writing, but comments can still be read.
    EXPECT_THAT(element::texts(signed_out), ::testing::Contains("No comments yet."));
    (void)drive(state, Discover{RateDiscoverPackage{3}});
    // A rating sent without its button must not reach the registry either.
    EXPECT_TRUE(registry_.ratings("cy", "colors").empty());
}

} // namespace
} // namespace tarvex_ui::windows::automations
