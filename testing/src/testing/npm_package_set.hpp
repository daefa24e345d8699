#pragma once

#include "testing/npm_registry.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvex_testing {

/// The shape of a seeded set of npm packages like the ones scripts import: some imported
/// directly, the rest their shared dependencies; half ES modules, half CommonJS; each with a long
/// history of versions (large registry documents) and far more files than the code imported.
struct NpmPackageSetShape {
    int packages = 55;
    int imported = 39;
    /// What the newest versions of all packages hold unpacked, together.
    std::size_t unpacked_bytes = 115 * 1024 * 1024;
    /// Versions each package's registry document lists; only the newest is downloaded.
    int versions = 120;
    std::uint32_t seed = 43;
};

/// What a script imports of a published set.
struct NpmPackageSet {
    /// The imported packages' names.
    std::vector<std::string> imported;
    /// An ES module importing every one of them, which throws unless each gave its value.
    std::string main_module;
};

/// Publishes a set of `shape` on `registry`; the same seed gives the same packages.
[[nodiscard]] NpmPackageSet publish_npm_package_set(NpmRegistryFixture& registry,
                                                    const NpmPackageSetShape& shape);

} // namespace tarvex_testing
