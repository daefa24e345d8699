// A server's package lock file, read through its loader from a server folder in the private
// temporary folder: what the loader accepts, the saver writes and the loader reads back equal.
#include "script_packages/package_lock.hpp"

#include "support/record_checks.hpp"
#include "support/temp_folder.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace records = tarvex_records;
    constexpr std::string_view kServer = "fuzzed";
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = tarvex_fuzz::put_temp_file(
        std::filesystem::path("home") / kServer / records::script_packages::kPackageLockFileName,
        text);
    const std::filesystem::path home = tarvex_fuzz::private_temp_folder() / "home";
    auto lock = records::script_packages::package_lock_load(home, kServer);
    if (!lock) return 0;
    tarvex_fuzz::require_saved_and_read_back(
        *lock, records::script_packages::package_lock_save(home, kServer, lock->packages), file,
        [&] { return records::script_packages::package_lock_load(home, kServer); });
    return 0;
}
