/*
 * Copies an installed package into a new local one and, if the original was enabled, switches the
 * lock to the copy. copy_package obtains the package record, downloads the module bodies into
 * memory, builds the package in a scratch folder, renames that into place and updates the lock
 * last. A failing step returns an error text, and the ScratchFolder guards remove what was written
 * so far. copy_package_task runs this on the blocking pool and reports success or failure as
 * EditCopyFinished, while copy_name works out a name that no local package has.
 */
#include "windows/automations/edit_copy/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "json/writer.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_manifest.hpp"
#include "script_packages/package_names.hpp"
#include "text/ascii.hpp"
#include "uuid/uuid.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <system_error>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::automations::edit_copy {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
namespace packages = tarvex_cloud::packages::client;
namespace fs = std::filesystem;
using script_packages::LockedPackage;
using tarvex_cloud::account::client::run_cloud_call;
using tarvex_cloud::cloud_api::cloud_error_text;
using Failure = std::unexpected<std::string>;

// The relative path fits the package's final place, where it leads to the folder that holds the
// packages folder. Seen from the scratch folder it would point somewhere else.
constexpr std::string_view kTsconfig = "{ \"extends\": \"../../tsconfig.json\" }\n";

// A folder that is removed again unless kept.
class ScratchFolder {
public:
    // Only remembers the path; the folder need not exist yet, since remove_all treats a missing
    // path as nothing to do.
    explicit ScratchFolder(fs::path path) : path_(std::move(path)) {}
    // With two guards on one path, one could delete a folder the other was told to keep. Deleting
    // the copy operations leaves the class without move operations too.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    // An empty path marks a folder that was kept. Removal errors are dropped because a destructor
    // has no way to return them.
    ~ScratchFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    [[nodiscard]] const fs::path& path() const { return path_; }
    void keep() { path_.clear(); }

private:
    fs::path path_;
};

// Parent folders are created first, so a module at "lib/util.ts" gets its "lib" folder here.
// Folders that already exist are no error.
std::expected<void, std::string> write_file(const fs::path& path, std::string_view bytes) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    if (error) return Failure(fmt::format("create {}", path.parent_path().string()));
    if (!script_packages::fs_write_path_string(path, bytes)) {
        return Failure(fmt::format("write {}", path.string()));
    }
    return {};
}

// The module's place in `folder`, segment by segment; none for a subpath that would leave it.
std::optional<fs::path> module_path(const fs::path& folder, std::string_view subpath) {
    fs::path path = folder;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = subpath.find('/', start);
        // For the last segment `slash` is npos, and substr cuts the oversized count down to the
        // rest of the text. "lib/util.ts" yields "lib", then "util.ts". A leading, doubled or
        // trailing slash yields an empty segment, which is refused below, as is an empty subpath.
        const std::string_view segment = subpath.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == ".." ||
            segment.find_first_of("\\:") != std::string_view::npos ||
            script_packages::validate_file_name(segment)) {
            return std::nullopt;
        }
        path /= fs::path(segment);
        if (slash == std::string_view::npos) return path;
        start = slash + 1;
    }
}

// The value is parsed into a typed manifest and written out again, not passed through as it came.
// A manifest that doesn't parse therefore stops the copy before any folder is made.
std::expected<std::string, std::string> manifest_text(const tarvex_platform::json::Value& value) {
    auto manifest = script_packages::package_manifest_from_value(value);
    if (!manifest) return Failure("parse manifest: " + manifest.error().short_text());
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Pretty});
    script_packages::package_manifest_to_json(writer, *manifest);
    auto text = std::move(writer).finish();
    if (!text) return Failure("serialize forked manifest");
    return std::move(*text);
}

// Returns the error text, or nothing on success, so a caller must treat a value as failure.
std::optional<std::string> point_lock_at_copy(const fs::path& home, std::string_view server,
                                              const CopyRequest& request) {
    auto written = script_packages::package_lock_update(
        home, server, [&](script_packages::SharedPackageLock& lock) {
            const auto found =
                std::ranges::find(lock.packages, request.new_specifier, &LockedPackage::specifier);
            if (found == lock.packages.end()) {
                lock.packages.push_back(LockedPackage{.specifier = request.new_specifier});
            } else {
                // An entry may already exist under the copy's reference, always so when the copy
                // keeps the original's. It is reset in place, which avoids a second entry for the
                // same package.
                found->mode = script_packages::AutoUpdate{};
                found->enabled = true;
                found->installed_as_requirement = false;
            }
            // Looked up again because push_back may have moved the entries and left `found`
            // dangling. The reference is last used before the erase below, which can shift entries
            // as well.
            auto& copy =
                *std::ranges::find(lock.packages, request.new_specifier, &LockedPackage::specifier);
            copy.enabled = true;
            // When both references are equal, erasing would remove the very entry that was just
            // enabled.
            if (request.new_specifier != request.original_specifier) {
                std::erase_if(lock.packages, [&](const LockedPackage& entry) {
                    return entry.specifier == request.original_specifier;
                });
            }
            return tarvex_platform::Result<bool>(true);
        });
    if (!written) return written.error().message();
    return std::nullopt;
}

} // namespace

std::string copy_name(std::string_view specifier, std::span<const std::string> local_packages) {
    const std::string base(specifier.substr(
        specifier.rfind('/') == std::string_view::npos ? 0 : specifier.rfind('/') + 1));
    const auto taken = [&](std::string_view name) {
        return std::ranges::any_of(local_packages, [&](const std::string& local) {
            return tarvex_platform::text::equals_ignoring_ascii_case(local, name);
        });
    };
    if (!taken(base)) return base;
    for (int n = 2;; ++n) {
        std::string candidate = fmt::format("{}-{}", base, n);
        if (!taken(candidate)) return candidate;
    }
}

