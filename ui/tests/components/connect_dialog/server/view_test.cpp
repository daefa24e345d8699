/*
 * Checks the three shapes of the server form, which follow from the action in the state: creating,
 * editing and confirming a deletion. Each test builds a view from a hand-made state, finds
 * elements by id or text, and reads their properties or the message they would send. No update or
 * task runs, so only display and wiring are covered.
 */
#include "components/connect_dialog/server/view.hpp"

#include "components/connect_dialog/connect_fixture.hpp"
#include "element/inspect.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::components::connect_dialog::server {
namespace {

namespace element = tarvex_toolkit::element;

// Gives each shape the same typed fields. Since form.name is "typed", a view that shows another
// name must have taken it from the action.
connect_dialog::State form(ServerCrudAction action) {
    connect_dialog::State modal;
    modal.server.action = std::move(action);
    modal.server.form = {.name = "typed", .host = "mud.example", .port = "23"};
    return modal;
}

const element::TextInputProps* input_props(const element::Found<connect_dialog::Message>& found) {
    return found.props<element::TextInputProps>();
}

TEST(ServerForm, CreateShapeEditsAllThreeFieldsAndSubmitsOnEnter) {
    const connect_dialog::State modal = form(CrudCreate{});
    const ConnectElement view = server_form_view(modal, default_styles());
    struct Case {
        const char* id;
        ServerField field;
    };
    // Pairs each input's id with the field its message must name. All three send
    // ServerFieldChanged, so a swapped tag would put the text into the wrong field.
    for (const Case c : {Case{"connect-server-name", ServerField::Name},
                         Case{"connect-server-host", ServerField::Host},
                         Case{"connect-server-port", ServerField::Port}}) {
        SCOPED_TRACE(c.id);
        auto input = element::find_by_id(view, c.id);
        ASSERT_TRUE(input);
        auto typed = input.input("x");
        ASSERT_TRUE(typed);
        EXPECT_EQ(message_as<ServerFieldChanged>(*typed).field, c.field);
        EXPECT_EQ(message_as<ServerFieldChanged>(*typed).text, "x");
        ASSERT_TRUE(input.submit());
        EXPECT_TRUE(holds<SubmitServerForm>(*input.submit()));
    }
    // A new server gets no hint for the port, whereas the edit form shows 4000.
    EXPECT_EQ(input_props(element::find_by_id(view, "connect-server-port"))->placeholder, "");
    EXPECT_EQ(input_props(element::find_by_id(view, "connect-server-name"))->value, "typed");
    EXPECT_TRUE(
        holds<SubmitServerForm>(*element::find_by_text(view, "Save & add profile").message()));
    EXPECT_TRUE(holds<CancelServerForm>(*element::find_by_text(view, "Cancel").message()));
    // There is nothing to delete while the server is still being created.
    EXPECT_FALSE(element::find_by_text(view, "Delete server"));
}

TEST(ServerForm, EditShapeShowsTheNameAsTextAndDeletesTheEditedServer) {
    const ConnectElement view = server_form_view(form(CrudEdit{"ice"}), default_styles());
    // An existing server's name cannot be edited, so there is no input for it.
    EXPECT_FALSE(element::find_by_id(view, "connect-server-name"));
    // Comes from CrudEdit and not from the form, whose name is "typed".
    EXPECT_TRUE(element::find_by_text(view, "ice"));
    EXPECT_EQ(input_props(element::find_by_id(view, "connect-server-port"))->placeholder, "4000");
    auto remove = element::find_by_text(view, "Delete server").message();
    ASSERT_TRUE(remove);
    EXPECT_EQ(message_as<DeleteServer>(*remove).server, "ice");
    EXPECT_TRUE(element::find_by_text(view, "Save").message());
}

TEST(ServerForm, ConfirmationQuotesTheNameWholeAndShowsTheError) {
    // The apostrophe is the same character as the quotes around the name; it must appear unchanged
    // and not cut the name short.
    connect_dialog::State modal = form(CrudConfirmDelete{"it's odd"});
    modal.server.error = "Failed to delete server: busy";
    const ConnectElement view = server_form_view(modal, default_styles());
    EXPECT_TRUE(element::find_by_text(
        view, "Are you sure you want to delete the server 'it's odd'? This cannot be undone."));
    EXPECT_TRUE(element::find_by_text(view, "Failed to delete server: busy"));
    auto yes = element::find_by_text(view, "Yes, delete this server").message();
    ASSERT_TRUE(yes);
    // The button carries the name itself, so the deletion does not depend on the current
    // selection.
    EXPECT_EQ(message_as<ConfirmDeleteServer>(*yes).server, "it's odd");
}

TEST(ServerForm, WithoutAnErrorTheErrorLineIsAnEmptyLineThatKeepsItsPlace) {
    const connect_dialog::State modal = form(CrudCreate{});
    const ConnectElement line = server_form_error_text(modal, default_styles());
    // A space with a height of its own and the full width, so the rest of the form does not move
    // when an error appears or goes.
    EXPECT_TRUE(std::holds_alternative<element::SpaceProps>(line.node().props));
    EXPECT_FALSE(line.node().height.is_zero());
    EXPECT_TRUE(line.node().width.is_fill());
}

} // namespace
} // namespace tarvex_ui::components::connect_dialog::server
