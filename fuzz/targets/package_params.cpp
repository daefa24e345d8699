// A server's package parameter values file, read through its loader from a server folder in
// the private temporary folder: what the loader accepts, the saver writes and the loader reads
// back equal.
#include "script_packages/package_params.hpp"

#include "support/record_checks.hpp"
#include "support/temp_folder.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace records = tarvex_records;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path file = tarvex_fuzz::put_temp_file(
        std::filesystem::path("server") / records::script_packages::kPackageParamsFileName, text);
    const std::filesystem::path folder = file.parent_path();
    auto values = records::script_packages::package_params_load(folder);
    if (!values) return 0;
    tarvex_fuzz::require_saved_and_read_back(
        *values, records::script_packages::package_params_save(folder, *values), file,
        [&] { return records::script_packages::package_params_load(folder); });
    return 0;
}
