#pragma once

#include "module_loader/package_specifier.hpp"
#include "ops_state.hpp"
#include "typings/editor_typings.hpp"

#include <boost/asio/io_context.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_engine {

using tarvex_core::session::runtime::HomeIsolate;

/// What a server's folder contributes to one engine build.
struct ServerModules {
    /// `file:` URLs of the plain `.js`, `.ts`, `.jsx` and `.tsx` files directly in the server's
    /// `modules` folder, in byte order of their names.
    std::vector<std::string> modules;
    /// Specifiers of the enabled lock entries, as stored, in lock order.
    std::vector<std::string> trusted_packages;
    std::vector<std::string> sandboxed_packages;
    /// The installed packages the editor typings describe.
    std::vector<tarvex_records::typings::TypingsPackage> typings_packages;
    /// Where each enabled package runs, by package key; specifiers that do not parse have no
    /// entry.
    std::map<PackageKey, HomeIsolate> package_sandboxing;
};

/// Reads the server's modules and lock file and refreshes its editor typings. Never fails:
/// each problem is logged as a warning and leaves only its own list empty.
[[nodiscard]] ServerModules
load_server_modules(const std::filesystem::path& home, std::string_view server,
                    boost::asio::io_context& io,
                    const std::shared_ptr<tarvex_jsrt::typescript::Tooling>& tooling);

/// Whether some server below `home` has a module or an enabled package for its sessions to
/// run; a folder or lock that cannot be read counts as none. Reads no module.
[[nodiscard]] bool home_uses_scripts(const std::filesystem::path& home);

/// The specifier's package, or nothing when the text is no package specifier.
[[nodiscard]] std::optional<tarvex_script::module_loader::PackageSpecifier>
parse_specifier(std::string_view specifier);

/// A package's key: owner and name with ASCII letters lower-cased.
[[nodiscard]] PackageKey package_key(std::string_view owner, std::string_view name);

} // namespace tarvex_engine
