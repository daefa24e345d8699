// A package's permissions block: what its reader accepts, the writer writes and the reader
// reads back equal; refusals name a place inside the text.
#include "script_packages/permissions.hpp"

#include "support/json_checks.hpp"
#include "support/record_checks.hpp"

#include <cstdint>
#include <string_view>

namespace {

namespace records = tarvex_records;
namespace json = tarvex_platform::json;

// The block as a whole document: one value, then only white space.
tarvex_platform::Result<records::script_packages::PackagePermissions>
read_block(std::string_view text) {
    json::Reader reader(text);
    auto permissions = records::script_packages::package_permissions_from_json(reader);
    if (!permissions) return permissions;
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return permissions;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto permissions = read_block(text);
    if (!permissions) {
        tarvex_fuzz::require_position_inside(permissions.error(), text);
        return 0;
    }
    json::Writer writer({.layout = json::Layout::Compact});
    records::script_packages::package_permissions_to_json(writer, *permissions);
    auto written = std::move(writer).finish();
    tarvex_fuzz::require(written.has_value(), "a permissions block read from text writes out");
    tarvex_fuzz::require_reads_back(*permissions, read_block(*written), *written);
    return 0;
}
