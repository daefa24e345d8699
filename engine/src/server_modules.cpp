/*
 * Turns one server's folder under the home directory into what an engine build starts from: module
 * URLs, enabled package specifiers split by trust, and the isolate for each package key.
 * `load_server_modules` collects the typings packages first, since they are what it then writes
 * into the server folder, and afterwards lists the modules and reads the lock. Problems are logged
 * and the load goes on, except that a server folder path that cannot be formed ends it with just
 * the typings packages filled in. `home_uses_scripts` puts a yes-or-no question to the same
 * folders and locks and stops at the first hit.
 */
#include "server_modules.hpp"

#include "editor_mirror.hpp"
#include "logging/log.hpp"
#include "module_loader/package_specifier.hpp"
#include "modules/specifier.hpp"
#include "script_packages/package_lock.hpp"

#include <algorithm>
#include <system_error>

namespace tarvex_engine {

using tarvex_core::session::runtime::HomeIsolate;
using tarvex_core::session::runtime::lowercase_owner_name;

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_engine"};

// The match is case-sensitive and asks for no stem: `.js` alone counts and so does `a.d.ts`, but
// `a.JS` and `a.mjs` do not.
bool is_module_file_name(std::string_view name) {
    if (name.size() >= 3 && (name.ends_with(".js") || name.ends_with(".ts"))) return true;
    return name.size() >= 4 && (name.ends_with(".jsx") || name.ends_with(".tsx"));
}

std::vector<std::string> user_modules(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::directory_iterator listing(folder, error);
    if (error) {
        // A server without a modules folder is an ordinary case and gives an empty list silently;
        // other errors give the same list with a warning.
        if (error != std::errc::no_such_file_or_directory) {
            logging::warn(kLog, "Could not read modules directory {}: {}", folder.string(),
                          error.message());
        }
        return {};
    }
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::directory_entry& entry : listing) {
        // A link could lead the main isolate's code anywhere; only plain files are modules.
        if (entry.is_symlink(error) || !entry.is_regular_file(error)) continue;
        if (is_module_file_name(entry.path().filename().string())) files.push_back(entry.path());
    }
    // Directory listings come in no particular order, so sorting keeps the module order the same
    // from run to run. Bytes are compared: `10.js` comes before `2.js`, and `B.js` before `a.js`.
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
        return a.filename().string() < b.filename().string();
    });
    std::vector<std::string> urls;
    for (const std::filesystem::path& file : files) {
        // Entries carry the path of the folder they were listed from, so a relative `home` makes
        // each file relative and leaves the result empty.
        if (!file.is_absolute()) {
            logging::warn(kLog, "Skipping module with non-file path: {}", file.filename().string());
            continue;
        }
        urls.push_back(tarvex_jsrt::modules::file_url_from_path(file));
    }
    return urls;
}

void add_lock_entries(ServerModules& modules, const std::filesystem::path& home,
                      std::string_view server) {
    auto lock = tarvex_records::script_packages::package_lock_load(home, server);
    if (!lock) {
        logging::warn(kLog, "Failed to load package lockfile for {}: {}", server,
                      lock.error().full_text());
        return;
    }
    for (tarvex_records::script_packages::LockedPackage& entry : lock->packages) {
        if (!entry.enabled) continue;
        // Parsing comes before the `push_back` below, which moves the specifier out of the entry.
        // The key holds no version, so of two enabled entries for the same package the later one
        // decides the isolate, while both stay in the lists.
        if (auto parsed = parse_specifier(entry.specifier))
            modules.package_sandboxing.insert_or_assign(package_key(parsed->owner, parsed->name),
                                                        entry.trusted ? HomeIsolate::Main
                                                                      : HomeIsolate::Own);
        (entry.trusted ? modules.trusted_packages : modules.sandboxed_packages)
            .push_back(std::move(entry.specifier));
    }
}

} // namespace

bool home_uses_scripts(const std::filesystem::path& home) {
    // With an error code, a home that cannot be opened yields an end iterator, so the loop is
    // skipped and the answer is false.
    std::error_code error;
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(home, error)) {
        if (!entry.is_directory(error)) continue;
        const std::string server = entry.path().filename().string();
        if (!user_modules(entry.path() / "modules").empty()) return true;
        auto lock = tarvex_records::script_packages::package_lock_load(home, server);
        if (lock && std::ranges::any_of(lock->packages,
                                        [](const auto& package) { return package.enabled; })) {
            return true;
        }
    }
    return false;
}

std::optional<tarvex_script::module_loader::PackageSpecifier>
parse_specifier(std::string_view specifier) {
    auto parsed = tarvex_script::module_loader::parse_package_specifier(specifier);
    auto* package = std::get_if<tarvex_script::module_loader::PackageSpecifier>(&parsed);
    if (!package) return std::nullopt;
    return std::move(*package);
}

PackageKey package_key(std::string_view owner, std::string_view name) {
    return lowercase_owner_name(owner, name);
}

ServerModules
load_server_modules(const std::filesystem::path& home, std::string_view server,
                    boost::asio::io_context& io,
                    const std::shared_ptr<tarvex_jsrt::typescript::Tooling>& tooling) {
    ServerModules modules;
    modules.typings_packages = collect_typings_packages(home, server, io, tooling);
    auto server_folder = tarvex_records::script_packages::home_path_join(home, server);
    if (!server_folder) {
        logging::warn(kLog, "Failed to write script tsconfig for {}: {}", server,
                      server_folder.error().full_text());
        return modules;
    }
    // Typings only serve the editor, so unlike a missing folder path a failed write does not keep
    // the modules and packages from loading.
    if (auto written =
            tarvex_records::typings::write_editor_typings(*server_folder, modules.typings_packages);
        !written) {
        logging::warn(kLog, "Failed to write script tsconfig for {}: {}", server,
                      written.error().full_text());
    }
    modules.modules = user_modules(*server_folder / "modules");
    add_lock_entries(modules, home, server);
    return modules;
}

} // namespace tarvex_engine
