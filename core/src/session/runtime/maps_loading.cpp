/*
 * Loads the session's map areas through the mapper and reports progress and outcome as echoed
 * lines. A load ends in exactly one further line: a warning on failure, a note that there are no
 * maps, or the summary with counts and time.
 */
#include "session/runtime/maps_loading.hpp"

#include "mapper/mapper.hpp"
#include "session/runtime/runtime_output.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace tarvex_core::session::runtime {
namespace {

using tarvex_cloud::cloud_api::CloudError;

constexpr std::string_view kSignInText =
    "Maps are unavailable. Sign in or create a tarvex account to use this feature.";

} // namespace

std::string maps_loaded_text(std::size_t areas, std::size_t shared,
                             std::chrono::milliseconds took) {
    // The split appears only when something is shared: 5 areas with 2 shared read "(3 owned, 2
    // shared)". shared must not exceed areas, or the unsigned subtraction wraps.
    const std::string counts =
        shared == 0 ? std::string() : fmt::format(" ({} owned, {} shared)", areas - shared, shared);
    return fmt::format("Loaded {} map area{}{} in {}ms.", areas, areas == 1 ? "" : "s", counts,
                       took.count());
}

boost::asio::awaitable<void> load_session_maps(SessionRuntimeState& state) {
    if (!state.mapper) co_return;
    // From the session's request for its maps: the line times the whole load.
    const auto started = std::chrono::steady_clock::now();
    runtime_echo_text(state, "Loading maps...");
    // The coroutine may suspend here and uses state afterwards, so state must outlive it.
    auto loaded = co_await tarvex_maps::mapper::mapper_load_areas(state.mapper);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    if (!loaded) {
        const CloudError& error = loaded.error();
        // Both errors mean an account is needed, so they get the sign-in text; others show their
        // own text.
        if (error.is<CloudError::Authentication>() || error.is<CloudError::NotSignedIn>()) {
            runtime_echo_warning(state, kSignInText);
        } else {
            runtime_echo_warning(state, "Failed to load maps: " + cloud_error_text(error));
        }
        co_return;
    }
    const auto& reports = loaded->reports;
    if (reports.empty()) {
        runtime_echo_text(state, "No maps to load.");
        co_return;
    }
    const auto shared = static_cast<std::size_t>(std::count_if(
        reports.begin(), reports.end(), [](const auto& report) { return report.shared; }));
    runtime_echo_text(state, maps_loaded_text(reports.size(), shared, took));
}

} // namespace tarvex_core::session::runtime
