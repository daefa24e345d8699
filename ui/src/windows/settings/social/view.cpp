/*
 * Draws the Friends panel from a SocialPanel and turns presses, typing and scrolling into
 * SocialMessage values; the only thing it writes to the panel is the cache in `panel.built`.
 * social_panel_view stacks the header, the status lines and the add-friend form above one row
 * list, whose rows come from panel_rows and are built by kind and index. The cache has two levels:
 * the whole node, kept for one look and one revision, and inside it the list, kept for one
 * ListKey. Nicknames and transfer subjects pass through with_visible_controls before they are
 * drawn.
 */
#include "windows/settings/social/view.hpp"

#include "blocks/text_button.hpp"
#include "lists/row_list.hpp"
#include "uuid/uuid.hpp"
#include "widgets/terminal_pane/visible_text.hpp"
#include "windows/settings/look.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::settings::social {
namespace {

namespace element = tarvex_toolkit::element;
using Element = element::Element<SocialMessage>;
using tarvex_platform::uuid::format_uuid;

constexpr double kTitleSize = 20;
constexpr double kHeadingSize = 15;
constexpr double kBodySize = 13;
constexpr double kDetailSize = 12;
constexpr double kNoteSize = 11;
// Both nickname inputs, for adding a friend and for blocking, take this width.
constexpr float kInputWidth = 220;

// Names come from other users: their controls are made visible, so none can reorder or hide
// what surrounds it.
std::string name_of(const std::optional<std::string>& nickname) {
    // A missing nickname gets a fixed text, so a row never shows an empty name; an empty but
    // present nickname is drawn as it is.
    if (!nickname) return "(no nickname)";
    return widgets::terminal_pane::with_visible_controls(*nickname);
}

// A placeholder's text kept apart from the sentence around it, however its letters run.
std::string isolated(const std::string& text) { return "\u2068" + text + "\u2069"; }

// For the buttons beside the header and the inputs: body-sized text and wider padding than
// row_button gives to list rows and confirmations.
Element form_button(std::string label, const element::Shared<element::ButtonStyle>& style,
                    std::string id, SocialMessage press) {
    return blocks::text_button<SocialMessage>(std::move(label), kBodySize, 4, 10, style,
                                              std::move(id), std::move(press));
}

Element row_button(std::string label, const element::Shared<element::ButtonStyle>& style,
                   std::string id, SocialMessage press) {
    return blocks::text_button<SocialMessage>(std::move(label), kDetailSize, 2, 8, style,
                                              std::move(id), std::move(press));
}

Element primary(const SettingsLook& look, std::string label, std::string id, SocialMessage press) {
    return row_button(std::move(label), look.styles.primary, std::move(id), std::move(press));
}

Element secondary(const SettingsLook& look, std::string label, std::string id,
                  SocialMessage press) {
    return row_button(std::move(label), look.styles.secondary, std::move(id), std::move(press));
}

element::Text body(std::string text) { return sized_text(std::move(text), kBodySize); }

Element list_row(std::vector<Element> texts, std::vector<Element> buttons) {
    return filled_row<SocialMessage>(std::move(texts), std::move(buttons), 8);
}

Element heading(std::string text) { return sized_text(std::move(text), kHeadingSize); }

Element divider() { return element::horizontal_rule(1); }

Element header(const SettingsLook& look) {
    return element::row<SocialMessage>({sized_text("Friends", kTitleSize),
                                        element::horizontal_space(),
                                        form_button("Refresh", look.styles.secondary,
                                                    "settings-social-refresh", Refresh{})})
        .align_y(element::Alignment::Center);
}

// The three lines are independent, so a busy text can stand above an error and a notice at the
// same time. With none set the column is empty, but it still takes its place in the panel.
Element status(const SocialPanel& panel, const SettingsLook& look) {
    auto lines = element::column<SocialMessage>().spacing(6);
    if (panel.busy) lines.push(body(std::string(*panel.busy)).id("settings-social-busy"));
    if (panel.error) {
        lines.push(body(*panel.error).color(look.theme.danger).id("settings-social-error"));
    }
    if (panel.notice) {
        lines.push(body(*panel.notice).color(look.theme.success).id("settings-social-notice"));
    }
    return lines;
}

// The caller passes the submit message twice, once inside `submit_button` and once as `submit`, so
// that pressing Enter in the input does the same as the button. Both must stay the same message.
template <typename OnInput>
Element nickname_form(const SettingsLook& look, const std::string& value, std::string input_id,
                      OnInput on_input, Element submit_button, SocialMessage submit) {
    return element::row<SocialMessage>({element::text_input<SocialMessage>("nickname", value)
                                            .id(std::move(input_id))
                                            .size(kBodySize)
                                            .style(look.styles.text_input)
                                            .width(element::Length::fixed(kInputWidth))
                                            .on_input(std::move(on_input))
                                            .on_submit(std::move(submit)),
                                        std::move(submit_button)})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

// Shared by unfriending and blocking: the warning in the danger colour, with the confirming button
// before the one that backs out. It holds no state; whether it is shown is decided by the caller
// or by the row kind.
Element confirmation(const SettingsLook& look, std::string warning, Element confirm, Element keep) {
    return element::container<SocialMessage>(
               element::column<SocialMessage>(
                   {body(std::move(warning)).color(look.theme.danger),
                    element::row<SocialMessage>({std::move(confirm), std::move(keep)}).spacing(8)})
                   .spacing(8))
        .padding(10)
        .style(look.styles.panel);
}

// Declining sends DeleteRequest with the other user's id, the same message outgoing_row sends to
// cancel; the message itself does not say which direction the request had.
Element incoming_row(const SettingsLook& look, const cloud_api::FriendRequestView& request) {
    // The user's id in the element ids keeps the buttons of different rows apart, and the prefix
    // keeps Accept and Decline of one row apart.
    const std::string id = format_uuid(request.user_id);
    return list_row({body(name_of(request.nickname))},
                    {primary(look, "Accept", "settings-social-accept-request-" + id,
                             AcceptRequest{request.user_id}),
                     secondary(look, "Decline", "settings-social-decline-request-" + id,
                               DeleteRequest{request.user_id})});
}

Element outgoing_row(const SettingsLook& look, const cloud_api::FriendRequestView& request) {
    const std::string id = format_uuid(request.user_id);
    return list_row({body(name_of(request.nickname)), sized_text("(pending)", kDetailSize)},
                    {secondary(look, "Cancel", "settings-social-cancel-request-" + id,
                               DeleteRequest{request.user_id})});
}

// A transfer without a subject name is called by its kind, so the sentence around it never has a
// gap. Both go through the same control filter.
std::string subject_of(const cloud_api::TransferView& transfer) {
    return widgets::terminal_pane::with_visible_controls(
        transfer.subject_name.value_or(transfer.subject_kind));
}

Element received_row(const SettingsLook& look, const cloud_api::TransferView& transfer) {
    // The transfer's own id is used, not the sender's: two offers from one friend are two rows,
    // and each button must answer its own offer.
    const std::string id = format_uuid(transfer.id);
    // Controls are made visible first and the isolation marks are added after; the other way round
    // the filter could turn the marks themselves into visible text. Names are arguments and not
    // part of the format string, so a nickname such as "{}" is printed literally.
    return list_row({body(fmt::format("{} wants to give you \u201c{}\u201d",
                                      isolated(name_of(transfer.from_nickname)),
                                      isolated(subject_of(transfer))))
                         .id("settings-social-transfer-" + id)},
                    {primary(look, "Accept", "settings-social-accept-transfer-" + id,
                             AcceptTransfer{transfer.id}),
                     secondary(look, "Decline", "settings-social-decline-transfer-" + id,
                               DeclineTransfer{transfer.id})});
}

Element offered_row(const SettingsLook& look, const cloud_api::TransferView& transfer) {
    const std::string id = format_uuid(transfer.id);
    return list_row(
        {body(fmt::format("You offered \u201c{}\u201d to {}", isolated(subject_of(transfer)),
                          isolated(name_of(transfer.to_nickname))))
             .id("settings-social-transfer-" + id),
         sized_text("(pending)", kDetailSize)},
        {secondary(look, "Cancel", "settings-social-cancel-transfer-" + id,
                   CancelTransfer{transfer.id})});
}

// Draws a friend in one of two shapes: a plain row with Unfriend, or the same name and date above
// the open confirmation. `confirm_unfriend` holds at most one user id, so at most one friend's
// confirmation is open, which is why KeepFriend needs no id.
Element friend_entry(const SocialPanel& panel, const SettingsLook& look,
                     const cloud_api::FriendView& friend_view) {
    const std::string id = format_uuid(friend_view.user_id);
    Element info = element::row<SocialMessage>(
                       {body(name_of(friend_view.nickname)).id("settings-social-friend-" + id),
                        sized_text("since " + day_of(friend_view.since), kDetailSize)
                            .id("settings-social-friend-since-" + id)})
                       .spacing(12)
                       .align_y(element::Alignment::Center);
    // With no confirmation open the optional is empty, and an empty optional differs from every
    // id, so this branch draws the plain row.
    if (panel.confirm_unfriend != friend_view.user_id) {
        return list_row({std::move(info)},
                        {secondary(look, "Unfriend", "settings-social-unfriend-" + id,
                                   Unfriend{friend_view.user_id})});
    }
    return element::column<SocialMessage>(
               {std::move(info),
                confirmation(
                    look, std::string(kUnfriendWarning),
                    primary(look, "Confirm", "settings-social-confirm-unfriend-" + id,
                            ConfirmUnfriend{friend_view.user_id}),
                    secondary(look, "Keep", "settings-social-keep-friend-" + id, KeepFriend{}))})
        .spacing(6);
}

Element blocked_row(const SettingsLook& look, const cloud_api::BlockView& block) {
    const std::string id = format_uuid(block.user_id);
    return list_row(
        {body(name_of(block.nickname)).id("settings-social-blocked-" + id)},
        {secondary(look, "Unblock", "settings-social-unblock-" + id, Unblock{block.user_id})});
}

// Block only asks: the message that confirms is ConfirmBlock, sent from block_confirmation.
Element block_form(const SocialPanel& panel, const SettingsLook& look) {
    return nickname_form(
        look, panel.block_nickname_input, "settings-social-block-nickname",
        [](std::string text) { return SocialMessage(BlockNicknameChanged{std::move(text)}); },
        form_button("Block", look.styles.secondary, "settings-social-block", Block{}), Block{});
}

Element block_confirmation(const SettingsLook& look) {
    return confirmation(
        look, std::string(kBlockWarning),
        primary(look, "Confirm block", "settings-social-confirm-block", ConfirmBlock{}),
        secondary(look, "Cancel", "settings-social-cancel-block", CancelBlock{}));
}

// Turns one entry of panel_rows into its element. `row.index` counts within the list that belongs
// to the kind, not within all rows: the first friend has index 0 however many requests stand above
// it. The lists are dereferenced and indexed unchecked, so a row may name only a loaded list and
// an entry inside it, and the rows must be from the panel's present state.
Element line(const SocialPanel& panel, const SettingsLook& look, const PanelRow& row) {
    using Kind = PanelRow::Kind;
    switch (row.kind) {
    case Kind::Divider:
        return divider();
    case Kind::Heading:
        return heading(std::string(row.text));
    case Kind::Text:
        return body(std::string(row.text));
    case Kind::Incoming:
        return incoming_row(look, (*panel.incoming_requests)[row.index]);
    case Kind::Outgoing:
        return outgoing_row(look, (*panel.outgoing_requests)[row.index]);
    case Kind::Received:
        return received_row(look, (*panel.transfers_received)[row.index]);
    case Kind::Offered:
        return offered_row(look, (*panel.transfers_offered)[row.index]);
    case Kind::Friend:
    // The kind does not choose the shape here; friend_entry looks at `confirm_unfriend` again, so
    // the two have to agree.
    case Kind::UnfriendConfirmation:
        return friend_entry(panel, look, (*panel.friends)[row.index]);
    case Kind::BlockForm:
        return block_form(panel, look);
    case Kind::BlockConfirmation:
        return block_confirmation(look);
    case Kind::Blocked:
        return blocked_row(look, (*panel.blocks)[row.index]);
    case Kind::Note:
        return sized_text("Blocked users can't see this entry; unblocking never restores shares.",
                          kNoteSize);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so the compiler
    // can warn when a new kind is left out.
    return divider();
}

// Requests both ways, offers, friends and blocks: only the lines in view are built, and an
// unchanged list is handed back as it was.
Element lists(const SocialPanel& panel, const SettingsLook& look) {
    // The key holds what can change the list's drawing under one look. The block input is part of
    // it because the block form is a row of this list. Typing in the add-friend input changes no
    // key field as long as rows and scroll stay equal, so the list is reused then. The look is
    // missing on purpose of the check in social_panel_view, which empties the cache when the look
    // changes.
    ListKey key{.rows = panel_rows(panel),
                .scroll = panel.scroll,
                .block_nickname_input = panel.block_nickname_input};
    BuiltView& built = panel.built;
    if (built.list && built.list_key == key) return Element(built.list);
    const PanelRows& rows = *key.rows;
    Element made = tarvex_toolkit::lists::row_list<SocialMessage>(
        rows.layout, panel.scroll,
        [&](std::size_t index) { return line(panel, look, rows.rows[index]); },
        [](tarvex_toolkit::lists::ListEvent event) { return ListScrolled{std::move(event)}; });
    built.list = made.shared_node();
    // Moved last, since `rows` refers into the key and is needed until the list has been made.
    built.list_key = std::move(key);
    return made;
}

Element panel_column(const SocialPanel& panel, const SettingsLook& look) {
    // The column fills the height it is given, and the window's page area puts no outer scrollable
    // around this panel; scrolling belongs to the list at the bottom, while header and forms stay
    // in place.
    auto column = element::column<SocialMessage>().spacing(12).height(element::fill);
    column.push(header(look));
    column.push(status(panel, look));
    column.push(heading("Add a friend"));
    column.push(nickname_form(
        look, panel.nickname_input, "settings-social-nickname",
        [](std::string text) { return SocialMessage(NicknameChanged{std::move(text)}); },
        form_button("Send request", look.styles.primary, "settings-social-send-request",
                    SendRequest{}),
        SendRequest{}));
    column.push(divider());
    column.push(lists(panel, look));
    return column;
}

} // namespace

// Both conditions are needed: the account may still say verified after the service has refused it
// as unverified. `account` is dereferenced unchecked and must be set.
bool social_panel_shown(const SocialPanel& panel) {
    return panel.account->email_verified && !panel.email_unverified;
}

// Hands back the node built last as long as look and revision are the same. Whatever changes the
// panel's appearance must therefore change `revision` too, or the old drawing stays on screen.
Element social_panel_view(const SocialPanel& panel, const SettingsLook& look) {
    // The Refresh button's style is held by the built node, so its address can't be reused by
    // another look while the node is kept.
    const void* look_key = &look.styles.secondary.get();
    // A new look drops the list along with the node, since ListKey does not record the look the
    // rows were drawn with.
    if (panel.built.look != look_key) panel.built = BuiltView();
    // The node is tested as well as the revision: after a reset the revision in the empty cache
    // could happen to equal the panel's.
    if (panel.built.node && panel.built.revision == panel.revision) {
        return Element(panel.built.node);
    }
    // This may still reuse the list. If the revision goes from 7 to 8 because only the error line
    // changed, the column is rebuilt while lists() finds an equal key and returns the kept list.
    Element built = panel_column(panel, look);
    panel.built.look = look_key;
    panel.built.revision = panel.revision;
    panel.built.node = built.shared_node();
    return built;
}

} // namespace tarvex_ui::windows::settings::social
