#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "packages/records/package_search_result.hpp"
#include "task/task.hpp"
#include "windows/automations/discover/message.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The Discover page's registry calls, each on a worker through its own copy of the window's
// client, each answering one message that names what it was for.

namespace tarvex_ui::windows::automations::discover {

using Task = tarvex_toolkit::task::Task<Message>;
using tarvex_cloud::cloud_api::CloudApiClient;

/// Answers `SearchResultsLoaded` with `search`.
[[nodiscard]] Task search_packages(const CloudApiClient& client, std::uint64_t search,
                                   std::optional<std::string> host, std::optional<std::string> text,
                                   package_records::PackageSearchCategory category);
/// The suggestions' search (every category, for `host` when known, no text); answers
/// `SuggestionsLoaded` with `search`.
[[nodiscard]] Task suggest_packages(const CloudApiClient& client, std::uint64_t search,
                                    std::optional<std::string> host);
/// The detail, its README parsed on the worker; answers `PackageDetailLoaded`.
[[nodiscard]] Task load_detail(const CloudApiClient& client, std::string package_id);
/// Answers `CommentsLoaded`.
[[nodiscard]] Task load_comments(const CloudApiClient& client, std::string package_id);
/// Answers `RatingSaved`.
[[nodiscard]] Task rate_package(const CloudApiClient& client, std::string package_id,
                                std::int16_t stars);
/// Answers `CommentPosted`.
[[nodiscard]] Task post_comment(const CloudApiClient& client, std::string package_id,
                                std::string body);

} // namespace tarvex_ui::windows::automations::discover
