#pragma once

#include "package_provider/package_provider.hpp"

#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace tarvex_script::testing {

/// A package provider holding a fixed set of fetched packages, one version each, that records
/// what it was asked and told.
class FakeProvider : public package_provider::PackageProvider {
public:
    std::shared_ptr<const package_provider::ProvidedPackage>
    provided_package(const module_loader::PackageRef& package) const override {
        ++lookups;
        auto found = packages.find(package);
        return found == packages.end() ? nullptr : found->second;
    }

    std::shared_ptr<const package_provider::ProvidedPackage>
    package_at_version(const module_loader::PackageRef& package,
                       std::string_view version) const override {
        auto found = provided_package(package);
        return found && found->version == version ? found : nullptr;
    }

    void record_local_code_import(const module_loader::PackageRef& package) override {
        local_code_imports.push_back(package);
    }

    /// Adds `package`, keyed by its owner and name.
    void add(package_provider::ProvidedPackage package) {
        module_loader::PackageRef ref{.owner = package.owner, .name = package.name};
        packages[std::move(ref)] =
            std::make_shared<const package_provider::ProvidedPackage>(std::move(package));
    }

    std::map<module_loader::PackageRef, std::shared_ptr<const package_provider::ProvidedPackage>>
        packages;
    std::vector<module_loader::PackageRef> local_code_imports;
    mutable int lookups = 0;
};

} // namespace tarvex_script::testing
