/*
 * Builds the page's registry calls as tasks, each pairing the call with a function that wraps its
 * result in a message. The search counter or package id given by the caller travels through the
 * task into that message, where the page's handlers compare it with their current state and drop
 * an answer that came too late. Failures travel the same way, inside the message's result.
 */
#include "windows/automations/discover/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "packages/client/registry_calls.hpp"
#include "packages/client/search_calls.hpp"

namespace tarvex_ui::windows::automations::discover {
namespace {

namespace task = tarvex_toolkit::task;
namespace client = tarvex_cloud::packages::client;
using tarvex_cloud::account::client::run_cloud_call;

// The registry client of a task: a copy of the window's, sharing its credential.
client::PackageApiClient registry(const CloudApiClient& window_client) {
    return client::PackageApiClient{window_client};
}

using SearchResult = CloudResult<std::vector<package_records::PackageSearchResult>>;

// One registry search; `answered` makes the message its result comes back as.
template <typename Answered>
Task search_task(std::string name, const CloudApiClient& window_client,
                 std::optional<std::string> host, std::optional<std::string> text,
                 package_records::PackageSearchCategory category, Answered answered) {
    // The work owns its client copy and its strings, so nothing in it refers to the caller's
    // arguments once this returns.
    return task::perform(
        std::move(name),
        [api = registry(window_client), category, host = std::move(host), text = std::move(text)] {
            return run_cloud_call(client::packages_search(api, category, host, text));
        },
        [answered = std::move(answered)](SearchResult result) {
            return answered(std::move(result));
        });
}

} // namespace

// If searches 5 and 6 are both under way, the page's counter stands at 6, so the answer carrying 5
// is dropped whichever arrives first.
Task search_packages(const CloudApiClient& window_client, std::uint64_t search,
                     std::optional<std::string> host, std::optional<std::string> text,
                     package_records::PackageSearchCategory category) {
    return search_task("search_packages", window_client, std::move(host), std::move(text), category,
                       [search](SearchResult result) {
                           return discover::Message(SearchResultsLoaded{search, std::move(result)});
                       });
}

// Shares the page's one search counter, so a later search of either kind makes this answer stale.
Task suggest_packages(const CloudApiClient& window_client, std::uint64_t search,
                      std::optional<std::string> host) {
    return search_task("suggest_packages", window_client, std::move(host), std::nullopt,
                       package_records::PackageSearchCategory::Both, [search](SearchResult result) {
                           return discover::Message(SuggestionsLoaded{search, std::move(result)});
                       });
}

// The id is copied into both functions: the work asks for it, and the answer needs it even when
// the call fails and there is no detail to name the package.
Task load_detail(const CloudApiClient& window_client, std::string package_id) {
    return task::perform(
        "load_package_detail",
        [api = registry(window_client), package_id]() -> CloudResult<OpenedDetail> {
            auto detail = run_cloud_call(client::packages_get_detail(api, package_id));
            // A failed call ends here with its error, before any README is parsed.
            if (!detail) return std::unexpected(std::move(detail.error()));
            std::shared_ptr<const tarvex_toolkit::markdown::Document> readme;
            // Parsed before the detail is moved from below; a package without a README leaves the
            // pointer null.
            if (detail->readme) readme = tarvex_toolkit::markdown::parse(*detail->readme);
            return OpenedDetail{.detail = std::move(*detail), .readme = std::move(readme)};
        },
        [package_id](CloudResult<OpenedDetail> result) {
            return Message(PackageDetailLoaded{package_id, std::move(result)});
        });
}

Task load_comments(const CloudApiClient& window_client, std::string package_id) {
    return task::perform(
        "load_package_comments",
        [api = registry(window_client), package_id] {
            return run_cloud_call(client::packages_list_comments(api, package_id));
        },
        [package_id](CloudResult<std::vector<package_records::CommentView>> result) {
            return Message(CommentsLoaded{package_id, std::move(result)});
        });
}

// The star count is passed on as given, with no range check here.
Task rate_package(const CloudApiClient& window_client, std::string package_id, std::int16_t stars) {
    return task::perform(
        "rate_package",
        [api = registry(window_client), package_id, stars] {
            return run_cloud_call(client::packages_rate(api, package_id, stars));
        },
        [package_id](CloudResult<package_records::PackageDetail> result) {
            // The result is a whole new detail, which the handler puts in place of the old one.
            return Message(RatingSaved{package_id, std::move(result)});
        });
}

// Only the work needs the body, so it is moved there, while the id is copied for the answer too.
Task post_comment(const CloudApiClient& window_client, std::string package_id, std::string body) {
    return task::perform(
        "post_package_comment",
        [api = registry(window_client), package_id, body = std::move(body)] {
            return run_cloud_call(client::packages_post_comment(api, package_id, body));
        },
        [package_id](CloudResult<package_records::CommentView> result) {
            // Sent on failure as well, since the page stays marked as posting until this message
            // arrives.
            return Message(CommentPosted{package_id, std::move(result)});
        });
}

} // namespace tarvex_ui::windows::automations::discover
