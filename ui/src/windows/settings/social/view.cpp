#include "windows/settings/social/view.hpp"

#include "blocks/text_button.hpp"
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
constexpr float kInputWidth = 220;

// Names come from other users: their controls are made visible, so none can reorder or hide
// what surrounds it.
std::string name_of(const std::optional<std::string>& nickname) {
    if (!nickname) return "(no nickname)";
    return widgets::terminal_pane::with_visible_controls(*nickname);
}

// A placeholder's text kept apart from the sentence around it, however its letters run.
std::string isolated(const std::string& text) { return "\u2068" + text + "\u2069"; }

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

Element primary(std::string label, std::string id, SocialMessage press) {
    return row_button(std::move(label), settings_styles().primary, std::move(id), std::move(press));
}

Element secondary(std::string label, std::string id, SocialMessage press) {
    return row_button(std::move(label), settings_styles().secondary, std::move(id),
                      std::move(press));
}

element::Text body(std::string text) { return sized_text(std::move(text), kBodySize); }

Element list_row(std::vector<Element> texts, std::vector<Element> buttons) {
    return filled_row<SocialMessage>(std::move(texts), std::move(buttons), 8);
}

Element heading(std::string text) { return sized_text(std::move(text), kHeadingSize); }

Element divider() { return element::horizontal_rule(1); }

Element header() {
    return element::row<SocialMessage>({sized_text("Friends", kTitleSize),
                                        element::horizontal_space(),
                                        form_button("Refresh", settings_styles().secondary,
                                                    "settings-social-refresh", Refresh{})})
        .align_y(element::Alignment::Center);
}

Element status(const SocialPanel& panel) {
    auto lines = element::column<SocialMessage>().spacing(6);
    if (panel.busy) lines.push(body(std::string(*panel.busy)).id("settings-social-busy"));
    if (panel.error) {
        lines.push(body(*panel.error).color(settings_theme().danger).id("settings-social-error"));
    }
    if (panel.notice) {
        lines.push(
            body(*panel.notice).color(settings_theme().success).id("settings-social-notice"));
    }
    return lines;
}

template <typename OnInput>
Element nickname_form(const std::string& value, std::string input_id, OnInput on_input,
                      Element submit_button, SocialMessage submit) {
    return element::row<SocialMessage>({element::text_input<SocialMessage>("nickname", value)
                                            .id(std::move(input_id))
                                            .size(kBodySize)
                                            .style(settings_styles().text_input)
                                            .width(element::Length::fixed(kInputWidth))
                                            .on_input(std::move(on_input))
                                            .on_submit(std::move(submit)),
                                        std::move(submit_button)})
        .spacing(8)
        .align_y(element::Alignment::Center);
}

Element confirmation(std::string warning, Element confirm, Element keep) {
    return element::container<SocialMessage>(
               element::column<SocialMessage>(
                   {body(std::move(warning)).color(settings_theme().danger),
                    element::row<SocialMessage>({std::move(confirm), std::move(keep)}).spacing(8)})
                   .spacing(8))
        .padding(10)
        .style(settings_styles().panel);
}

// A list that "Loading…" stands for while its load runs, `empty` once loaded with nothing;
// rows keyed by `key` so that one gone or added moves none of the others' state.
template <typename Entry, typename Key, typename MakeRow>
void push_list(std::vector<Element>& panel_column, const SocialPanel& panel, List list,
               const std::optional<std::vector<Entry>>& entries, std::string_view empty, Key key,
               MakeRow make_row) {
    if (!entries) {
        if (panel.loads[static_cast<std::size_t>(list)].running > 0) {
            panel_column.push_back(body("Loading…"));
        }
        return;
    }
    if (entries->empty()) {
        panel_column.push_back(body(std::string(empty)));
        return;
    }
    auto rows = element::keyed_column<SocialMessage>().spacing(12);
    for (const Entry& entry : *entries)
        rows.push(key(entry), make_row(entry));
    panel_column.push_back(std::move(rows));
}

std::string user_key(const auto& entry) { return format_uuid(entry.user_id); }
std::string transfer_key(const cloud_api::TransferView& transfer) {
    return format_uuid(transfer.id);
}

