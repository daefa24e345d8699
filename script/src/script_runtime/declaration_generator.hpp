#pragma once

#include "error/error.hpp"
#include "json/record.hpp"

#include <map>
#include <string>
#include <vector>

namespace tarvex_script::script_runtime {

/// File name to text, in name order.
using SourceFiles = std::map<std::string, std::string>;

/// What the TypeScript compiler emitted for a package.
struct GeneratedDeclarations {
    /// Declaration file name (the source's path with a declaration extension, no leading "/")
    /// to its text.
    std::map<std::string, std::string> files;
    /// One text per compiler diagnostic, its message chain joined with "\n".
    std::vector<std::string> diagnostics;
    bool operator==(const GeneratedDeclarations&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<GeneratedDeclarations>) {
    namespace json = tarvex_platform::json;
    return json::record("GeneratedDeclarations",
                        json::field("files", &GeneratedDeclarations::files),
                        json::field("diagnostics", &GeneratedDeclarations::diagnostics));
}

/// Emits declaration files for `sources` with `extra_files` added (an extra file replaces a
/// source of the same name), running TypeScript with its standard lib files in a runtime of its
/// own: no extensions, nothing granted, no imports, in a private temporary folder removed
/// afterwards. The compiler reads and writes only in memory. Type errors are diagnostics, not
/// failures. Blocks the calling thread (a worker of the blocking pool) until done; it needs no
/// loop of the caller's. Fails with the step that failed ("serialize dts generator input",
/// "construct dts generator runtime", "dts shim", "load typescript.js", "bind ts", "set dts
/// input", "run dts driver", "parse dts driver output") and the cause.
[[nodiscard]] tarvex_platform::Result<GeneratedDeclarations>
generate_declarations(const SourceFiles& sources, const SourceFiles& extra_files);

} // namespace tarvex_script::script_runtime
