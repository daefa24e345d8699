#include "windows/automations/discover/update.hpp"

#include "components/cloud_call/cloud_call.hpp"
#include "text/utf8.hpp"
#include "variant/overloaded.hpp"
#include "windows/automations/discover/tasks.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::discover {
namespace {

namespace task = tarvex_toolkit::task;
using package_records::PackageSearchCategory;

// The page's line for a failed call: a sentence of our own when the service was not reached,
// the service's own answer otherwise.
std::string failure_text(const tarvex_cloud::cloud_api::CloudError& error) {
    if (auto unreachable = components::unreachable_service_text(error)) return *unreachable;
    // A status the registry gave without a word of its own would read "HTTP 503:" and stop.
    const auto* network = error.as<tarvex_cloud::cloud_api::CloudError::Network>();
    if (network && network->text.starts_with("HTTP ") && network->text.ends_with(": ")) {
        return fmt::format("The package registry could not do this just now ({}). Try again in "
                           "a moment.",
                           network->text.substr(0, network->text.size() - 2));
    }
    return tarvex_cloud::cloud_api::cloud_error_text(error);
}

bool signed_in(const State& state) { return state.account->signed_in; }

// The opened package when `package_id` is still the one open.
OpenedPackage* opened_as(State& state, const std::string& package_id) {
    auto& opened = state.discover.opened;
    return opened && opened->package_id == package_id ? &*opened : nullptr;
}

Update with_task(Task made) { return {.task = std::move(made), .request = std::nullopt}; }

Update handle(State& state, DiscoverQueryChanged edit) {
    state.discover.query = std::move(edit.text);
    return {};
}

void close_detail(DiscoverState& page) {
    page.opened.reset();
    page.comment_input.clear();
}

// The search row stays above an open package: a search asked for there shows its results, which
// the open package would otherwise hide until Back.
Update search_from_the_row(State& state) {
    close_detail(state.discover);
    return with_task(start_search(state));
}

Update handle(State& state, RunDiscoverSearch) { return search_from_the_row(state); }

Update handle(State& state, DiscoverScopeChanged change) {
    if (change.scope == DiscoverScope::HostOnly && !state.server_host) return {};
    state.discover.scope = change.scope;
    return search_from_the_row(state);
}

Update handle(State& state, SearchResultsLoaded loaded) {
    DiscoverState& page = state.discover;
    if (loaded.search != page.search) return {};
    page.busy = false;
    if (!loaded.result) {
        // The earlier results did not answer this query: left under it, they would read as
        // its answer.
        page.results.clear();
        page.error = failure_text(loaded.result.error());
        return {};
    }
    page.results = std::move(*loaded.result);
    return {};
}

Update handle(State& state, SuggestionsLoaded loaded) {
    // A failed suggestion search leaves the last results; a search of the page's own that
    // started since has the last word.
    if (loaded.search != state.discover.search || !loaded.result) return {};
    state.discover.results = std::move(*loaded.result);
    return {};
}

Update handle(State& state, ViewCloudPackage view) {
    if (!std::holds_alternative<DiscoverPage>(state.page)) {
        show_page(state, selection::Discover{}, DiscoverPage{});
    }
    state.discover.opened = OpenedPackage{.package_id = view.package_id,
                                          .owner = std::move(view.owner),
                                          .detail = std::nullopt,
                                          .detail_error = std::nullopt,
                                          .readme = nullptr,
                                          .comments = {},
                                          .posting = false};
    state.discover.comment_input.clear();
    state.discover.error.reset();
    if (!state.cloud.client) return {};
    const CloudApiClient& client = *state.cloud.client;
    return with_task(task::batch<automations::Message>(
        {load_detail(client, view.package_id), load_comments(client, view.package_id)}));
}

Update handle(State& state, CloseDiscoverDetail) {
    close_detail(state.discover);
    return {};
}

Update handle(State& state, PackageDetailLoaded loaded) {
    OpenedPackage* opened = opened_as(state, loaded.package_id);
    if (opened == nullptr) return {};
    if (!loaded.result) {
        opened->detail_error = failure_text(loaded.result.error());
        return {};
    }
    opened->detail_error.reset();
    opened->detail = std::move(loaded.result->detail);
    opened->readme = std::move(loaded.result->readme);
    return {};
}

Update handle(State& state, CommentsLoaded loaded) {
    OpenedPackage* opened = opened_as(state, loaded.package_id);
    // A package whose comments fail to load is still worth reading: the failure is dropped.
    if (opened == nullptr || !loaded.result) return {};
    opened->comments = std::move(*loaded.result);
    return {};
}

Update handle(State& state, RateDiscoverPackage rate) {
    auto& opened = state.discover.opened;
    if (!opened || !signed_in(state) || !state.cloud.client) return {};
    state.discover.error.reset();
    return with_task(rate_package(*state.cloud.client, opened->package_id, rate.stars));
}

Update handle(State& state, RatingSaved saved) {
    OpenedPackage* opened = opened_as(state, saved.package_id);
    if (opened == nullptr) return {};
    if (!saved.result) {
        state.discover.error = failure_text(saved.result.error());
        return {};
    }
    // The answer has the new average; the README stays as parsed.
    opened->detail = std::move(*saved.result);
    return {};
}

Update handle(State& state, CommentInputChanged edit) {
    state.discover.comment_input = std::move(edit.text);
    return {};
}

Update handle(State& state, PostComment) {
    auto& opened = state.discover.opened;
    const std::string_view body =
        tarvex_platform::text::trim_white_space(state.discover.comment_input);
    if (!opened || opened->posting || body.empty() || !signed_in(state) || !state.cloud.client) {
        return {};
    }
    opened->posting = true;
    state.discover.error.reset();
    return with_task(post_comment(*state.cloud.client, opened->package_id, std::string(body)));
}

Update handle(State& state, CommentPosted posted) {
    OpenedPackage* opened = opened_as(state, posted.package_id);
    if (opened == nullptr) return {};
    opened->posting = false;
    if (!posted.result) {
        // What was typed stays for another try.
        state.discover.error = failure_text(posted.result.error());
        return {};
    }
    // A comment posted here goes first, where its author looks for it.
    opened->comments.insert(opened->comments.begin(), std::move(*posted.result));
    state.discover.comment_input.clear();
    return {};
}

Update handle(State&, OpenReadmeLink link) {
    return {.task = {}, .request = Request(request::OpenWebLink{std::move(link.url)})};
}

} // namespace