std::expected<CopyOutcome, std::string> copy_package(const packages::PackageApiClient& api,
                                                     const fs::path& home, std::string_view server,
                                                     const CopyRequest& request) {
    if (auto refused = script_packages::validate_package_name(request.name)) {
        return Failure(fmt::format("a copy can't be named {}: {}", request.name, *refused));
    }
    ResolvedPackageWire record;
    if (const auto* known = std::get_if<ResolvedPackageWire>(&request.source)) {
        record = *known;
        // The page's record was checked when it came; checked again, it is checked where used.
        if (auto checked = packages::check_resolved_package(record); !checked) {
            return Failure(cloud_error_text(checked.error()));
        }
    } else {
        const auto& wanted = std::get<VersionToResolve>(request.source);
        auto resolved = run_cloud_call(
            packages::packages_resolve(api, wanted.owner, wanted.name, wanted.version));
        if (!resolved) return Failure(cloud_error_text(resolved.error()));
        record = std::move(*resolved);
    }
    // Every body is held in memory before anything is written, so a download that fails on the
    // last module leaves the disk untouched.
    std::vector<std::pair<std::string, std::string>> bodies;
    for (const auto& module : record.modules) {
        auto body = run_cloud_call(packages::packages_fetch_module(
            api, module.content_url, module.content_hash, module.byte_size));
        if (!body) return Failure(cloud_error_text(body.error()));
        bodies.emplace_back(module.subpath, std::move(*body));
    }
    auto manifest = manifest_text(record.manifest);
    if (!manifest) return Failure(manifest.error());

    auto server_folder = script_packages::home_path_join(home, server);
    if (!server_folder) return Failure(server_folder.error().message());
    auto packages_folder = script_packages::packages_dir(home, server);
    if (!packages_folder) return Failure(packages_folder.error().message());
    const fs::path target = *packages_folder / fs::path(request.name);
    std::error_code error;
    // A path whose state cannot be read counts as taken.
    const fs::file_status present = fs::symlink_status(target, error);
    if (fs::exists(present) || !fs::status_known(present)) {
        return Failure(fmt::format("a package named {} already exists", request.name));
    }
    // Written beside the packages folder, so no half-written package is ever listed.
    ScratchFolder scratch(*server_folder /
                          fmt::format(".copy-{}", tarvex_platform::uuid::format_uuid(
                                                      tarvex_platform::uuid::random_uuid_v4())));
    fs::create_directories(scratch.path(), error);
    if (error) return Failure(fmt::format("create {}", scratch.path().string()));
    if (auto written = write_file(scratch.path() / "tarvex.package.json", *manifest); !written) {
        return Failure(written.error());
    }
    for (const auto& [subpath, body] : bodies) {
        // Skipped before write_file is reached, so a folder that would hold only declaration files
        // is not created.
        if (script_packages::is_ts_declaration_file(fs::path(subpath))) continue;
        const auto path = module_path(scratch.path(), subpath);
        if (!path) return Failure(fmt::format("module path {} leaves the package folder", subpath));
        if (auto written = write_file(*path, body); !written) return Failure(written.error());
    }
    if (auto written = write_file(scratch.path() / "tsconfig.json", kTsconfig); !written) {
        return Failure(written.error());
    }
    if (record.readme) {
        if (auto written = write_file(scratch.path() / "README.md", *record.readme); !written) {
            return Failure(written.error());
        }
    }
    // rename doesn't create missing parents, so the packages folder has to exist before the move,
    // even for the first local package.
    fs::create_directories(*packages_folder, error);
    if (error) return Failure(fmt::format("create {}", packages_folder->string()));
    fs::rename(scratch.path(), target, error);
    if (error) return Failure(fmt::format("a package named {} already exists", request.name));
    scratch.keep();
    // From here the finished folder is guarded in its final place: if the lock update fails, the
    // copy is removed again.
    ScratchFolder placed(target);
    // The lock changes only after the files are in place, so it isn't pointed at a copy that is
    // still being written.
    if (request.was_enabled) {
        if (auto failed = point_lock_at_copy(home, server, request)) return Failure(*failed);
    }
    placed.keep();
    // A disabled original gives LeftDisabled whatever the references are. Otherwise equal
    // references give Active and different ones ReplacedOriginal, matching the erase in
    // point_lock_at_copy.
    if (!request.was_enabled) return CopyOutcome::LeftDisabled;
    return request.new_specifier == request.original_specifier ? CopyOutcome::Active
                                                               : CopyOutcome::ReplacedOriginal;
}

Task copy_package_task(packages::PackageApiClient api, std::optional<fs::path> home,
                       std::string server, CopyRequest request) {
    // Copied out first because `request` is moved into the worker, while the finishing callback
    // still needs the name.
    std::string name = request.name;
    return task::perform(
        "edit_copy",
        [api = std::move(api), home = std::move(home), server = std::move(server),
         request = std::move(request)]() -> std::expected<CopyOutcome, std::string> {
            // A home that can't be obtained becomes an ordinary failed outcome, so the page hears
            // of it through EditCopyFinished like any other error.
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return Failure(held.error().message());
            return copy_package(api, *held, server, request);
        },
        [name = std::move(name)](std::expected<CopyOutcome, std::string> outcome) {
            return Message(EditCopyFinished{name, std::move(outcome)});
        },
        task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::edit_copy
