/*
 * Each public function wraps one cloud request in a `cloud_call_task` with two closures: the first
 * issues the request with the client it is given, the second turns the result into an
 * `AreaShareMessage`. Nothing here touches the dialog; its state changes only when `share_step`
 * handles the message. The closures capture ids, flags and numbers by value, because the task
 * outlives the call that builds it. Failures travel inside the message, so the dialog decides what
 * the user reads.
 */
#include "windows/map_editor/dialogs/area_share/tasks.hpp"

#include "components/cloud_call/cloud_call.hpp"
#include "shares/client/secret_mark_calls.hpp"
#include "shares/client/share_calls.hpp"
#include "windows/map_editor/dialogs/area_share/update.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::map_editor::dialogs {
namespace {

namespace task = tarvex_toolkit::task;
namespace shares = tarvex_cloud::shares;
namespace cloud_api = tarvex_cloud::cloud_api;
using shares::records::GrantTreeNode;

Message area_share_answer(AreaShareMessage message) { return AreaShare{std::move(message)}; }

} // namespace

task::Task<Message> load_grant_tree(const CloudAccountHandle& cloud, const AreaId& area,
                                    std::uint64_t request) {
    return components::cloud_call_task<Message>(
        cloud, "map editor: list area shares",
        [area](cloud_api::CloudApiClient client) {
            return shares::client::shares_grant_tree(std::move(client), area);
        },
        [request](cloud_api::CloudResult<std::vector<GrantTreeNode>> grants) {
            // The number goes back unchanged with the answer, so that `share_step` can ask
            // `grant_requests.take` whether this listing is still wanted.
            return area_share_answer(area_share::GrantsLoaded{std::move(grants), request});
        });
}

task::Task<Message> load_secret_counts(const CloudAccountHandle& cloud, const AreaId& area) {
    return components::cloud_call_task<Message>(
        cloud, "map editor: list secrets",
        [area](cloud_api::CloudApiClient client) {
            return shares::client::secret_entities_list(std::move(client), area);
        },
        [](cloud_api::CloudResult<std::vector<shares::records::SecretEntity>> secrets) {
            return area_share_answer(area_share::SecretsLoaded{std::move(secrets)});
        });
}

task::Task<Message> load_preview(const CloudAccountHandle& cloud, const AreaId& area,
                                 std::string audience, shares::records::PreviewAudience who) {
    // `audience` is no part of the request. It only labels the summary, so it goes to the
    // answering closure, while `who` goes to the calling one.
    return components::cloud_call_task<Message>(
        cloud, "map editor: preview share",
        [area, who](cloud_api::CloudApiClient client) {
            return shares::client::areas_preview(std::move(client), area, who);
        },
        [audience = std::move(audience)](
            cloud_api::CloudResult<std::optional<tarvex_cloud::map::AreaWithDetails>> seen) {
            cloud_api::CloudResult<std::optional<AreaPreview>> preview;
            if (!seen) {
                preview = std::unexpected(std::move(seen.error()));
            } else if (*seen) {
                preview = area_preview_of(**seen, audience);
            } else {
                // A success that holds nothing: the audience can't see the area. The dialog shows
                // this as a notice, apart from a failed load.
                preview = std::optional<AreaPreview>();
            }
            return area_share_answer(area_share::PreviewLoaded{std::move(preview)});
        });
}

task::Task<Message> update_grant_flags(const CloudAccountHandle& cloud, UserId grant,
                                       shares::records::ShareGrantUpdate update) {
    return components::cloud_call_task<Message>(
        cloud, "map editor: update share",
        [grant, update](cloud_api::CloudApiClient client) {
            return shares::client::shares_update_grant(std::move(client), grant, update);
        },
        [grant](cloud_api::CloudResult<shares::records::ShareGrant> saved) {
            cloud_api::CloudResult<void> result;
            // A default-made result counts as success, so only an error has to be carried over.
            // The saved grant itself is dropped, since a success makes the dialog list the whole
            // tree again.
            if (!saved) result = std::unexpected(std::move(saved.error()));
            return area_share_answer(area_share::EditSaved{std::move(result), grant});
        });
}

task::Task<Message> revoke_area_grant(const CloudAccountHandle& cloud, UserId grant) {
    return components::cloud_call_task<Message>(
        cloud, "map editor: revoke share",
        [grant](cloud_api::CloudApiClient client) {
            return shares::client::shares_revoke(std::move(client), grant);
        },
        [grant](cloud_api::CloudResult<void> result) {
            // The id comes along so that the dialog can unselect this grant if it was the chosen
            // preview audience.
            return area_share_answer(area_share::Revoked{std::move(result), grant});
        });
}

} // namespace tarvex_ui::windows::map_editor::dialogs
