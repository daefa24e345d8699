#pragma once

#include "error/error.hpp"

#include <boost/asio/awaitable.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvex_script::npm_resolver {

/// What a CommonJS file exports as far as reading it can tell.
struct CjsExports {
    /// Names assigned to `exports` or `module.exports`.
    std::vector<std::string> exports;
    /// Specifiers whose exports it passes on (`module.exports = require("x")` and its kin).
    std::vector<std::string> reexports;
};

/// Reads `source` with the embedded cjs-module-lexer on a thread and isolate of its own, shared by
/// the whole process, so the awaiting runtime thread goes on meanwhile. Fails with the lexer's
/// error (a syntax it cannot follow).
[[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<CjsExports>>
analyse_commonjs(std::string source);

/// As `analyse_commonjs`, keeping each answer in `folder` under the digest of the text read, so a
/// later runtime reading the same file takes the answer without running the lexer. A folder
/// that cannot be written only loses the saving.
[[nodiscard]] boost::asio::awaitable<tarvex_platform::Result<CjsExports>>
analyse_commonjs_cached(std::string source, std::filesystem::path folder);

} // namespace tarvex_script::npm_resolver
