#pragma once

#include "windows/automations/discover/message.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::discover {

/// The package a card's "View" opened: everything arrives by its id, and what arrives for
/// another id is dropped.
struct OpenedPackage {
    std::string package_id;
    /// The owner the card named, which an install takes.
    std::string owner;
    std::optional<package_records::PackageDetail> detail;
    /// Why the detail did not load; shown where the detail would be.
    std::optional<std::string> detail_error;
    std::shared_ptr<const tarvex_toolkit::markdown::Document> readme;
    std::vector<package_records::CommentView> comments;
    bool posting = false;
};

/// The Discover page's state, kept while other pages are open.
struct DiscoverState {
    std::string query;
    DiscoverScope scope = DiscoverScope::Relevant;
    bool busy = false;
    std::optional<std::string> error;
    std::vector<package_records::PackageSearchResult> results;
    /// Raised at each search; only the answer to the latest is taken.
    std::uint64_t search = 0;
    std::optional<OpenedPackage> opened;
    std::string comment_input;
};

} // namespace tarvex_ui::windows::automations::discover
