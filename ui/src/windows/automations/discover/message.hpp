#pragma once

#include "cloud_api/cloud_error.hpp"
#include "markdown/document.hpp"
#include "packages/records/comment_view.hpp"
#include "packages/records/package_detail.hpp"
#include "packages/records/package_search_result.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The Discover page: searching the registry, reading one package, rating and commenting on it.

namespace tarvex_ui::windows::automations {

namespace package_records = tarvex_cloud::packages::records;
template <typename T> using CloudResult = tarvex_cloud::cloud_api::CloudResult<T>;

/// Which packages a search asks for, in the order of the page's choices.
enum class DiscoverScope : std::uint8_t { Relevant, HostOnly, UniversalOnly, All };

struct DiscoverQueryChanged {
    std::string text;
};
struct RunDiscoverSearch {};
struct DiscoverScopeChanged {
    DiscoverScope scope = DiscoverScope::Relevant;
};
/// A search's answer; `search` is the counter the window raised when it started.
struct SearchResultsLoaded {
    std::uint64_t search = 0;
    CloudResult<std::vector<package_records::PackageSearchResult>> result;
};
/// The home page's suggestions, searched at each opening and reload; they are the page's
/// results, taken while no search of the page's own started since.
struct SuggestionsLoaded {
    std::uint64_t search = 0;
    CloudResult<std::vector<package_records::PackageSearchResult>> result;
};
/// A card's "View": `owner` is kept with the opened package for its install.
struct ViewCloudPackage {
    std::string owner;
    std::string package_id;
};
struct CloseDiscoverDetail {};
/// A package's detail, its README parsed off the GUI thread.
struct OpenedDetail {
    package_records::PackageDetail detail;
    std::shared_ptr<const tarvex_toolkit::markdown::Document> readme;
};
struct PackageDetailLoaded {
    std::string package_id;
    CloudResult<OpenedDetail> result;
};
struct CommentsLoaded {
    std::string package_id;
    CloudResult<std::vector<package_records::CommentView>> result;
};
struct RateDiscoverPackage {
    std::int16_t stars = 0;
};
struct RatingSaved {
    std::string package_id;
    CloudResult<package_records::PackageDetail> result;
};
struct CommentInputChanged {
    std::string text;
};
struct PostComment {};
struct CommentPosted {
    std::string package_id;
    CloudResult<package_records::CommentView> result;
};
/// A link of the README.
struct OpenReadmeLink {
    std::string url;
};

namespace discover {
using Message =
    std::variant<DiscoverQueryChanged, RunDiscoverSearch, DiscoverScopeChanged, SearchResultsLoaded,
                 SuggestionsLoaded, ViewCloudPackage, CloseDiscoverDetail, PackageDetailLoaded,
                 CommentsLoaded, RateDiscoverPackage, RatingSaved, CommentInputChanged, PostComment,
                 CommentPosted, OpenReadmeLink>;
} // namespace discover

} // namespace tarvex_ui::windows::automations
