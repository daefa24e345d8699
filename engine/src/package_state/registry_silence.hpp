#pragma once

#include "cloud_api/cloud_error.hpp"

#include <chrono>
#include <string_view>

// Whether a package registry was lately found not answering, for every session of the program:
// once one request goes unanswered, the sessions' package loads take this device's copies for a
// while instead of each waiting for the registry in turn, with its packages down meanwhile.
// Kept per registry address; any thread.

namespace tarvex_engine::package_state {

/// How long a registry that left a request unanswered is not asked again unless it answers.
inline constexpr std::chrono::seconds kRegistrySilenceKept{60};

/// Notes how the registry at `base_url` met a request: `failure` none when it answered, else
/// the call's error. Only a request that got no answer at all (refused, timed out) counts as
/// silence; an HTTP status is an answer.
void note_registry_reply(std::string_view base_url,
                         const tarvex_cloud::cloud_api::CloudError* failure);

/// Whether the registry at `base_url` left a request unanswered within `kRegistrySilenceKept`
/// and has answered none since.
[[nodiscard]] bool registry_recently_silent(std::string_view base_url);

/// The error a request that is not sent to a silent registry fails with.
[[nodiscard]] tarvex_cloud::cloud_api::CloudError registry_silent_error();

} // namespace tarvex_engine::package_state
