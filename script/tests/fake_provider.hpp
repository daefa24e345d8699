/*
 * Serves packages added by hand from memory to the loader tests. Both resolve calls log a
 * `Resolve` at once and hand over to the `answer` coroutine, which yields to the loop, then looks
 * for a planned failure and after that for the selected version. Selection takes two maps:
 * `selected_` gives a version, `by_version_` the package at that version. Home instances and code
 * imports are kept beside these and do not change what a resolve answers.
 */
#pragma once

#include "package_provider/package_provider.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace tarvex_script::testing {

/// A package provider over a fixed set of fetched packages that records what it was asked and
/// told. A resolve answers the package's selected version (the one added last) one turn of the
/// loop later, so loads waiting on it are really deferred.
class FakeProvider : public package_provider::PackageProvider {
public:
    using PackageRef = module_loader::PackageRef;
    using PackageReferrer = module_loader::PackageReferrer;
    using SharedPackage = package_provider::SharedPackage;
    using PackageError = tarvex_records::script_packages::PackageError;

    /// One resolve the provider was asked for.
    struct Resolve {
        PackageRef package;
        std::optional<PackageReferrer> requester;
        /// False for `resolve_package_unrecorded`.
        bool recorded = true;
        // Lets a test compare the whole log with an expected list, order and requesters included.
        bool operator==(const Resolve&) const = default;
    };

    package_provider::PackageFuture
    resolve_package(PackageRef package, std::optional<PackageReferrer> requester) override {
        // Logged here and not in `answer`, whose body does not start until it is awaited, so a
        // resolve that is dropped unawaited still shows. The package is copied because the next
        // line moves it away.
        resolves.push_back({.package = package, .requester = requester, .recorded = true});
        return answer(std::move(package));
    }

    SharedPackage package_at_version(const PackageRef& package,
                                     std::string_view version) const override {
        auto found = by_version_.find({package.owner, package.name, std::string(version)});
        return found == by_version_.end() ? nullptr : found->second;
    }

    SharedPackage provided_package(const PackageRef& package) const override {
        // Also counts resolves that get past the failure check, since `answer` looks its package
        // up through this method. A call to `package_at_version` alone is not counted.
        ++lookups;
        auto selected = selected_.find(package);
        if (selected == selected_.end()) return nullptr;
        return package_at_version(package, selected->second);
    }

    tarvex_records::script_packages::PackagePermissions package_set_permissions() const override {
        return set_permissions;
    }

    std::vector<PackageRef> provided_package_refs() const override {
        std::vector<PackageRef> refs;
        for (const auto& [key, package] : by_version_)
            refs.push_back({std::get<0>(key), std::get<1>(key)});
        // Dropping adjacent repeats is enough without a sort: the map orders its keys by owner,
        // name and version, so versions of one package stand together. With kit 1.0.0, kit 1.2.0
        // and tools 1.0.0 the list [kit, kit, tools] becomes [kit, tools].
        const auto [first, last] = std::ranges::unique(refs);
        refs.erase(first, last);
        return refs;
    }

    package_provider::PackageFuture resolve_package_unrecorded(PackageRef package) override {
        resolves.push_back({.package = package, .requester = std::nullopt, .recorded = false});
        return answer(std::move(package));
    }

    void set_home_instances(std::vector<PackageRef> packages) override {
        home_.set(std::move(packages));
    }

    bool is_home_instance(const PackageRef& package) const override {
        return home_.contains(package);
    }

    void record_package_code_import(const PackageRef& package) override {
        package_provider::record_code_import(package_code_imports_, package);
    }

    std::vector<PackageRef> package_code_imports() const override { return package_code_imports_; }

    void record_local_code_import(const PackageRef& package) override {
        package_provider::record_code_import(local_code_imports_, package);
    }

    std::vector<PackageRef> local_code_imports() const override { return local_code_imports_; }

    /// Adds `package` at its version and selects that version for its owner and name.
    void add(package_provider::ProvidedPackage package) {
        // Call order decides, not the version number: adding 2.0.0 and then 1.0.0 leaves 1.0.0
        // selected, with 2.0.0 still found by `package_at_version`.
        selected_[{package.owner, package.name}] = package.version;
        auto key = std::make_tuple(package.owner, package.name, package.version);
        by_version_[std::move(key)] =
            std::make_shared<const package_provider::ProvidedPackage>(std::move(package));
    }

    /// Makes every later resolve of `package` fail with `error`.
    void fail(const PackageRef& package, PackageError error) {
        failures_.insert_or_assign(package, std::move(error));
    }

    std::vector<Resolve> resolves;
    tarvex_records::script_packages::PackagePermissions set_permissions;
    mutable int lookups = 0;

private:
    // Takes the package by value so that it lives in the coroutine frame across the suspension.
    // The maps are read through `this` after that point, so the provider must outlive the awaited
    // future.
    package_provider::PackageFuture answer(PackageRef package) {
        const auto executor = co_await boost::asio::this_coro::executor;
        co_await boost::asio::post(executor, boost::asio::use_awaitable);
        // A planned failure wins even over a package that was added.
        if (auto failure = failures_.find(package); failure != failures_.end()) {
            co_return std::unexpected(failure->second);
        }
        if (SharedPackage found = provided_package(package)) co_return found;
        co_return std::unexpected(
            PackageError{PackageError::NotFound{"tarvex://" + package.owner + "/" + package.name}});
    }

    std::map<std::tuple<std::string, std::string, std::string>, SharedPackage> by_version_;
    std::map<PackageRef, std::string> selected_;
    std::map<PackageRef, PackageError> failures_;
    package_provider::HomeInstances home_;
    std::vector<PackageRef> package_code_imports_;
    std::vector<PackageRef> local_code_imports_;
};

} // namespace tarvex_script::testing