Element incoming_row(const cloud_api::FriendRequestView& request) {
    const std::string id = format_uuid(request.user_id);
    return list_row(
        {body(name_of(request.nickname))},
        {primary("Accept", "settings-social-accept-request-" + id, AcceptRequest{request.user_id}),
         secondary("Decline", "settings-social-decline-request-" + id,
                   DeleteRequest{request.user_id})});
}

Element outgoing_row(const cloud_api::FriendRequestView& request) {
    const std::string id = format_uuid(request.user_id);
    return list_row({body(name_of(request.nickname)), sized_text("(pending)", kDetailSize)},
                    {secondary("Cancel", "settings-social-cancel-request-" + id,
                               DeleteRequest{request.user_id})});
}

std::string subject_of(const cloud_api::TransferView& transfer) {
    return widgets::terminal_pane::with_visible_controls(
        transfer.subject_name.value_or(transfer.subject_kind));
}

Element received_row(const cloud_api::TransferView& transfer) {
    const std::string id = format_uuid(transfer.id);
    return list_row(
        {body(fmt::format("{} wants to give you \u201c{}\u201d",
                          isolated(name_of(transfer.from_nickname)),
                          isolated(subject_of(transfer))))
             .id("settings-social-transfer-" + id)},
        {primary("Accept", "settings-social-accept-transfer-" + id, AcceptTransfer{transfer.id}),
         secondary("Decline", "settings-social-decline-transfer-" + id,
                   DeclineTransfer{transfer.id})});
}

Element offered_row(const cloud_api::TransferView& transfer) {
    const std::string id = format_uuid(transfer.id);
    return list_row(
        {body(fmt::format("You offered \u201c{}\u201d to {}", isolated(subject_of(transfer)),
                          isolated(name_of(transfer.to_nickname))))
             .id("settings-social-transfer-" + id),
         sized_text("(pending)", kDetailSize)},
        {secondary("Cancel", "settings-social-cancel-transfer-" + id,
                   CancelTransfer{transfer.id})});
}

void push_transfers(std::vector<Element>& panel_column, const SocialPanel& panel) {
    const auto has_rows = [](const auto& list) { return list && !list->empty(); };
    if (!has_rows(panel.transfers_received) && !has_rows(panel.transfers_offered)) return;
    panel_column.push_back(divider());
    panel_column.push_back(heading("Ownership transfers"));
    auto rows = element::keyed_column<SocialMessage>().spacing(12);
    if (panel.transfers_received) {
        for (const auto& transfer : *panel.transfers_received)
            rows.push("received-" + transfer_key(transfer), received_row(transfer));
    }
    if (panel.transfers_offered) {
        for (const auto& transfer : *panel.transfers_offered)
            rows.push("offered-" + transfer_key(transfer), offered_row(transfer));
    }
    panel_column.push_back(std::move(rows));
}

Element friend_entry(const SocialPanel& panel, const cloud_api::FriendView& friend_view) {
    const std::string id = format_uuid(friend_view.user_id);
    Element info = element::row<SocialMessage>(
                       {body(name_of(friend_view.nickname)).id("settings-social-friend-" + id),
                        sized_text("since " + day_of(friend_view.since), kDetailSize)
                            .id("settings-social-friend-since-" + id)})
                       .spacing(12)
                       .align_y(element::Alignment::Center);
    if (panel.confirm_unfriend != friend_view.user_id) {
        return list_row({std::move(info)}, {secondary("Unfriend", "settings-social-unfriend-" + id,
                                                      Unfriend{friend_view.user_id})});
    }
    return element::column<SocialMessage>(
               {std::move(info),
                confirmation(
                    "Really unfriend? This ends all map sharing between you, both directions.",
                    primary("Confirm", "settings-social-confirm-unfriend-" + id,
                            ConfirmUnfriend{friend_view.user_id}),
                    secondary("Keep", "settings-social-keep-friend-" + id, KeepFriend{}))})
        .spacing(6);
}

Element blocked_row(const cloud_api::BlockView& block) {
    const std::string id = format_uuid(block.user_id);
    return list_row(
        {body(name_of(block.nickname)).id("settings-social-blocked-" + id)},
        {secondary("Unblock", "settings-social-unblock-" + id, Unblock{block.user_id})});
}

