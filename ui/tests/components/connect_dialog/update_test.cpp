/*
 * Follows the dialog from opening through choosing, adding, editing and deleting servers to the
 * requests it hands to its owner. connect_dialog_update changes the state in place and returns a
 * task, a request or neither. Tests that need the whole round trip use settle or feed the task's
 * message back by hand; others only check which task would start. States come either from open(),
 * which loads what is on disk, or are built field by field to reach one particular situation.
 */
#include "components/connect_dialog/update.hpp"

#include "compiler/warnings.hpp"
#include "components/connect_dialog/connect_fixture.hpp"
#include "components/connect_dialog/view.hpp"
#include "element/inspect.hpp"
#include "support/log_lines.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::components::connect_dialog {
namespace {

using tarvex_platform::Error;

using ConnectUpdateTest = ConnectFixture;

// Keeps the list's order, so comparing the result checks the sorting as well as the content.
std::vector<std::string> names(const std::vector<ServerEntry>& servers) {
    std::vector<std::string> out;
    for (const ServerEntry& server : servers)
        out.push_back(server.name);
    return out;
}

TEST_F(ConnectUpdateTest, OpeningWithoutServersSelectsNothing) {
    const State modal = open();
    EXPECT_TRUE(modal.servers.empty());
    EXPECT_FALSE(modal.selected_server);
    EXPECT_TRUE(modal.profiles.empty());
}

TEST_F(ConnectUpdateTest, OpeningSelectsTheFirstServerWithItsSortedProfiles) {
    add_server("solo");
    add_profile("solo", "zed");
    add_profile("solo", "Bob");
    add_profile("solo", "al");
    const State modal = open();
    ASSERT_EQ(modal.selected_server, "solo");
    // The first server's profiles arrive together with the server list, so no second load is
    // pending.
    EXPECT_FALSE(modal.loading_profiles_for);
    std::vector<std::string> profiles;
    for (const ProfileEntry& entry : modal.profiles.at("solo"))
        profiles.push_back(entry.name);
    // Capitals sort before small letters, so "Bob" comes ahead of "al".
    EXPECT_EQ(profiles, (std::vector<std::string>{"Bob", "al", "zed"}));
}

TEST_F(ConnectUpdateTest, OpeningReadsNoFileAndShowsTheListsWhenTheyArrive) {
    using tarvex_toolkit::element::find_by_text;
    add_server("solo");
    add_profile("solo", "hero");
    // Calls connect_dialog_open directly, where the other tests use open(), to see the state
    // before any task has run.
    Opening opening = connect_dialog_open(services);
    State& modal = opening.state;
    EXPECT_TRUE(modal.loading_servers);
    EXPECT_TRUE(modal.servers.empty());
    EXPECT_FALSE(modal.selected_server);
    // The order counts: run_work takes an index, and 0 below picks the server listing.
    ASSERT_EQ(opening.task.names(),
              (std::vector<std::string>{"task_load_servers", "probe_credential_store"}));
    // Neither the empty list's note nor the invitation to add a first server while it loads.
    const ConnectElement loading = connect_dialog_view(modal, default_styles());
    EXPECT_FALSE(find_by_text(loading, "No servers yet."));
    EXPECT_FALSE(find_by_text(loading, "Add your first server"));

    auto loaded = opening.task.run_work(0);
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(std::holds_alternative<ServersLoaded>(*loaded));
    // Nothing more has to be loaded, since the message brought the profiles of the first server
    // along.
    EXPECT_TRUE(connect_dialog_update(modal, std::move(*loaded)).task.is_none());
    EXPECT_FALSE(modal.loading_servers);
    EXPECT_EQ(modal.selected_server, "solo");
    // The view is built anew from the changed state; the earlier one does not follow it.
    EXPECT_TRUE(find_by_text(connect_dialog_view(modal, default_styles()), "hero"));
}

TARVEX_BOGUS_UNINITIALIZED_BEGIN
TEST_F(ConnectUpdateTest, FailedListingsAreLoggedAndShowAsEmptyLists) {
    using ::testing::ElementsAre;
    (void)testing::take_log_lines();
    State modal;
    // Set by hand because this state was never opened; the failed listing has to clear it, or the
    // dialog would go on showing that it is loading.
    modal.loading_servers = true;
    (void)connect_dialog_update(modal, ServersLoaded{std::unexpected(Error("no home folder")), {}});
    EXPECT_FALSE(modal.loading_servers);
    EXPECT_TRUE(modal.servers.empty());
    EXPECT_FALSE(modal.selected_server);

    const ServerEntry solo{.name = "solo", .dir = {}, .config = {}};
    (void)connect_dialog_update(
        modal, ServersLoaded{std::vector<ServerEntry>{solo},
                             Result<std::vector<ProfileEntry>>(std::unexpected(Error("denied")))});
    // The server list itself arrived, so its first server is selected although its profiles could
    // not be read.
    EXPECT_EQ(modal.selected_server, "solo");
    // The failure leaves an empty list under "solo"; at() would throw if there were no entry.
    EXPECT_TRUE(modal.profiles.at("solo").empty());
    // ElementsAre demands exactly these lines in this order, which is why the log is emptied at
    // the start of the test.
    EXPECT_THAT(testing::take_log_lines(),
                ElementsAre("WARN tarvex_ui::components::connect_dialog: Failed to load servers "
                            "for the connect modal: no home folder",
                            "WARN tarvex_ui::components::connect_dialog: Failed to load profiles "
                            "for 'solo': denied"));

    // A form the user opened while the list was on its way keeps the selection empty.
    State adding;
    adding.server.action = CrudCreate{};
    (void)connect_dialog_update(adding, ServersLoaded{std::vector<ServerEntry>{solo}, {}});
    EXPECT_FALSE(adding.selected_server);
    // The list itself is still taken over; only the selection is held back.
    EXPECT_EQ(adding.servers.size(), 1U);
}
TARVEX_BOGUS_UNINITIALIZED_END

TEST_F(ConnectUpdateTest, SelectingLoadsOnlyServersNotCachedYet) {
    State modal;
    modal.services = services;
    modal.selected_server = "a";
    // An empty list still counts as cached: it is the entry that matters, not its length.
    modal.profiles["b"] = {};
    // Already selected, so nothing is loaded even though "a" has no cached list.
    EXPECT_TRUE(connect_dialog_update(modal, SelectServer{"a"}).task.is_none());
    EXPECT_TRUE(connect_dialog_update(modal, SelectServer{"b"}).task.is_none());
    EXPECT_EQ(modal.selected_server, "b");
    EXPECT_FALSE(modal.loading_profiles_for);
    const Update update = connect_dialog_update(modal, SelectServer{"c"});
    EXPECT_EQ(update.task.names(), std::vector<std::string>{"task_load_server_profiles"});
    // Remembers which server the pending load is for.
    EXPECT_EQ(modal.loading_profiles_for, "c");
}

TEST_F(ConnectUpdateTest, AFailedProfileLoadShowsItsErrorAndCachesNothing) {
    State modal;
    modal.loading_profiles_for = "x";
    (void)connect_dialog_update(modal, ProfilesLoaded{"x", std::unexpected(Error("denied"))});
    EXPECT_EQ(modal.profile.error, "Error loading profiles for 'x': denied");
    EXPECT_FALSE(modal.loading_profiles_for);
    // Without an entry "x" still counts as not cached, whereas an empty list would pass for a
    // server without profiles.
    EXPECT_FALSE(modal.profiles.contains("x"));
}

TEST_F(ConnectUpdateTest, CreateSubmitChecksPortThenConfigurationThenName) {
    struct Case {
        const char* name;
        const char* host;
        const char* port;
        std::optional<std::string> error; // none: the save task starts
    };
    const std::string invalid_port = "Invalid port number. Must be between 1 and 65535.";
    // The port is read first: " 23 " and "+23" both pass as 23, while 65536, -1 and "23a" get the
    // port message. "0" is a readable number and fails only in the configuration check, hence its
    // different text. The row with neither name nor host reports the host, which shows that the
    // name comes last.
    const Case cases[] = {
        {"mud", "h", " 23 ", std::nullopt},
        {"mud", "h", "+23", std::nullopt},
        {"mud", "h", "0", "Configuration error: port: Port must be between 1 and 65535"},
        {"mud", "h", "65536", invalid_port},
        {"mud", "h", "-1", invalid_port},
        {"mud", "h", "", invalid_port},
        {"mud", "h", "+", invalid_port},
        {"mud", "h", "23a", invalid_port},
        {"", "", "23", "Configuration error: host: Host cannot be empty"},
        {"  ", "h", "23", "Server name cannot be empty."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "|" + c.host + "|" + c.port);
        State modal;
        modal.services = services;
        modal.server.action = CrudCreate{};
        modal.server.form = {.name = c.name, .host = c.host, .port = c.port};
        const Update update = connect_dialog_update(modal, server::SubmitServerForm{});
        EXPECT_EQ(modal.server.error, c.error);
        // The save task is recognised by name and never run, so the accepted cases leave no folder
        // behind.
        EXPECT_EQ(update.task.name(), c.error ? "none" : "task_save_server");
    }
}

TEST_F(ConnectUpdateTest, SubmitWithoutAFormOrWhileConfirmingIsRefused) {
    State modal;
    (void)connect_dialog_update(modal, server::SubmitServerForm{});
    // No form is open, so there is nothing to submit; this is reported and not silently ignored.
    EXPECT_EQ(modal.server.error, "Unexpected error: No action in progress.");
    // A pending deletion is an action too, but one without fields to save.
    modal.server.action = CrudConfirmDelete{"x"};
    (void)connect_dialog_update(modal, server::SubmitServerForm{});
    EXPECT_EQ(modal.server.error, "Unexpected error: Cannot submit while confirming delete.");
}

TEST_F(ConnectUpdateTest, EditKeepsTheNameAndTheLinkTrust) {
    add_server("ice");
    // Written straight to disk, because the form has fields only for name, host and port and could
    // not set the link trust.
    ASSERT_TRUE(
        tarvex_records::server_config::update_server_config(home.path(), "ice",
                                                            {.host = "ice.example",
                                                             .port = 23,
                                                             .trusted_link_hosts = {"wiki.example"},
                                                             .trust_all_links = true}));
    // Opened only after the file was changed, so the loaded configuration includes the trust
    // settings.
    State modal = open();
    const Update edit = connect_dialog_update(modal, server::EditServer{"ice"});
    EXPECT_EQ(edit.task.name(), "focus");
    EXPECT_EQ(modal.server.form.port, "23");
    (void)connect_dialog_update(modal,
                                server::ServerFieldChanged{server::ServerField::Name, "renamed"});
    (void)connect_dialog_update(modal,
                                server::ServerFieldChanged{server::ServerField::Port, "4000"});
    // Submits with a changed name and port. Only the port may take effect: the name of an existing
    // server is fixed, so the list below still says "ice".
    settle(modal, connect_dialog_update(modal, server::SubmitServerForm{}));
    EXPECT_FALSE(modal.server.action);
    ASSERT_EQ(names(modal.servers), std::vector<std::string>{"ice"});
    const auto& saved = modal.servers.front().config;
    EXPECT_EQ(saved.port, 4000);
    // The form knows nothing of the trust settings, so saving has to carry them over from the
    // existing configuration. Building a fresh one from the form would reset them.
    EXPECT_TRUE(saved.trust_all_links);
    EXPECT_EQ(saved.trusted_link_hosts, std::vector<std::string>{"wiki.example"});
}

TEST_F(ConnectUpdateTest, ANewServerIsListedInOrderAndItsProfileFormOpens) {
    add_server("b");
    add_server("d");
    State modal = open();
    (void)connect_dialog_update(modal, server::AddServer{});
    // Opening the form for a new server drops the selection.
    EXPECT_FALSE(modal.selected_server);
    modal.server.form = {.name = "c", .host = "c.example", .port = "23"};
    const Update submit = connect_dialog_update(modal, server::SubmitServerForm{});
    // Run by hand and not through settle, so the tasks that follow the creation can be examined.
    auto created = submit.task.run_work(0);
    ASSERT_TRUE(created);
    const Update result = connect_dialog_update(modal, std::move(*created));
    // Two things follow at once: the new server's profiles are loaded, and the focus moves for the
    // profile form that has just opened.
    EXPECT_EQ(result.task.names(),
              (std::vector<std::string>{"task_load_server_profiles", "focus"}));
    std::vector<std::string> sorted = names(modal.servers);
    // The list is compared as it stands in the state, so "c" must have been put between "b" and
    // "d" by the update.
    EXPECT_EQ(sorted, (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(modal.selected_server, "c");
    EXPECT_EQ(modal.loading_profiles_for, "c");
    EXPECT_EQ(modal.profile.action, ProfileCrudAction{CrudCreate{}});
    // A new profile has no saved password, so the input is open from the start.
    EXPECT_TRUE(modal.profile.editing_password);
    EXPECT_FALSE(modal.server.action);
}

TEST_F(ConnectUpdateTest, WithoutAHomeFolderNothingIsListedAndSavingFailsSayingSo) {
    // The program found no home folder: the dialog must not look one up behind its back.
    add_server("elsewhere");
    // The server just added is still on disk in the fixture's folder, but the services no longer
    // say where that is.
    services.home.reset();
    State modal = open();
    EXPECT_TRUE(modal.servers.empty());
    (void)connect_dialog_update(modal, server::AddServer{});
    modal.server.form = {.name = "c", .host = "c.example", .port = "23"};
    // The form itself is valid, so the save task does start, and the failure comes back as its
    // answer.
    settle(modal, connect_dialog_update(modal, server::SubmitServerForm{}));
    EXPECT_EQ(modal.server.error, "Failed to create server: no home folder");
    EXPECT_TRUE(modal.servers.empty());
}

TEST_F(ConnectUpdateTest, DeletingTheSelectedServerSelectsTheFirstLeft) {
    add_server("a");
    add_server("b");
    State modal = open();
    // Puts "a" first whatever order the list had, because the test expects the first remaining
    // server to be selected.
    sort_by_name(modal.servers);
    modal.selected_server = "b";
    (void)connect_dialog_update(modal, server::DeleteServer{"b"});
    // Settles the deletion and what follows from it: "a" is selected next and its profiles end up
    // in the cache.
    settle(modal, connect_dialog_update(modal, server::ConfirmDeleteServer{"b"}));
    EXPECT_EQ(names(modal.servers), std::vector<std::string>{"a"});
    EXPECT_EQ(modal.selected_server, "a");
    EXPECT_TRUE(modal.profiles.contains("a"));
    EXPECT_FALSE(modal.server.action);

    // Removes the last server. Nothing is left to select, so no profile load may remain pending
    // either.
    settle(modal, connect_dialog_update(modal, server::ConfirmDeleteServer{"a"}));
    EXPECT_TRUE(modal.servers.empty());
    EXPECT_FALSE(modal.selected_server);
    EXPECT_FALSE(modal.loading_profiles_for);
}

TEST_F(ConnectUpdateTest, TypingOnlyReachesAnOpenForm) {
    State modal;
    (void)connect_dialog_update(modal, server::ServerFieldChanged{server::ServerField::Host, "x"});
    modal.server.action = CrudConfirmDelete{"a"};
    (void)connect_dialog_update(modal, server::ServerFieldChanged{server::ServerField::Host, "x"});
    // Covers both messages above: typing is dropped without a form and also while a deletion is
    // being confirmed.
    EXPECT_EQ(modal.server.form.host, "");
    modal.server.action = CrudCreate{};
    (void)connect_dialog_update(modal, server::ServerFieldChanged{server::ServerField::Host, "x"});
    EXPECT_EQ(modal.server.form.host, "x");
}

TEST_F(ConnectUpdateTest, OnlyServerResultsKeepTheServerError) {
    State modal;
    modal.server.action = CrudCreate{};
    (void)connect_dialog_update(modal, server::ServerCreated{std::unexpected("disk full")});
    // The reason is put behind a prefix that names the step, so a failed create and a failed
    // update can be told apart.
    EXPECT_EQ(modal.server.error, "Failed to create server: disk full");
    (void)connect_dialog_update(modal, server::ServerUpdated{std::unexpected("gone")});
    EXPECT_EQ(modal.server.error, "Failed to update server: gone");
    (void)connect_dialog_update(modal, server::ServerFieldChanged{server::ServerField::Name, "n"});
    // Typing clears the error that the last failed result left.
    EXPECT_FALSE(modal.server.error);

    modal.server.action = CrudConfirmDelete{"a"};
    (void)connect_dialog_update(modal, server::ServerDeleted{std::unexpected("busy")});
    EXPECT_EQ(modal.server.error, "Failed to delete server: busy");
    // A failed server deletion closes the confirmation but keeps the error. A failed profile
    // deletion, by contrast, goes back to editing that profile.
    EXPECT_FALSE(modal.server.action);
}

TEST_F(ConnectUpdateTest, ConnectAndOfflineCloseTheServerFormAndTellTheOwner) {
    State modal;
    modal.server.action = CrudCreate{};
    modal.server.form.host = "typed";
    // The dialog does not connect by itself: it hands the message on as a request and leaves the
    // rest to its owner.
    const Update connect = connect_dialog_update(modal, Connect{"mud", "hero"});
    EXPECT_EQ(connect.request, Request(Connect{"mud", "hero"}));
    EXPECT_FALSE(modal.server.action);
    // The typed fields are wiped along with the action, so they do not turn up again in the next
    // form.
    EXPECT_EQ(modal.server.form.host, "");
    EXPECT_EQ(connect_dialog_update(modal, OpenOffline{"mud", "hero"}).request,
              Request(OpenOffline{"mud", "hero"}));
    // Close is passed to the owner in the same way as the two requests before it.
    EXPECT_EQ(connect_dialog_update(modal, Close{}).request, Request(Close{}));
}

} // namespace
} // namespace tarvex_ui::components::connect_dialog
