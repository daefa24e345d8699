#pragma once

#include "module_loader/package_specifier.hpp"
#include "package_provider/package_provider.hpp"
#include "typescript/syntax_tree.hpp"

#include <boost/asio/awaitable.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_script::module_loader {

/// What taking the handle exports out of a module did.
struct StrippedExports {
    std::string source;
    /// Export names taken away, in the order of the edits; empty when nothing changed.
    std::vector<std::string> removed;
};

/// `source` (a parsed module, `tree` its syntax tree) with the export of every interop handle
/// binding taken away, each line kept on its line number: `export` before a declaration that
/// declares a handle becomes spaces (the whole statement stops being exported), `export default
/// <handle>` is blanked, and `export { ... }` lists lose their handle specifiers (rewritten on
/// one line, followed by the line feeds they spanned). Re-exports with `from` and `export *`
/// stay.
[[nodiscard]] StrippedExports strip_handle_exports(const tarvex_jsrt::typescript::SyntaxTree& tree,
                                                   std::string_view source);

/// One space per character of `text`, carriage returns and line feeds kept as they are.
[[nodiscard]] std::string blank_source_range(std::string_view text);

/// The code-imported copy of a package's entry module does not hand out the package's interop
/// handles, which belong to its home instance: when `is_entry_module` and the provider does not
/// count `package` as a home instance, their exports are stripped (parsing on the tooling
/// thread), the code import is recorded and the removed names are logged. Anything else, a
/// text that does not parse included, comes back unchanged.
[[nodiscard]] boost::asio::awaitable<std::string>
strip_interop_exports(std::shared_ptr<package_provider::PackageProvider> provider,
                      PackageRef package, std::string specifier, std::string source,
                      bool is_entry_module,
                      std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling);

} // namespace tarvex_script::module_loader
