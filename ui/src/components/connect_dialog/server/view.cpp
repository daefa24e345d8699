/*
 * Builds the server form from the dialog state in one of three shapes: create, edit or delete
 * confirmation, chosen by the open action. The functions only read the state. Typing and button
 * presses become messages, the update stores their effect, and the next view shows it. Small
 * helpers build the labelled inputs and button rows that the shapes share, and each shape has a
 * place for the error text.
 */
#include "components/connect_dialog/server/view.hpp"

#include "blocks/field_error.hpp"
#include "variant/overloaded.hpp"

namespace tarvex_ui::components::connect_dialog::server {
namespace {

using M = connect_dialog::Message;

constexpr double kPortInputWidth = 120;

// Puts the label above its input, with the same spacing the port block uses.
ConnectElement field(std::string label, ConnectElement input, const ConnectStyles& styles) {
    return element::column<M>({form_label_text(std::move(label), styles), std::move(input)})
        .spacing(kFieldSpacing);
}

// The shown text is always `value`, taken from the state. Typing sends `ServerFieldChanged` with
// the whole new text, and the change lasts because the update writes it to the form. `which` is
// captured by value, since the handler outlives this call.
ConnectElement input(std::string id, std::string placeholder, std::string value, ServerField which,
                     const ConnectStyles& styles) {
    return element::text_input<M>(std::move(placeholder), std::move(value))
        .id(std::move(id))
        .padding(5)
        .style(styles.text_input)
        .on_input([which](std::string text) {
            return ServerFieldChanged{which, std::move(text)};
        })
        .on_submit(SubmitServerForm{});
}

// Depends on the action: an edit shows the stored name as plain text, with no input to change it,
// while a new server gets an input.
ConnectElement name_block(const connect_dialog::State& modal, const ServerCrudAction& action,
                          const ConnectStyles& styles) {
    if (const auto* edit = std::get_if<CrudEdit>(&action)) {
        return field("Name", element::text(edit->name).size(kSubheadingTextSize), styles);
    }
    return field("Name",
                 input("connect-server-name", "e.g. Frostvale", modal.server.form.name,
                       ServerField::Name, styles),
                 styles);
}

ConnectElement host_block(const connect_dialog::State& modal, const ConnectStyles& styles) {
    return field("Host",
                 input("connect-server-host", "e.g. mud.example.org", modal.server.form.host,
                       ServerField::Host, styles),
                 styles);
}

// Built without `input()` because it needs a fixed width and a hint below. The placeholder "4000"
// appears only when editing with the port text emptied; it is no value, and submitting an empty
// port isn't filled in from it.
ConnectElement port_block(const connect_dialog::State& modal, bool editing,
                          const ConnectStyles& styles) {
    return element::column<M>(
               {form_label_text("Port", styles),
                element::text_input<M>(editing ? "4000" : "", modal.server.form.port)
                    .id("connect-server-port")
                    .width(element::fixed(kPortInputWidth))
                    .padding(5)
                    .style(styles.text_input)
                    .on_input([](std::string text) {
                        return ServerFieldChanged{ServerField::Port, std::move(text)};
                    })
                    .on_submit(SubmitServerForm{}),
                element::text("Usually 23 or 4000.").size(kSmallTextSize).color(styles.muted_text)})
        .spacing(kFieldSpacing);
}

// The caller supplies the label and message of the save button; Cancel is the same for both forms.
ConnectElement buttons(std::string save_label, connect_dialog::Message save,
                       const ConnectStyles& styles) {
    return element::row<M>({form_button("connect-server-submit", std::move(save_label),
                                        FormButton::Primary, std::move(save), styles),
                            form_button("connect-server-cancel", "Cancel", FormButton::Secondary,
                                        CancelServerForm{}, styles)})
        .spacing(kButtonRowSpacing);
}

ConnectElement heading(std::string title) {
    return element::text(std::move(title)).size(kHeadingTextSize);
}

// `action` is passed on for `name_block`, which shows the name input for a create.
ConnectElement create_shape(const connect_dialog::State& modal, const ServerCrudAction& action,
                            const ConnectStyles& styles) {
    return element::column<M>({heading("Add server"), name_block(modal, action, styles),
                               host_block(modal, styles), port_block(modal, false, styles),
                               server_form_error_text(modal, styles),
                               buttons("Save & add profile", SubmitServerForm{}, styles)})
        .spacing(kFormSpacing);
}

// The error stands between the inputs and the buttons, as in the create shape. The delete button
// is set apart below a gap.
ConnectElement edit_shape(const connect_dialog::State& modal, const ServerCrudAction& action,
                          const std::string& name, const ConnectStyles& styles) {
    return element::column<M>({heading("Edit server"), name_block(modal, action, styles),
                               host_block(modal, styles), port_block(modal, true, styles),
                               server_form_error_text(modal, styles),
                               buttons("Save", SubmitServerForm{}, styles),
                               element::space(element::shrink, element::fixed(kDeleteGap)),
                               element::button<M>(element::text("Delete server"))
                                   .id("connect-server-delete")
                                   .style(styles.subtle)
                                   .on_press(DeleteServer{name})})
        .spacing(kFormSpacing);
}

// Names the server in the question and sends that same name on confirmation, whatever is selected
// by then. Neither button is `Primary`, so deletion isn't put forward as the main choice.
ConnectElement confirm_delete_shape(const connect_dialog::State& modal, const std::string& name,
                                    const ConnectStyles& styles) {
    return element::column<M>(
               {heading("Delete server"),
                element::text("Are you sure you want to delete the server '" + name +
                              "'? This cannot be undone.")
                    .size(kSubheadingTextSize),
                server_form_error_text(modal, styles),
                element::row<M>(
                    {form_button("connect-server-delete-confirm", "Yes, delete this server",
                                 FormButton::Secondary, ConfirmDeleteServer{name}, styles),
                     form_button("connect-server-cancel", "Cancel", FormButton::Secondary,
                                 CancelServerForm{}, styles)})
                    .spacing(kButtonRowSpacing)})
        .spacing(kFormSpacing);
}

} // namespace

// Without an open action the result is a default element. Otherwise the visitor must handle each
// action type, so a type added to `ServerCrudAction` won't compile until it gets a shape here.
ConnectElement server_form_view(const connect_dialog::State& modal, const ConnectStyles& styles) {
    if (!modal.server.action) return ConnectElement();
    const ServerCrudAction& action = *modal.server.action;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const CrudCreate&) { return create_shape(modal, action, styles); },
            [&](const CrudEdit& edit) { return edit_shape(modal, action, edit.name, styles); },
            [&](const CrudConfirmDelete& confirm) {
                return confirm_delete_shape(modal, confirm.name, styles);
            },
        },
        action);
}

// Passes the optional error on as it is, set or not. Being outside the anonymous namespace, it can
// also be used apart from the form: a failed deletion closes the confirmation but leaves the error
// set.
ConnectElement server_form_error_text(const connect_dialog::State& modal,
                                      const ConnectStyles& styles) {
    return blocks::field_error<M>(styles.blocks, modal.server.error, "connect-server-error");
}

} // namespace tarvex_ui::components::connect_dialog::server
