#pragma once

#include "npm_resolver/snapshot.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace tarvex_script::npm_resolver {

/// The npm resolutions earlier runtimes over one npm cache folder made: each import's
/// requirement text with the package graph it resolved to. A later runtime takes an import's
/// graph from here and reads no registry document for it; a new requirement text resolves as
/// usual and is added. Kept in ".resolution-lock.json" in the cache folder.
class ResolutionLock {
public:
    /// Reads the lock of `cache_root`; a missing or unreadable file is an empty lock.
    [[nodiscard]] static ResolutionLock read(const std::filesystem::path& cache_root);

    /// `snapshot` with `requirement`'s locked graph added: its root and every package it reaches.
    /// Nothing when the lock has no whole graph for it.
    [[nodiscard]] std::optional<NpmSnapshot> take(NpmSnapshot snapshot,
                                                  const NpmPackageReq& requirement) const;

    /// Adds the roots and packages of `snapshot` and writes the lock; a failed write only logs,
    /// since the next start then resolves again.
    void record(const NpmSnapshot& snapshot);

    [[nodiscard]] const NpmSnapshot& locked() const { return locked_; }

private:
    std::filesystem::path file_;
    NpmSnapshot locked_;
};

} // namespace tarvex_script::npm_resolver