ListPartsKey list_parts_key(const SocialPanel& panel) {
    ListPartsKey key{.lists = panel.lists_revision, .confirm_unfriend = panel.confirm_unfriend};
    for (std::size_t list = 0; list < kListCount; ++list)
        key.loading[list] = panel.loads[list].running > 0;
    return key;
}

// The lists' parts of the panel: requests both ways, offers, friends, blocked users.
ListParts list_parts(const SocialPanel& panel) {
    ListParts parts;
    parts.key = list_parts_key(panel);
    std::array<std::vector<Element>, kListPartCount> built;
    push_list(
        built[0], panel, List::Requests, panel.incoming_requests, "No incoming requests.",
        [](const auto& entry) { return user_key(entry); }, incoming_row);
    push_list(
        built[1], panel, List::Requests, panel.outgoing_requests, "No outgoing requests.",
        [](const auto& entry) { return user_key(entry); }, outgoing_row);
    push_transfers(built[2], panel);
    push_list(
        built[3], panel, List::Friends, panel.friends, "No friends yet.",
        [](const auto& entry) { return user_key(entry); },
        [&](const cloud_api::FriendView& friend_view) { return friend_entry(panel, friend_view); });
    push_list(
        built[4], panel, List::Blocks, panel.blocks, "No blocked users.",
        [](const auto& entry) { return user_key(entry); }, blocked_row);
    for (std::size_t part = 0; part < kListPartCount; ++part) {
        for (const Element& element : built[part])
            parts.nodes[part].push_back(element.shared_node());
    }
    return parts;
}

Element panel_column(const SocialPanel& panel) {
    // Typing or a status line leaves the lists as they were: their elements are handed back.
    if (!panel.built.lists || !(panel.built.lists->key == list_parts_key(panel))) {
        panel.built.lists = list_parts(panel);
    }
    const ListParts& lists = *panel.built.lists;
    auto column = element::column<SocialMessage>().spacing(12);
    const auto push_part = [&](std::size_t part) {
        for (const auto& node : lists.nodes[part])
            column.push(Element(node));
    };
    column.push(header());
    column.push(status(panel));
    column.push(heading("Add a friend"));
    column.push(nickname_form(
        panel.nickname_input, "settings-social-nickname",
        [](std::string text) { return SocialMessage(NicknameChanged{std::move(text)}); },
        form_button("Send request", settings_styles().primary, "settings-social-send-request",
                    SendRequest{}),
        SendRequest{}));
    column.push(divider());
    column.push(heading("Incoming requests"));
    push_part(0);
    column.push(heading("Outgoing requests"));
    push_part(1);
    push_part(2);
    column.push(divider());
    column.push(heading("Friends"));
    push_part(3);
    column.push(divider());
    column.push(heading("Blocks"));
    column.push(nickname_form(
        panel.block_nickname_input, "settings-social-block-nickname",
        [](std::string text) { return SocialMessage(BlockNicknameChanged{std::move(text)}); },
        form_button("Block", settings_styles().secondary, "settings-social-block", Block{}),
        Block{}));
    if (panel.confirm_block) {
        column.push(confirmation(
            "Blocking is silent — they won't be told. It removes any friendship and ends all "
            "sharing between you, both directions. Unblocking restores nothing.",
            primary("Confirm block", "settings-social-confirm-block", ConfirmBlock{}),
            secondary("Cancel", "settings-social-cancel-block", CancelBlock{})));
    }
    push_part(4);
    column.push(sized_text("Blocked users can't see this entry; unblocking never restores shares.",
                           kNoteSize));
    return column;
}

} // namespace

bool social_panel_shown(const SocialPanel& panel) {
    return panel.cloud.account.load()->email_verified && !panel.email_unverified;
}

Element social_panel_view(const SocialPanel& panel) {
    if (panel.built.node && panel.built.revision == panel.revision) {
        return Element(panel.built.node);
    }
    Element built = panel_column(panel);
    panel.built.revision = panel.revision;
    panel.built.node = built.shared_node();
    return built;
}

} // namespace tarvex_ui::windows::settings::social
