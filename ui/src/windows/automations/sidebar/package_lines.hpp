#pragma once

#include "windows/automations/sidebar/rows.hpp"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::automations::sidebar {

/// A package's lines as the sidebar lists them, with what a search matches them by.
struct PackageLine {
    std::string folded_name;
    /// The folded short names of what an installed package requires: a search for one of them
    /// keeps the package.
    std::vector<std::string> folded_requirements;
    ListRow line;
    /// An installed package's owner and name, which its registered automations are found by.
    std::optional<std::pair<std::string, std::string>> parts;
    std::string owner;
    std::vector<ListRow> dependencies;
};

/// The packages' lines, worked out once per change of the package index (which the marks stand
/// for) or of the nickname that names the local ones: a search keystroke then only picks among
/// them.
struct PackageLines {
    std::optional<std::string> nickname;
    std::shared_ptr<const PackageMarks> marks;

    /// The installed packages in lock order, those installed under a local one's reference
    /// left out; then the local ones.
    std::vector<PackageLine> installed;
    std::vector<PackageLine> local;
};

/// The package lines of `index` for `marks` and `nickname`, worked out again only when what
/// they are made from changed since the last call with `sidebar`'s memo.
[[nodiscard]] std::shared_ptr<const PackageLines>
package_lines(const SidebarState& sidebar, const package_index::PackageIndex& index,
              const std::shared_ptr<const PackageMarks>& marks,
              const std::optional<std::string>& nickname);

} // namespace tarvex_ui::windows::automations::sidebar
