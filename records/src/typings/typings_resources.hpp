#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tarvex_records::typings {

/// One declaration file built into the program: its path inside the folder it is written to,
/// with "/" separators, and its bytes. Both views point into the program image and stay valid
/// for the life of the process.
struct TypingsFile {
    std::string_view path;
    std::string_view contents;
};

/// The folder below `.tarvex/types` that holds the script runtime's own declarations.
inline constexpr std::string_view kRuntimeTypingsFolder = "tarvex-jsrt";

/// The scripting API declaration files (`tarvex-params.d.ts`, ...), in the order they are
/// written. Their lines end with CR LF.
[[nodiscard]] std::span<const TypingsFile> api_typings();

/// The script runtime's declarations of the globals it offers, paths relative to their folder.
[[nodiscard]] std::span<const TypingsFile> runtime_typings();

/// The npm package @types/node, paths starting with "@types/node/".
[[nodiscard]] std::span<const TypingsFile> node_typings();

/// The text that names the runtime and Node declaration sets as built into this program: the
/// runtime's folder name, the @types/node version and a digest of both sets, so it changes
/// whenever either set does. One line, no surrounding white space.
[[nodiscard]] const std::string& runtime_types_marker();

} // namespace tarvex_records::typings
