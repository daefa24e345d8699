/*
 * Renders the connect dialog from hand-made states and checks which texts, buttons and messages
 * the resulting element tree holds. The tests start from an empty State or from browsing(), change
 * the fields they are about, call connect_dialog_view and search the tree by text, id or
 * predicate. A found node hands out the message it would emit, but no message is fed back into an
 * update, so only the step from state to view is covered here.
 */
#include "components/connect_dialog/view.hpp"

#include "components/connect_dialog/connect_fixture.hpp"
#include "element/inspect.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::components::connect_dialog {
namespace {

namespace element = tarvex_toolkit::element;

ServerEntry server(std::string name, std::uint16_t port) {
    return {.name = std::move(name), .dir = {}, .config = {.host = "mud.example", .port = port}};
}

ProfileEntry profile(std::string name, std::string caption = "") {
    return {.name = std::move(name),
            .path = {},
            .config = {.caption = std::move(caption), .send_on_connect = ""}};
}

// "ice" is selected and has two loaded profiles, while "fire" has no entry in the profiles map.
// Their order matters: tests refer to the first row as "hero" and the second as "solo".
State browsing() {
    State modal;
    modal.servers = {server("ice", 4000), server("fire", 23)};
    modal.selected_server = "ice";
    modal.profiles["ice"] = {profile("hero", "Mage"), profile("solo")};
    return modal;
}

TEST(ConnectView, WithoutServersBothAddButtonsAddAServer) {
    const ConnectElement view = connect_dialog_view(State{}, default_styles());
    EXPECT_TRUE(element::find_by_text(view, "No servers yet."));
    for (const char* label : {"Add your first server", "+ New Server"}) {
        SCOPED_TRACE(label);
        auto button = element::find_by_text(view, label);
        // An assert, since the next line dereferences the message.
        ASSERT_TRUE(button.message());
        EXPECT_TRUE(holds<server::AddServer>(*button.message()));
    }
}

TEST(ConnectView, ServersWithoutASelectionAskForOne) {
    State modal = browsing();
    modal.selected_server.reset();
    EXPECT_TRUE(element::find_by_text(connect_dialog_view(modal, default_styles()),
                                      "Select a server from the list."));
}

TEST(ConnectView, TheSelectedServerShowsItsAddressAndProfileRows) {
    const State modal = browsing();
    const ConnectElement view = connect_dialog_view(modal, default_styles());
    EXPECT_TRUE(element::find_by_text(view, "mud.example : 4000"));
    EXPECT_TRUE(element::find_by_text(view, "Mage"));
    // The predicate asks for the text and for ButtonProps, so a plain label reading "Connect"
    // would not be counted.
    auto connect = element::find_all(view, [](const element::Node& node) {
        return element::detail::text_of(node) == "Connect" &&
               std::holds_alternative<element::ButtonProps>(node.props);
    });
    // One button per profile in browsing(). It has to be an assert because index 1, the row of
    // "solo", is read next.
    ASSERT_EQ(connect.size(), 2U);
    EXPECT_EQ(std::get<Connect>(*connect[1].message()), (Connect{"ice", "solo"}));
    auto offline = element::find_by_text(view, "Offline").message();
    EXPECT_EQ(std::get<OpenOffline>(*offline), (OpenOffline{"ice", "hero"}));
    auto select = element::find_by_text(view, "fire").message();
    EXPECT_EQ(std::get<SelectServer>(*select).server, "fire");
    EXPECT_TRUE(element::find_by_text(view, "+ New Profile"));
}

TEST(ConnectView, ProfileAreaFollowsTheLoadState) {
    struct Case {
        const char* name;
        // A plain function pointer is enough as the lambdas capture nothing; a case can only act
        // on the State it is given.
        void (*prepare)(State&);
        const char* shown; // text that must be there, or empty
        bool bottom_new_profile;
    };
    // The first case leaves the cached profiles in place while a load for the same server runs.
    // The next two differ in the map only: no entry for the selected server and no load running
    // means the load failed, whereas an entry with an empty list means a server without profiles.
    const Case cases[] = {
        {"loading with a cached list", [](State& m) { m.loading_profiles_for = "ice"; }, "", true},
        {"failed load", [](State& m) { m.profiles.erase("ice"); },
         "Couldn't load profiles for this server.", false},
        {"empty list", [](State& m) { m.profiles["ice"].clear(); }, "Add a profile to connect",
         false},
        {"unknown server", [](State& m) { m.selected_server = "gone"; },
         "Server details not found?", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State modal = browsing();
        c.prepare(modal);
        const ConnectElement view = connect_dialog_view(modal, default_styles());
        if (*c.shown) {
            EXPECT_TRUE(element::find_by_text(view, c.shown));
        }
        // While a load runs, the cached "hero" must stay hidden. In the other cases
        // loading_profiles_for is unset, so this check passes whatever the view shows.
        EXPECT_FALSE(element::find_by_text(view, "hero") && modal.loading_profiles_for);
        const auto buttons = element::find_all(view, [](const element::Node& node) {
            return element::detail::text_of(node) == "+ New Profile" &&
                   std::holds_alternative<element::ButtonProps>(node.props);
        });
        // Going through string_view compares the characters; comparing the two char pointers
        // directly would compare addresses.
        const bool empty_list = std::string_view(c.name) == "empty list";
        // The empty list has a button of its own in place of the bottom one, so it expects 0 + 1.
        // The loading case expects 1 + 0, and the failed load and the unknown server expect none.
        EXPECT_EQ(buttons.size(), (c.bottom_new_profile ? 1U : 0U) + (empty_list ? 1U : 0U));
    }
}

TEST(ConnectView, OpenProfileFormsFreezeTheServerRows) {
    State modal = browsing();
    // A pending profile action is enough to take the message off the server rows, so a click on
    // "fire" cannot change the selection under an open form.
    modal.profile.action = CrudConfirmDelete{"hero"};
    const ConnectElement view = connect_dialog_view(modal, default_styles());
    EXPECT_FALSE(element::find_by_text(view, "fire").message());
    EXPECT_TRUE(element::find_by_text(view, "Are you sure you want to delete profile 'hero'?"));
    EXPECT_EQ(message_as<profile::ConfirmDeleteProfile>(
                  *element::find_by_text(view, "Yes, delete this profile").message())
                  .profile,
              "hero");

    // The server form wins over a profile form that is also set.
    modal.server.action = CrudCreate{};
    EXPECT_TRUE(
        element::find_by_id(connect_dialog_view(modal, default_styles()), "connect-server-name"));
}

TEST(ConnectView, ProfileFormsNameTheProfileByAction) {
    State modal = browsing();
    modal.profile.action = CrudCreate{};
    ConnectElement view = connect_dialog_view(modal, default_styles());
    auto name = element::find_by_id(view, "connect-profile-name");
    ASSERT_TRUE(name);
    // input("z") gives the message the field would emit for that text; the modal itself stays as
    // it was.
    EXPECT_EQ(message_as<profile::ProfileFieldChanged>(*name.input("z")).text, "z");
    EXPECT_TRUE(holds<profile::SubmitProfileForm>(*name.submit()));
    EXPECT_TRUE(element::find_by_text(view, "Create profile").message());
    EXPECT_FALSE(element::find_by_text(view, "Delete profile"));

    // Editing works on an existing profile: the name field disappears and the delete button,
    // absent while creating, appears with the profile's name in its message.
    modal.profile.action = CrudEdit{"hero"};
    view = connect_dialog_view(modal, default_styles());
    EXPECT_FALSE(element::find_by_id(view, "connect-profile-name"));
    EXPECT_EQ(
        message_as<profile::DeleteProfile>(*element::find_by_text(view, "Delete profile").message())
            .profile,
        "hero");
}

} // namespace
} // namespace tarvex_ui::components::connect_dialog
