#pragma once

#include "windows/automations/package_page/message.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace tarvex_ui::windows::automations::package_page {

struct SourceLoading {
    bool operator==(const SourceLoading&) const = default;
};
struct SourceFailed {
    std::string text;
    bool operator==(const SourceFailed&) const = default;
};
/// One module body of the window's cache, by content hash.
using ModuleSourceState =
    std::variant<SourceLoading, SourceText, SourceBinary, SourceTooLarge, SourceFailed>;

/// The open installed package's page beyond its lock entry.
struct PackagePageState {
    /// The package the page was last opened for.
    std::string specifier;
    /// Raised at every opening, so a load for an earlier one is dropped.
    std::uint64_t generation = 0;
    bool loading = false;
    std::optional<InstalledVersionInfo> info;
    /// The page's one-line status of its registry work.
    std::optional<std::string> status;
    bool show_source = false;
    std::optional<std::string> selected_module;
    std::map<std::string, ModuleSourceState, std::less<>> sources;
    bool sandbox_confirmation = false;
    bool setting_sandbox = false;
};

} // namespace tarvex_ui::windows::automations::package_page
