/*
 * Remembers, for the whole process, when each registry address last left a request unanswered.
 * Callers ask before a request and report its outcome afterwards, and one mutex guards both steps'
 * access to the map.
 */
#include "package_state/registry_silence.hpp"

#include <map>
#include <mutex>
#include <string>

namespace tarvex_engine::package_state {
namespace {

using Clock = std::chrono::steady_clock;

struct SilenceCell {
    std::mutex lock;
    /// When each silent registry last left a request unanswered.
    std::map<std::string, Clock::time_point, std::less<>> silent_since;
};

SilenceCell& silence_cell() {
    // Created on first use, which the language makes thread-safe.
    static SilenceCell cell;
    return cell;
}

// The HTTP client reports a status it got as "HTTP <code>": the registry did answer then.
bool went_unanswered(const tarvex_cloud::cloud_api::CloudError& failure) {
    const auto* network = failure.as<tarvex_cloud::cloud_api::CloudError::Network>();
    return network != nullptr && !network->text.starts_with("HTTP ");
}

} // namespace

void note_registry_reply(std::string_view base_url,
                         const tarvex_cloud::cloud_api::CloudError* failure) {
    SilenceCell& cell = silence_cell();
    const std::scoped_lock guard(cell.lock);
    // "HTTP 503" clears the entry just as success does; a network error without that prefix
    // restarts the period.
    if (failure == nullptr || !went_unanswered(*failure)) {
        if (const auto found = cell.silent_since.find(base_url); found != cell.silent_since.end())
            cell.silent_since.erase(found);
        return;
    }
    cell.silent_since.insert_or_assign(std::string(base_url), Clock::now());
}

bool registry_recently_silent(std::string_view base_url) {
    SilenceCell& cell = silence_cell();
    const std::scoped_lock guard(cell.lock);
    const auto found = cell.silent_since.find(base_url);
    // An entry 59 seconds old still counts, one of exactly 60 does not. Expired entries stay until
    // an answer erases them or new silence overwrites them.
    return found != cell.silent_since.end() && Clock::now() - found->second < kRegistrySilenceKept;
}

tarvex_cloud::cloud_api::CloudError registry_silent_error() {
    using tarvex_cloud::cloud_api::CloudError;
    return CloudError{CloudError::Network{
        "the package registry did not answer a moment ago; not asked again yet"}};
}

} // namespace tarvex_engine::package_state
