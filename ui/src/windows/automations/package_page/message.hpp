#pragma once

#include "cloud_api/cloud_error.hpp"
#include "markdown/document.hpp"
#include "packages/client/install_plan.hpp"
#include "packages/records/package_detail.hpp"
#include "script_packages/resolved_package.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// An installed package's page: what the registry says of the version it loads, its README and
// module sources, its rating, and the switch that takes its sandbox away.

namespace tarvex_ui::windows::automations {

namespace package_page_records = tarvex_cloud::packages::records;

/// What the page shows of the registry's package: the version it would load now, the versions
/// not deleted (registry order), the package's detail (none when that call failed) and the
/// README of the loaded version, parsed off the GUI thread. The same one resolve also tells the
/// review of updates what that version asks for with its dependencies (`closure`).
struct InstalledVersionInfo {
    tarvex_records::script_packages::ResolvedPackageWire resolved;
    std::vector<std::string> versions;
    std::optional<package_page_records::PackageDetail> detail;
    std::shared_ptr<const tarvex_toolkit::markdown::Document> readme;
    tarvex_cloud::packages::client::DependencyClosure closure{};
};

/// The page's load for `specifier`, started at page `generation`; older ones are dropped.
struct PackagePageLoaded {
    std::uint64_t generation = 0;
    std::string specifier;
    tarvex_cloud::cloud_api::CloudResult<InstalledVersionInfo> result;
};

/// A module body that checked out: shown text, or why it is not shown.
struct SourceText {
    std::string text;
    /// Holds a bidirectional or invisible control character.
    bool has_hidden_chars = false;
    bool operator==(const SourceText&) const = default;
};
struct SourceBinary {
    std::uint64_t byte_size = 0;
    bool operator==(const SourceBinary&) const = default;
};
struct SourceTooLarge {
    std::uint64_t byte_size = 0;
    bool operator==(const SourceTooLarge&) const = default;
};
using ModuleSourceOutcome = std::variant<SourceText, SourceBinary, SourceTooLarge>;

/// "README" (false) or "Source" (true); pressing the current tab sends it again.
struct ShowPackageSource {
    bool source = false;
};
struct SelectSourceModule {
    std::string subpath;
};
/// The body of the module whose content hash is `content_hash`.
struct ModuleSourceLoaded {
    std::string content_hash;
    tarvex_cloud::cloud_api::CloudResult<ModuleSourceOutcome> result;
};

struct RateInstalledPackage {
    std::int16_t stars = 0;
};
/// The detail after rating the registry package `package_id`.
struct InstalledPackageRated {
    std::string package_id;
    tarvex_cloud::cloud_api::CloudResult<package_page_records::PackageDetail> result;
};

struct RequestRemoveSandbox {};
struct CancelRemoveSandbox {};
/// True: the package runs without its sandbox; false gives it back.
struct SetPackageSandboxRemoved {
    bool removed = false;
};
/// The lock's `trusted` of `specifier` was written, or `error` says why not.
struct PackageSandboxSet {
    std::string specifier;
    bool removed = false;
    std::optional<std::string> error;
};

namespace package_page {
using Message =
    std::variant<PackagePageLoaded, ShowPackageSource, SelectSourceModule, ModuleSourceLoaded,
                 RateInstalledPackage, InstalledPackageRated, RequestRemoveSandbox,
                 CancelRemoveSandbox, SetPackageSandboxRemoved, PackageSandboxSet>;
} // namespace package_page

} // namespace tarvex_ui::windows::automations
