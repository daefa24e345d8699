#include "components/connect_dialog/server/view.hpp"

#include "blocks/field_error.hpp"
#include "components/connect_dialog/styles.hpp"
#include "variant/overloaded.hpp"

namespace tarvex_ui::components::connect_dialog::server {
namespace {

using M = connect_dialog::Message;

constexpr double kPortInputWidth = 120;

ConnectElement field(std::string label, ConnectElement input) {
    return element::column<M>({form_label_text(std::move(label)), std::move(input)})
        .spacing(kFieldSpacing);
}

ConnectElement input(std::string id, std::string placeholder, std::string value,
                     ServerField which) {
    return element::text_input<M>(std::move(placeholder), std::move(value))
        .id(std::move(id))
        .padding(5)
        .style(connect_styles()->text_input)
        .on_input([which](std::string text) {
            return ServerFieldChanged{which, std::move(text)};
        })
        .on_submit(SubmitServerForm{});
}

ConnectElement name_block(const connect_dialog::State& modal, const ServerCrudAction& action) {
    if (const auto* edit = std::get_if<CrudEdit>(&action)) {
        return field("Name", element::text(edit->name).size(kSubheadingTextSize));
    }
    return field("Name", input("connect-server-name", "e.g. Frostvale", modal.server.form.name,
                               ServerField::Name));
}

ConnectElement host_block(const connect_dialog::State& modal) {
    return field("Host", input("connect-server-host", "e.g. mud.example.org",
                               modal.server.form.host, ServerField::Host));
}

ConnectElement port_block(const connect_dialog::State& modal, bool editing) {
    return element::column<M>(
               {form_label_text("Port"),
                element::text_input<M>(editing ? "4000" : "", modal.server.form.port)
                    .id("connect-server-port")
                    .width(element::fixed(kPortInputWidth))
                    .padding(5)
                    .style(connect_styles()->text_input)
                    .on_input([](std::string text) {
                        return ServerFieldChanged{ServerField::Port, std::move(text)};
                    })
                    .on_submit(SubmitServerForm{}),
                element::text("Usually 23 or 4000.")
                    .size(kSmallTextSize)
                    .color(connect_styles()->muted_text)})
        .spacing(kFieldSpacing);
}

ConnectElement buttons(std::string save_label, connect_dialog::Message save) {
    return element::row<M>({form_button("connect-server-submit", std::move(save_label),
                                        FormButton::Primary, std::move(save)),
                            form_button("connect-server-cancel", "Cancel", FormButton::Secondary,
                                        CancelServerForm{})})
        .spacing(kButtonRowSpacing);
}

ConnectElement heading(std::string title) {
    return element::text(std::move(title)).size(kHeadingTextSize);
}

ConnectElement create_shape(const connect_dialog::State& modal, const ServerCrudAction& action) {
    return element::column<M>({heading("Add server"), name_block(modal, action), host_block(modal),
                               port_block(modal, false), server_form_error_text(modal),
                               buttons("Save & add profile", SubmitServerForm{})})
        .spacing(kFormSpacing);
}

ConnectElement edit_shape(const connect_dialog::State& modal, const ServerCrudAction& action,
                          const std::string& name) {
    return element::column<M>({heading("Edit server"), name_block(modal, action), host_block(modal),
                               port_block(modal, true), server_form_error_text(modal),
                               buttons("Save", SubmitServerForm{}),
                               element::space(element::shrink, element::fixed(kDeleteGap)),
                               element::button<M>(element::text("Delete server"))
                                   .id("connect-server-delete")
                                   .style(connect_styles()->subtle)
                                   .on_press(DeleteServer{name})})
        .spacing(kFormSpacing);
}

ConnectElement confirm_delete_shape(const connect_dialog::State& modal, const std::string& name) {
    return element::column<M>(
               {heading("Delete server"),
                element::text("Are you sure you want to delete the server '" + name +
                              "'? This cannot be undone.")
                    .size(kSubheadingTextSize),
                server_form_error_text(modal),
                element::row<M>(
                    {form_button("connect-server-delete-confirm", "Yes, delete this server",
                                 FormButton::Secondary, ConfirmDeleteServer{name}),
                     form_button("connect-server-cancel", "Cancel", FormButton::Secondary,
                                 CancelServerForm{})})
                    .spacing(kButtonRowSpacing)})
        .spacing(kFormSpacing);
}

} // namespace

ConnectElement server_form_view(const connect_dialog::State& modal) {
    if (!modal.server.action) return ConnectElement();
    const ServerCrudAction& action = *modal.server.action;
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [&](const CrudCreate&) { return create_shape(modal, action); },
            [&](const CrudEdit& edit) { return edit_shape(modal, action, edit.name); },
            [&](const CrudConfirmDelete& confirm) {
                return confirm_delete_shape(modal, confirm.name);
            },
        },
        action);
}

ConnectElement server_form_error_text(const connect_dialog::State& modal) {
    return blocks::field_error<M>(connect_styles()->blocks, modal.server.error,
                                  "connect-server-error");
}

} // namespace tarvex_ui::components::connect_dialog::server
