#pragma once

#include "typings/editor_typings.hpp"

#include <boost/asio/io_context.hpp>

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_engine {

/// The package's entry module among `modules`: `entry` itself when listed and not a declaration
/// file, else the first of index.ts, index.tsx, index.js, index.jsx and mod.ts that is listed.
[[nodiscard]] std::optional<std::string> resolve_module_index(std::string_view entry,
                                                              std::span<const std::string> modules);

/// The declaration file beside a module: "src/main.tsx" gives "src/main.d.ts" ("\" becomes "/").
[[nodiscard]] std::string module_dts_file_name(std::string_view module);

/// Whether the file name ends in ".d.ts", letter case aside, with a stem before it.
[[nodiscard]] bool is_dts_file(std::string_view path);

/// The interop handles a package's entry module declares, scanned on the tooling thread while
/// `io` runs; empty, with a warning, when the source does not parse.
[[nodiscard]] std::vector<tarvex_records::typings::InteropHandleDecl>
collect_package_interop_handles(boost::asio::io_context& io,
                                const std::shared_ptr<tarvex_jsrt::typescript::Tooling>& tooling,
                                std::string_view owner, std::string_view name,
                                std::string_view entry, std::string source);

} // namespace tarvex_engine
