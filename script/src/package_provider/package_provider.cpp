/*
 * Keeps code-import lists free of repeats and answers whether a package belongs to the home set,
 * which is stored in ASCII lower case and sorted so that lookups can bisect it.
 */
#include "package_provider/package_provider.hpp"

#include "text/ascii.hpp"

#include <algorithm>

namespace tarvex_script::package_provider {
namespace {

using module_loader::PackageRef;
using tarvex_platform::text::to_ascii_lowercase;

PackageRef lowered(const PackageRef& package) {
    return PackageRef{.owner = to_ascii_lowercase(package.owner),
                      .name = to_ascii_lowercase(package.name)};
}

} // namespace

void record_code_import(std::vector<PackageRef>& imports, const PackageRef& package) {
    if (std::ranges::find(imports, package) != imports.end()) return;
    imports.push_back(package);
}

void HomeInstances::set(std::vector<PackageRef> packages) {
    for (PackageRef& package : packages)
        package = lowered(package);
    // The binary search in contains needs this order; a package given twice stays twice, which
    // does not change the answer.
    std::ranges::sort(packages);
    lowered_ = std::move(packages);
}

bool HomeInstances::contains(const PackageRef& package) const {
    if (!lowered_) return true;
    return std::ranges::binary_search(*lowered_, lowered(package));
}

} // namespace tarvex_script::package_provider
