/*
 * Holds one process-wide set of services behind a mutex and hands out copies of them, so any
 * thread can fetch or replace one. Engine configurations are put together from the values set at
 * that moment, so a later set call does not change a configuration already built. The registry
 * probe takes its client from the same place and reports the result to the package state code.
 */
#include "program_engine.hpp"

#include "account/client/account_handle.hpp"
#include "api_entry.hpp"
#include "package_state/registry_silence.hpp"
#include "packages/client/package_api_client.hpp"
#include "script_packages/dependency_spec.hpp"
#include "script_packages/package_lock.hpp"

#include <mutex>
#include <utility>

namespace tarvex_engine {

namespace {

struct ProgramCell {
    // Guards the three members below; hold it only to copy or replace one, not across a cloud
    // call.
    std::mutex lock;
    std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling;
    std::shared_ptr<const tarvex_cloud::packages::client::PackageApiClient> package_client;
    SecretStore secrets;
};

// The cell is built on the first call, which C++ makes thread-safe, so no start-up order between
// source files matters.
ProgramCell& program_cell() {
    static ProgramCell cell;
    return cell;
}

} // namespace

void set_program_tooling(std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling) {
    ProgramCell& cell = program_cell();
    const std::scoped_lock guard(cell.lock);
    // The old reference is dropped with the lock held. If it was the last one, the tooling's
    // destructor runs here and must not call back into these functions, as the mutex is not
    // recursive.
    cell.tooling = std::move(tooling);
}

std::shared_ptr<tarvex_jsrt::typescript::Tooling> program_tooling() {
    ProgramCell& cell = program_cell();
    const std::scoped_lock guard(cell.lock);
    return cell.tooling;
}

void set_program_package_client(
    std::shared_ptr<const tarvex_cloud::packages::client::PackageApiClient> client) {
    ProgramCell& cell = program_cell();
    const std::scoped_lock guard(cell.lock);
    cell.package_client = std::move(client);
}

std::shared_ptr<const tarvex_cloud::packages::client::PackageApiClient> program_package_client() {
    ProgramCell& cell = program_cell();
    const std::scoped_lock guard(cell.lock);
    return cell.package_client;
}

void set_program_secret_store(SecretStore store) {
    ProgramCell& cell = program_cell();
    const std::scoped_lock guard(cell.lock);
    cell.secrets = std::move(store);
}

SecretStore program_secret_store() {
    ProgramCell& cell = program_cell();
    const std::scoped_lock guard(cell.lock);
    return cell.secrets;
}

void ask_package_registry(const std::filesystem::path& home, std::string_view server) {
    // This copy keeps the client alive through the blocking call below, even if another thread
    // replaces it meanwhile.
    const auto client = program_package_client();
    if (!client) return;
    auto lock = tarvex_records::script_packages::package_lock_load(home, server);
    if (!lock) return;
    for (const auto& entry : lock->packages) {
        auto parts = tarvex_records::script_packages::parse_package_ref(entry.specifier);
        // Skips disabled entries, specifiers that do not parse and packages owned by "local". With
        // a disabled entry, a local one and then two enabled cloud ones, only the third is asked
        // about.
        if (!entry.enabled || !parts || parts->owner == "local") continue;
        auto answer = tarvex_cloud::account::client::run_cloud_call(
            tarvex_cloud::packages::client::packages_resolve(*client, std::move(parts->owner),
                                                             std::move(parts->name), std::nullopt));
        // Null stands for an answer; otherwise the pointer is into `answer`, valid only while that
        // lives.
        package_state::note_registry_reply(client->base_url, answer ? nullptr : &answer.error());
        // One reply is enough, whether it succeeded or failed, so the remaining entries are not
        // tried.
        return;
    }
}

EngineConfig program_engine_config() {
    // Each getter takes the lock by itself, so a set call running in parallel can fall between two
    // of these reads.
    return {.entries = api_entry_modules(),
            .tooling = program_tooling(),
            .package_client = program_package_client(),
            .secrets = program_secret_store()};
}

} // namespace tarvex_engine
