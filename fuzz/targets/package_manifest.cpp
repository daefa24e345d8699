// A package manifest: what its reader accepts, the manifest writer writes and the reader reads
// back equal, in both layouts; refusals name a place inside the text.
#include "script_packages/package_manifest.hpp"

#include "support/json_checks.hpp"
#include "support/record_checks.hpp"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace records = tarvex_records;
    namespace json = tarvex_platform::json;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto manifest = records::script_packages::package_manifest_from_json(text);
    if (!manifest) {
        tarvex_fuzz::require_position_inside(manifest.error(), text);
        return 0;
    }
    for (const json::Layout layout : {json::Layout::Compact, json::Layout::Pretty}) {
        json::Writer writer({.layout = layout});
        records::script_packages::package_manifest_to_json(writer, *manifest);
        auto written = std::move(writer).finish();
        tarvex_fuzz::require(written.has_value(), "a manifest read from text writes out");
        tarvex_fuzz::require_reads_back(
            *manifest, records::script_packages::package_manifest_from_json(*written), *written);
    }
    return 0;
}
