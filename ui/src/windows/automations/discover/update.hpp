#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/discover/message.hpp"
#include "windows/automations/discover/state.hpp"
#include "windows/automations/discover/tasks.hpp"
#include "windows/automations/page_update.hpp"
#include "windows/automations/steps.hpp"

// The Discover page's searches, the package a card opened, its rating and its comments.

namespace tarvex_ui::windows::automations::discover {

/// The page's task, answering with its own messages, and its steps.
using PageUpdate = OwnPageUpdate<Message>;

/// Handles one message of the page.
[[nodiscard]] PageUpdate discover_update(DiscoverState& state, Message message,
                                         const AutomationsContext& context);

/// Opens the page afresh (nothing opened, the last results kept until new ones arrive) and
/// searches with the page's text and scope.
[[nodiscard]] PageUpdate open_discover(DiscoverState& state, const AutomationsContext& context);

/// The search the page's text and scope make: busy set, the error cleared, the counter raised.
/// Nothing without a cloud client.
[[nodiscard]] Task start_search(DiscoverState& page, const AutomationsContext& context);

/// The suggestions' search for the window's host, which fills the page's results without
/// marking it busy. Nothing without a cloud client, or while a search of the page's own runs.
[[nodiscard]] PageUpdate start_suggestions(DiscoverState& page, const AutomationsContext& context);

/// The host and category `scope` searches with, for a window on `host`.
struct SearchScope {
    std::optional<std::string> host;
    package_records::PackageSearchCategory category;
    bool operator==(const SearchScope&) const = default;
};
[[nodiscard]] SearchScope search_scope(DiscoverScope scope, const std::optional<std::string>& host);

} // namespace tarvex_ui::windows::automations::discover
