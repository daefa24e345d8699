#pragma once

#include "discovery/read_inspector_targets.hpp"
#include "error/error.hpp"

#include <optional>
#include <span>
#include <string>

namespace tarvex_inspector::program {

/// Where the front end's page comes from, which decides how its failure to load is told.
enum class FrontEndSource { Embedded, Template };

/// Whether the run ends after printing or opens the window.
enum class RunMode { PrintOnly, Window };

/// What discovery found, ready to print and show.
struct FoundFrontEnd {
    std::string ws;
    std::string url;
    FrontEndSource source = FrontEndSource::Embedded;
    RunMode mode = RunMode::Window;
};

/// The steps before any window: reads `arguments` (after the program name), runs discovery on
/// their address and builds the front end's URL from `frontend_template` (none: the embedded
/// front end). Fails with the usage error, before any connection, or discovery's error.
[[nodiscard]] tarvex_platform::Result<FoundFrontEnd>
find_front_end(std::span<const std::string> arguments,
               const std::optional<std::string>& frontend_template,
               discovery::DiscoveryTiming timing = {});

} // namespace tarvex_inspector::program
