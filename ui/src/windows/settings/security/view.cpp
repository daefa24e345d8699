#include "windows/settings/security/view.hpp"

#include "blocks/list_row.hpp"
#include "blocks/page_header.hpp"
#include "blocks/status_line.hpp"
#include "blocks/text_button.hpp"
#include "date_time/utc_time.hpp"
#include "look/metrics.hpp"
#include "uuid/uuid.hpp"

namespace tarvex_ui::windows::settings::security {
namespace {

namespace element = tarvex_toolkit::element;
namespace look = tarvex_theme::look;
using Element = element::Element<Message>;

// "%Y-%m-%d", or with `with_time` "%Y-%m-%d %H:%M".
std::string day_of(const cloud_api::UtcTime& time, bool with_time = false) {
    const std::string text = tarvex_platform::date_time::format_rfc3339(time);
    return with_time ? text.substr(0, 10) + " " + text.substr(11, 5) : text.substr(0, 10);
}

std::string key_label(const cloud_api::ApiKeyInfo& key) {
    return "…" + key.key_suffix.value_or("????????") + "  created " + day_of(key.created_at) +
           "  " + (key.last_used_at ? "last used " + day_of(*key.last_used_at) : "never used");
}

std::string session_label(const cloud_api::SessionInfo& session) {
    return "created " + day_of(session.created_at, true) + "  expires " +
           day_of(session.expires_at, true) + "  " +
           (session.last_used_at ? "last used " + day_of(*session.last_used_at, true) : "unused");
}

Element revoke_button(std::string id, Message revoke) {
    return blocks::text_button<Message>("Revoke", std::move(id), std::move(revoke));
}

} // namespace

Element security_view(const State& state) {
    auto page =
        element::column<Message>({blocks::page_header("Security")}).spacing(look::kControlSpacing);
    page.push(blocks::status_line<Message>(state.error, "settings-security-error"));
    if (state.created_key) {
        page.push(element::text("Copy your new key now; it is not shown again."));
        page.push(element::text_input<Message>("", state.created_key->api_key)
                      .id("settings-created-key")
                      .selectable());
        page.push(blocks::text_button<Message>("Done", "settings-security-created-key-done",
                                               CreatedKeyDismissed{}));
    }
    page.push(
        element::row<Message>({blocks::section_heading("API keys"),
                               blocks::text_button<Message>(
                                   "Create key", "settings-security-create-key", CreateApiKey{})})
            .spacing(look::kControlSpacing));
    for (const cloud_api::ApiKeyInfo& key :
         state.api_keys.value_or(std::vector<cloud_api::ApiKeyInfo>{})) {
        page.push(blocks::list_row<Message>(
            key_label(key), revoke_button("settings-security-revoke-key-" +
                                              tarvex_platform::uuid::format_uuid(key.id),
                                          RevokeApiKey{key.id})));
    }
    page.push(blocks::section_heading("Signed-in sessions"));
    for (const cloud_api::SessionInfo& session :
         state.sessions.value_or(std::vector<cloud_api::SessionInfo>{})) {
        page.push(blocks::list_row<Message>(
            session_label(session),
            revoke_button("settings-security-revoke-session-" +
                              tarvex_platform::uuid::format_uuid(session.id),
                          RevokeSession{session.id})));
    }
    return page;
}

} // namespace tarvex_ui::windows::settings::security