SearchScope search_scope(DiscoverScope scope, const std::optional<std::string>& host) {
    switch (scope) {
    case DiscoverScope::Relevant:
        return {host, PackageSearchCategory::Both};
    case DiscoverScope::HostOnly:
        return {host, PackageSearchCategory::Mud};
    case DiscoverScope::UniversalOnly:
        return {std::nullopt, PackageSearchCategory::Universal};
    case DiscoverScope::All:
        break;
    }
    return {std::nullopt, PackageSearchCategory::Both};
}

Task start_search(State& state) {
    DiscoverState& page = state.discover;
    if (!state.cloud.client) return {};
    page.busy = true;
    page.error.reset();
    ++page.search;
    const std::string_view trimmed = tarvex_platform::text::trim_white_space(page.query);
    std::optional<std::string> text;
    if (!trimmed.empty()) text = std::string(trimmed);
    SearchScope scope = search_scope(page.scope, state.server_host);
    return search_packages(*state.cloud.client, page.search, std::move(scope.host), std::move(text),
                           scope.category);
}

Task start_suggestions(State& state) {
    DiscoverState& page = state.discover;
    // A search of the page's own is running and fills the results itself; taking a turn from
    // it would leave its answer unread and the page busy.
    if (!state.cloud.client || page.busy) return {};
    ++page.search;
    return suggest_packages(*state.cloud.client, page.search, state.server_host);
}

Update open_discover(State& state) {
    show_page(state, selection::Discover{}, DiscoverPage{});
    state.discover.opened.reset();
    state.discover.comment_input.clear();
    return {.task = start_search(state), .request = {}};
}

Update discover_update(State& state, Message message) {
    return std::visit([&](auto& held) { return handle(state, std::move(held)); }, message);
}

} // namespace tarvex_ui::windows::automations::discover
