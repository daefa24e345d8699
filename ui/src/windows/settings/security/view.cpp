/*
 * Draws the Security page from `State` alone and keeps nothing between calls. The buttons carry
 * ready-made messages, which `security_update` handles; its changes show when the page is next
 * built. Both lists go through `push_list`, which chooses between a status line and rows, and both
 * kinds of row share `list_row` and `revoke_button`.
 */
#include "windows/settings/security/view.hpp"

#include "blocks/text_button.hpp"
#include "uuid/uuid.hpp"
#include "windows/settings/look.hpp"

namespace tarvex_ui::windows::settings::security {
namespace {

namespace element = tarvex_toolkit::element;
using Element = element::Element<Message>;

constexpr double kTitleSize = 20;
constexpr double kHeadingSize = 15;
constexpr double kBodySize = 13;
constexpr double kDetailSize = 12;
constexpr double kHintSize = 11;
// A fixed width for the key's suffix, so the texts after it start at the same place in each key
// row.
constexpr float kSuffixWidth = 120;

// `id` has to differ from row to row; the callers build it from the entry's UUID and a prefix of
// their own for keys and for sessions.
Element revoke_button(const SettingsLook& look, std::string id, Message revoke) {
    return blocks::text_button<Message>("Revoke", kBodySize, 2, 8, look.styles.secondary,
                                        std::move(id), std::move(revoke));
}

// `filled_row` takes a list of buttons, so the single revoke button is wrapped in one.
element::Row<Message> list_row(std::vector<Element> texts, Element revoke) {
    std::vector<Element> buttons;
    buttons.push_back(std::move(revoke));
    return filled_row<Message>(std::move(texts), std::move(buttons), 12);
}

Element key_row(const SettingsLook& look, const cloud_api::ApiKeyInfo& key) {
    const std::string id = tarvex_platform::uuid::format_uuid(key.id);
    return list_row(
        {sized_text("…" + key.key_suffix.value_or("????????"), kBodySize)
             .width(element::Length::fixed(kSuffixWidth)),
         sized_text("created " + day_of(key.created_at), kDetailSize),
         sized_text(key.last_used_at ? "last used " + day_of(*key.last_used_at) : "never used",
                    kDetailSize)},
        revoke_button(look, "settings-security-revoke-key-" + id, RevokeApiKey{key.id}));
}

Element session_row(const SettingsLook& look, const cloud_api::SessionInfo& session) {
    const std::string id = tarvex_platform::uuid::format_uuid(session.id);
    // Unlike a key row, the row itself gets an id too, distinct from its button's by the missing
    // "revoke-".
    return list_row(
               {sized_text("created " + day_of(session.created_at, true), kDetailSize),
                sized_text("expires " + day_of(session.expires_at, true), kDetailSize),
                sized_text(session.last_used_at ? "last used " + day_of(*session.last_used_at, true)
                                                : "unused",
                           kDetailSize)},
               revoke_button(look, "settings-security-revoke-session-" + id,
                             RevokeSession{session.id}))
        .id("settings-security-session-" + id);
}

// "Loading…" until the list arrives (the error line says why one never did), `empty` for an
// empty one, else a row per entry.
template <typename Entry, typename MakeRow>
void push_list(element::Column<Message>& page, const std::optional<std::vector<Entry>>& list,
               bool failed, std::string empty, MakeRow row) {
    // `failed` counts only while there is no list. A first load that fails gives "Not loaded."; a
    // later failed reload keeps showing the old rows, with the error line above them.
    if (!list) {
        page.push(sized_text(failed ? "Not loaded." : "Loading…", kBodySize));
    } else if (list->empty()) {
        page.push(sized_text(std::move(empty), kBodySize));
    } else {
        for (const Entry& entry : *list)
            page.push(row(entry));
    }
}

// The key just made: its secret, shown this once, readable and selectable but not editable.
Element created_key_panel(const SettingsLook& look, const cloud_api::CreatedApiKey& key) {
    // "Done" sends `CreatedKeyDismissed`, on which the update clears `created_key`; the panel is
    // then missing from the next page built.
    return element::container<Message>(
               element::column<Message>(
                   {sized_text("New API key — copy it now, it will not be shown again:", kBodySize),
                    element::text_input<Message>("", key.api_key)
                        .id("settings-created-key")
                        .size(kBodySize)
                        .padding(5)
                        .style(look.styles.text_input)
                        .width(element::fill)
                        .selectable(),
                    blocks::text_button<Message>(
                        "Done — I copied it", kBodySize, 4, 10, look.styles.primary,
                        "settings-security-created-key-done", CreatedKeyDismissed{})})
                   .spacing(8))
        .padding(10)
        .style(look.styles.panel);
}

} // namespace

// The order of the pushes is the order on the page: title and refresh, error, new key, keys, then
// sessions.
Element security_view(const State& state, const SettingsLook& look) {
    auto page =
        element::column<Message>(
            {element::row<Message>(
                 {sized_text("Security", kTitleSize), element::horizontal_space(),
                  blocks::text_button<Message>("Refresh", kBodySize, 4, 10, look.styles.secondary,
                                               "settings-security-refresh", ReloadSecurity{})})
                 .align_y(element::Alignment::Center)})
            .spacing(12);
    // One line for the whole section: a failure of either list, of creating or of revoking lands
    // here, the latest replacing the one before.
    if (state.error) {
        page.push(sized_text(*state.error, kBodySize)
                      .color(look.theme.danger)
                      .id("settings-security-error"));
    }
    page.push(sized_text("API keys", kHeadingSize));
    // Depends on `created_key` alone, so the reload that follows a creation does not take the
    // secret away before the user has copied it.
    if (state.created_key) page.push(created_key_panel(look, *state.created_key));
    // The row makers capture `look` by reference, which holds because `push_list` calls them
    // before it returns.
    push_list(page, state.api_keys, state.keys_failed, "No API keys.",
              [&look](const cloud_api::ApiKeyInfo& key) { return key_row(look, key); });
    page.push(blocks::text_button<Message>("Create API key", kBodySize, 4, 10, look.styles.primary,
                                           "settings-security-create-key", CreateApiKey{}));
    page.push(
        sized_text("Creating a key requires a logged-in session; keys are shown once at creation.",
                   kHintSize));
    // A rule one unit thick parts the keys, with their create button and hint, from the sessions.
    page.push(element::horizontal_rule(1));
    page.push(sized_text("Sessions", kHeadingSize));
    push_list(
        page, state.sessions, state.sessions_failed, "No active sessions.",
        [&look](const cloud_api::SessionInfo& session) { return session_row(look, session); });
    page.push(sized_text("Revoking the session you're currently using signs you out.", kHintSize));
    return page;
}

} // namespace tarvex_ui::windows::settings::security
