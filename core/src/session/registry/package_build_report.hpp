#pragma once

#include <map>
#include <string>
#include <vector>

namespace tarvex_core::session::registry {

/// An enabled package a script build of the session did not load.
struct LeftOutPackage {
    std::string specifier;
    /// What the session showed of why (e.g. "[package] x failed to load \u2014 Uncaught
    /// SyntaxError: …"); empty when it said nothing.
    std::string reason{};

    bool operator==(const LeftOutPackage&) const = default;
};

/// What one script build of the session made of the enabled packages.
struct PackageBuildReport {
    /// In lock order.
    std::vector<LeftOutPackage> left_out{};
    /// The packages it runs, by lock specifier: the version each runs at.
    std::map<std::string, std::string> running{};

    bool operator==(const PackageBuildReport&) const = default;
};

} // namespace tarvex_core::session::registry
