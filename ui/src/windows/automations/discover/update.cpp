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

bool signed_in(const AutomationsContext& context) { return context.account.signed_in; }

// The opened package when `package_id` is still the one open.
OpenedPackage* opened_as(DiscoverState& state, const std::string& package_id) {
    auto& opened = state.opened;
    return opened && opened->package_id == package_id ? &*opened : nullptr;
}

PageUpdate with_task(Task made) { return {.task = std::move(made)}; }

PageUpdate handle(DiscoverState& state, DiscoverQueryChanged edit, const AutomationsContext&) {
    state.query = std::move(edit.text);
    return {};
}

void close_detail(DiscoverState& page) {
    page.opened.reset();
    page.comment_input.clear();
}

// The search row stays above an open package: a search asked for there shows its results, which
// the open package would otherwise hide until Back.
PageUpdate search_from_the_row(DiscoverState& state, const AutomationsContext& context) {
    close_detail(state);
    return with_task(start_search(state, context));
}

PageUpdate handle(DiscoverState& state, RunDiscoverSearch, const AutomationsContext& context) {
    return search_from_the_row(state, context);
}

PageUpdate handle(DiscoverState& state, DiscoverScopeChanged change,
                  const AutomationsContext& context) {
    if (change.scope == DiscoverScope::HostOnly && !context.server_host) return {};
    state.scope = change.scope;
    return search_from_the_row(state, context);
}

PageUpdate handle(DiscoverState& state, SearchResultsLoaded loaded, const AutomationsContext&) {
    DiscoverState& page = state;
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

PageUpdate handle(DiscoverState& state, SuggestionsLoaded loaded, const AutomationsContext&) {
    // A failed suggestion search leaves the last results; a search of the page's own that
    // started since has the last word.
    if (loaded.search != state.search || !loaded.result) return {};
    state.results = std::move(*loaded.result);
    return {};
}

PageUpdate handle(DiscoverState& state, ViewCloudPackage view, const AutomationsContext& context) {
    PageUpdate update;
    if (!std::holds_alternative<DiscoverPage>(context.page)) {
        update.steps.emplace_back(window_step::ShowPage{selection::Discover{}, DiscoverPage{}});
    }
    state.opened = OpenedPackage{.package_id = view.package_id,
                                 .owner = std::move(view.owner),
                                 .detail = std::nullopt,
                                 .detail_error = std::nullopt,
                                 .readme = nullptr,
                                 .comments = {},
                                 .posting = false};
    state.comment_input.clear();
    state.error.reset();
    if (!context.cloud.client) return update;
    const CloudApiClient& client = *context.cloud.client;
    update.task = task::batch<Message>(
        {load_detail(client, view.package_id), load_comments(client, view.package_id)});
    return update;
}

PageUpdate handle(DiscoverState& state, CloseDiscoverDetail, const AutomationsContext&) {
    close_detail(state);
    return {};
}

PageUpdate handle(DiscoverState& state, PackageDetailLoaded loaded, const AutomationsContext&) {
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

PageUpdate handle(DiscoverState& state, CommentsLoaded loaded, const AutomationsContext&) {
    OpenedPackage* opened = opened_as(state, loaded.package_id);
    // A package whose comments fail to load is still worth reading: the failure is dropped.
    if (opened == nullptr || !loaded.result) return {};
    opened->comments = std::move(*loaded.result);
    return {};
}

PageUpdate handle(DiscoverState& state, RateDiscoverPackage rate,
                  const AutomationsContext& context) {
    auto& opened = state.opened;
    if (!opened || !signed_in(context) || !context.cloud.client) return {};
    state.error.reset();
    return with_task(rate_package(*context.cloud.client, opened->package_id, rate.stars));
}

PageUpdate handle(DiscoverState& state, RatingSaved saved, const AutomationsContext&) {
    OpenedPackage* opened = opened_as(state, saved.package_id);
    if (opened == nullptr) return {};
    if (!saved.result) {
        state.error = failure_text(saved.result.error());
        return {};
    }
    // The answer has the new average; the README stays as parsed.
    opened->detail = std::move(*saved.result);
    return {};
}

PageUpdate handle(DiscoverState& state, CommentInputChanged edit, const AutomationsContext&) {
    state.comment_input = std::move(edit.text);
    return {};
}

PageUpdate handle(DiscoverState& state, PostComment, const AutomationsContext& context) {
    auto& opened = state.opened;
    const std::string_view body = tarvex_platform::text::trim_white_space(state.comment_input);
    if (!opened || opened->posting || body.empty() || !signed_in(context) ||
        !context.cloud.client) {
        return {};
    }
    opened->posting = true;
    state.error.reset();
    return with_task(post_comment(*context.cloud.client, opened->package_id, std::string(body)));
}

PageUpdate handle(DiscoverState& state, CommentPosted posted, const AutomationsContext&) {
    OpenedPackage* opened = opened_as(state, posted.package_id);
    if (opened == nullptr) return {};
    opened->posting = false;
    if (!posted.result) {
        // What was typed stays for another try.
        state.error = failure_text(posted.result.error());
        return {};
    }
    // A comment posted here goes first, where its author looks for it.
    opened->comments.insert(opened->comments.begin(), std::move(*posted.result));
    state.comment_input.clear();
    return {};
}

PageUpdate handle(DiscoverState&, OpenReadmeLink link, const AutomationsContext&) {
    return {.steps = {window_step::Ask{Request(request::OpenWebLink{std::move(link.url)})}}};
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

Task start_search(DiscoverState& page, const AutomationsContext& context) {
    if (!context.cloud.client) return {};
    page.busy = true;
    page.error.reset();
    ++page.search;
    const std::string_view trimmed = tarvex_platform::text::trim_white_space(page.query);
    std::optional<std::string> text;
    if (!trimmed.empty()) text = std::string(trimmed);
    SearchScope scope = search_scope(page.scope, context.server_host);
    return search_packages(*context.cloud.client, page.search, std::move(scope.host),
                           std::move(text), scope.category);
}

PageUpdate start_suggestions(DiscoverState& page, const AutomationsContext& context) {
    // A search of the page's own is running and fills the results itself; taking a turn from
    // it would leave its answer unread and the page busy.
    if (!context.cloud.client || page.busy) return {};
    ++page.search;
    return with_task(suggest_packages(*context.cloud.client, page.search, context.server_host));
}

PageUpdate open_discover(DiscoverState& state, const AutomationsContext& context) {
    close_detail(state);
    PageUpdate update = with_task(start_search(state, context));
    update.steps.emplace_back(
        window_step::ShowPage{.selection = selection::Discover{}, .page = DiscoverPage{}});
    return update;
}

PageUpdate discover_update(DiscoverState& state, Message message,
                           const AutomationsContext& context) {
    return std::visit([&](auto& held) { return handle(state, std::move(held), context); }, message);
}

} // namespace tarvex_ui::windows::automations::discover
