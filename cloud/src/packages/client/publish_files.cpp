/*
 * Turns a local package folder into the parts a publish sends, and finds reasons to refuse it. The
 * functions share no state and do not call one another: the caller loads the package, then passes
 * its manifest and files to the others. The subpath from `publish_entry_subpath` is in the form
 * `publish_modules` expects for its entry. Nothing here sends a request.
 */
#include "packages/client/publish_files.hpp"

#include "files/safe_join.hpp"
#include "script_packages/dependency_spec.hpp"
#include "semver/version.hpp"

#include <system_error>

namespace tarvex_cloud::packages::client {
namespace {

namespace fs = std::filesystem;
namespace json = tarvex_platform::json;
using tarvex_platform::Error;
using tarvex_platform::Result;
using tarvex_records::script_packages::LocalPackage;
using tarvex_records::script_packages::PackageManifest;
using tarvex_records::script_packages::PackageParameter;

// `symlink_status` describes the link itself instead of its target, so a link to a folder is not a
// directory here. With the error code overload a missing path gives false instead of an exception.
bool is_unlinked_folder(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::directory && !error;
}

bool is_unlinked_file(const fs::path& path) {
    std::error_code error;
    return fs::symlink_status(path, error).type() == fs::file_type::regular && !error;
}

// Searches depth first in declared order, testing a parameter before its fields, so the outermost
// match on a path is the one named. The pointer leads into the caller's list.
const PackageParameter* secret_with_default(const std::vector<PackageParameter>& parameters) {
    for (const PackageParameter& parameter : parameters) {
        if (parameter.secret && parameter.default_value) return &parameter;
        if (const PackageParameter* inner = secret_with_default(parameter.fields)) return inner;
    }
    return nullptr;
}

} // namespace

Result<std::optional<LocalPackage>>
load_publishable_package(const fs::path& home, std::string_view server, std::string_view package) {
    auto packages = tarvex_records::script_packages::packages_dir(home, server);
    if (!packages) return std::unexpected(std::move(packages.error()));
    auto folder = tarvex_platform::files::safe_join(*packages, package);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // A missing or linked package gives an empty optional, while a failure to work out its path is
    // an error, so callers can tell the two apart. The test comes before the load, which then
    // never starts on a linked folder.
    if (!is_unlinked_folder(*folder) || !is_unlinked_file(*folder / "tarvex.package.json")) {
        return std::nullopt;
    }
    auto loaded = tarvex_records::script_packages::local_package_load(home, server, package);
    // The result and the optional inside it are both tested before the package is touched.
    if (loaded && *loaded && !is_unlinked_file(*folder / "README.md")) (*loaded)->readme.reset();
    return loaded;
}

std::string publish_entry_subpath(const PackageManifest& manifest) {
    // The default applies only when the manifest names no entry. `interop_check_warnings` assumes
    // the same name for older versions, so change both together.
    return manifest.entry.value_or("index.ts");
}

std::vector<PublishModule>
publish_modules(const std::vector<tarvex_records::script_packages::PackageFile>& files,
                std::string_view entry) {
    std::vector<PublishModule> modules;
    modules.reserve(files.size());
    for (const auto& file : files) {
        // The entry is compared as plain text: "./index.ts" would not mark "index.ts".
        modules.push_back(
            {.subpath = file.path,
             .bytes = file.content,
             .media_type = std::string(
                 tarvex_records::script_packages::package_file_mime_type(fs::path(file.path))),
             .is_entry = file.path == entry});
    }
    return modules;
}

// Writes the manifest and parses the text back, so the value has exactly the shape
// `package_manifest_to_json` defines and no second mapping has to be kept in step.
Result<json::Value> publish_manifest_value(const PackageManifest& manifest) {
    json::Writer writer({.layout = json::Layout::Compact});
    tarvex_records::script_packages::package_manifest_to_json(writer, manifest);
    auto text = std::move(writer).finish();
    if (!text) return std::unexpected(Error("serialize package manifest", std::move(text.error())));
    auto value = json::parse(*text);
    if (!value)
        return std::unexpected(Error("serialize package manifest", std::move(value.error())));
    return std::move(*value);
}

// Gives one reason at a time, in the order version, secrets, dependencies.
std::optional<std::string> publish_stop_text(const PackageManifest& manifest) {
    const auto version = tarvex_platform::semver::parse(manifest.version);
    // Build metadata is valid in a semantic version, so parsing alone would let "1.2.0+5" through;
    // "1.2.0-beta" passes both tests.
    if (!version || !version->build.empty()) {
        return "publish version \u201c" + manifest.version + "\u201d: not a valid semver version";
    }
    if (const PackageParameter* secret = secret_with_default(manifest.params)) {
        return "secret parameter \u201c" + secret->key +
               "\u201d has a default; secrets are never published";
    }
    for (const auto& dependency :
         tarvex_records::script_packages::parse_dependency_list(manifest.dependencies)) {
        if (dependency.owner == "local") {
            return "lock dependency local/" + dependency.name +
                   ": a local package can't be published as a dependency";
        }
    }
    return std::nullopt;
}

} // namespace tarvex_cloud::packages::client
