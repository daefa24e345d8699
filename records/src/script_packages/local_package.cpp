/*
 * Finds, loads and writes script packages kept as folders on disk, and classifies their files by
 * name. `packages_dir` and `package_folder` turn server and package names into paths for the
 * listing, loading and writing functions. Loading reads the manifest, then the readme, then walks
 * the folder tree with `collect_package_files`. `fs_write_path_string` and
 * `write_package_tsconfig_stub` take a finished path and join nothing, so their caller answers for
 * where it points.
 */
#include "script_packages/local_package.hpp"

#include "files/folders.hpp"
#include "files/read_file.hpp"
#include "files/safe_join.hpp"
#include "files/write_file_atomic.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

#include <algorithm>
#include <array>
#include <system_error>

namespace tarvex_records::script_packages {
namespace {

namespace files = tarvex_platform::files;
namespace text = tarvex_platform::text;
namespace fs = std::filesystem;
using tarvex_platform::Error;
using tarvex_platform::Result;

// A file of this name is what makes a folder a package: listing and loading both test for it. The
// file walk leaves it out because its content travels in `LocalPackage::manifest`.
constexpr std::string_view kManifestFile = "tarvex.package.json";
constexpr std::string_view kReadmeFile = "README.md";

// Build output, dependencies and editor settings: never part of what a package ships.
constexpr std::array<std::string_view, 7> kExcludedNames = {
    "build", "coverage", "dist", "node_modules", "out", "target", "tsconfig.json"};

constexpr std::string_view kPackageTsconfigText = "{ \"extends\": \"../../tsconfig.json\" }\n";

constexpr std::string_view kOctetStream = "application/octet-stream";

struct MediaType {
    std::string_view extension;
    std::string_view media_type;
};

// Extensions must be lower-case and without the dot, because `package_file_mime_type` folds the
// file's extension before looking it up. The array size has to follow the number of rows; too
// large a size would leave empty rows at the end.
constexpr std::array<MediaType, 27> kMediaTypes = {{
    {"js", "application/javascript"},
    {"jsx", "application/javascript"},
    {"mjs", "application/javascript"},
    {"cjs", "application/javascript"},
    {"ts", "application/typescript"},
    {"tsx", "application/typescript"},
    {"mts", "application/typescript"},
    {"json", "application/json"},
    {"wasm", "application/wasm"},
    {"html", "text/html"},
    {"htm", "text/html"},
    {"css", "text/css"},
    {"txt", "text/plain"},
    {"md", "text/plain"},
    {"wgsl", "text/plain"},
    {"glsl", "text/plain"},
    {"vert", "text/plain"},
    {"frag", "text/plain"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"svg", "image/svg+xml"},
    {"webp", "image/webp"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
    {"mp3", "audio/mpeg"},
}};

constexpr std::array<std::string_view, 3> kTypeScriptExtensions = {"ts", "mts", "cts"};

// The text after the last "."; none when there is no ".", when the only one starts the name
// (".gitignore") or when the name ends in one.
std::optional<std::string_view> extension_of(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    return name.substr(dot + 1);
}

// Compares the whole name with its letter case, so "dist" is excluded while "Dist" and "build.ts"
// are kept.
bool is_excluded_name(std::string_view name) {
    return name.starts_with('.') || std::ranges::find(kExcludedNames, name) != kExcludedNames.end();
}

// `status` follows links, so a link to a regular file counts. A path that cannot be examined gives
// false, the same answer as a missing file.
bool holds_regular_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error)) && !error;
}

// `path` below `root` as "/"-separated UTF-8, or the whole path when `root` is not a prefix.
std::string relative_text(const fs::path& root, const fs::path& path) {
    // Compares component by component, not by characters, so "/h/p" is no prefix of "/h/pq/x".
    // With the root "/h/p", the path "/h/p/src/a.ts" leaves `path_it` at "src" and gives
    // "src/a.ts".
    auto [root_end, path_it] = std::ranges::mismatch(root, path);
    const bool under_root = root_end == root.end();
    std::string out;
    for (auto it = under_root ? path_it : path.begin(); it != path.end(); ++it) {
        // When the whole path is written out, its first component may be "/" itself; the second
        // test keeps that from becoming "//h".
        if (!out.empty() && !out.ends_with('/')) out += '/';
        out += text::to_valid_utf8_lossy(it->string());
    }
    return out;
}

Result<fs::path> package_folder(const fs::path& home, std::string_view server,
                                std::string_view package) {
    auto packages = packages_dir(home, server);
    if (!packages) return packages;
    return files::safe_join(*packages, package);
}

} // namespace

Result<fs::path> packages_dir(const fs::path& home, std::string_view server) {
    auto server_folder = files::safe_join(home, server);
    if (!server_folder) return server_folder;
    return *server_folder / "packages";
}

Result<std::vector<std::string>> list_local_packages(const fs::path& home,
                                                     std::string_view server) {
    auto packages = packages_dir(home, server);
    if (!packages) return std::unexpected(std::move(packages.error()));
    std::error_code error;
    // A missing folder is an ordinary state, so it is told apart before listing. Other failures
    // fall through to `list_folder`, whose error is returned.
    if (fs::status(*packages, error).type() == fs::file_type::not_found) return {};
    auto entries = files::list_folder(*packages);
    if (!entries) return std::unexpected(std::move(entries.error()));

    std::vector<std::string> names;
    for (const files::FolderEntry& entry : *entries) {
        if (entry.kind != files::EntryKind::Folder) continue;
        if (!holds_regular_file(entry.path / kManifestFile)) continue;
        std::string name = entry.path.filename().string();
        // Skipped instead of repaired, since a name with replaced characters would no longer lead
        // back to its folder.
        if (!text::is_valid_utf8(name)) continue;
        names.push_back(std::move(name));
    }
    std::ranges::sort(names);
    return names;
}

Result<std::optional<LocalPackage>>
local_package_load(const fs::path& home, std::string_view server, std::string_view package) {
    auto folder = package_folder(home, server, package);
    if (!folder) return std::unexpected(std::move(folder.error()));
    const fs::path manifest_file = *folder / kManifestFile;
    // Tested before reading so that a folder without a manifest gives an empty optional, while a
    // manifest that exists but cannot be read is an error.
    if (!holds_regular_file(manifest_file)) return std::nullopt;

    auto manifest_text = files::read_text_file(manifest_file);
    if (!manifest_text) return std::unexpected(std::move(manifest_text.error()));
    auto manifest = package_manifest_from_json(*manifest_text);
    if (!manifest) {
        return std::unexpected(
            Error("invalid " + manifest_file.string() + ": " + manifest.error().short_text()));
    }
    // A failure here is not passed on: the readme is optional, and the result turns into an absent
    // value below.
    auto readme = files::read_text_file(*folder / kReadmeFile);

    std::vector<PackageFile> package_files;
    if (auto collected = collect_package_files(*folder, *folder, package_files); !collected)
        return std::unexpected(std::move(collected.error()));
    // Makes the order independent of the walk. Whole paths are compared, so "a-b/x" comes before
    // "a/x", because "-" sorts below "/".
    std::ranges::sort(package_files, {}, &PackageFile::path);
    return LocalPackage{.name = std::string(package),
                        .manifest = std::move(*manifest),
                        .readme = readme ? std::optional(std::move(*readme)) : std::nullopt,
                        .files = std::move(package_files)};
}

Result<void> collect_package_files(const fs::path& root, const fs::path& folder,
                                   std::vector<PackageFile>& out) {
    auto entries = files::list_folder(folder);
    if (!entries) return std::unexpected(std::move(entries.error()));
    for (const files::FolderEntry& entry : *entries) {
        // The repaired name serves only the comparisons; reading and descending use `entry.path`,
        // which keeps the original bytes.
        const std::string name = text::to_valid_utf8_lossy(entry.path.filename().string());
        if (is_excluded_name(name)) continue;
        // Only `File` breaks out to the reading code below; the other kinds go on to the next
        // entry or return. Skipping links also keeps a link to a parent folder from making the
        // walk endless.
        switch (entry.kind) {
        case files::EntryKind::Folder:
            // `root` is handed down unchanged, so files found at any depth get paths relative to
            // the top folder and not to their own.
            if (auto walked = collect_package_files(root, entry.path, out); !walked) return walked;
            continue;
        case files::EntryKind::File:
            break;
        case files::EntryKind::Symlink:
        // Sockets, pipes and devices: reading a pipe could wait forever.
        case files::EntryKind::Other:
            continue;
        }
        if (name == kReadmeFile || name == kManifestFile) continue;
        // Read as bytes because packages also hold images, audio and other files that are not
        // valid text.
        auto content = files::read_file_bytes(entry.path);
        if (!content) return std::unexpected(std::move(content.error()));
        out.push_back({.path = relative_text(root, entry.path),
                       .content = std::string(content->begin(), content->end())});
    }
    return {};
}

Result<void> write_local_package_file(const fs::path& home, std::string_view server,
                                      std::string_view package, std::string_view relative_path,
                                      std::string_view content) {
    auto folder = package_folder(home, server, package);
    if (!folder) return std::unexpected(std::move(folder.error()));
    // The path is settled before any folder is created, so a refused path leaves nothing behind on
    // disk.
    auto file = files::safe_join_relative(*folder, relative_path);
    if (!file) return std::unexpected(std::move(file.error()));
    if (auto created = files::create_dirs(file->parent_path()); !created) return created;
    return files::write_file_atomic(*file, content);
}

Result<void> fs_write_path_string(const fs::path& path, std::string_view text) {
    return files::write_file_atomic(path, text);
}

Result<void> write_package_tsconfig_stub(const fs::path& path) {
    return files::write_file_atomic(path, kPackageTsconfigText);
}

bool is_ts_declaration_file(const fs::path& path) {
    const std::string name = path.filename().string();
    // The views taken from here on point into `name`, so it has to stay alive and unchanged until
    // the last comparison.
    const std::optional<std::string_view> extension = extension_of(name);
    if (!extension) return false;
    const bool typescript = std::ranges::any_of(kTypeScriptExtensions, [&](std::string_view ts) {
        return text::equals_ignoring_ascii_case(*extension, ts);
    });
    if (!typescript) return false;
    // Drops the extension and its dot: "types.d.ts" has 10 characters, and 10 - 2 - 1 = 7 leaves
    // "types.d", whose own extension is "d". For ".d.ts" the stem is ".d", where the only dot
    // comes first, so `extension_of` finds none.
    const std::string_view stem =
        std::string_view(name).substr(0, name.size() - extension->size() - 1);
    const std::optional<std::string_view> inner = extension_of(stem);
    return inner && text::equals_ignoring_ascii_case(*inner, "d");
}

// The returned view refers to a constant of this program, not to `path`, so it stays valid after
// the path is gone.
std::string_view package_file_mime_type(const fs::path& path) {
    const std::string name = path.filename().string();
    const std::optional<std::string_view> extension = extension_of(name);
    if (!extension) return kOctetStream;
    const std::string folded = text::to_ascii_lowercase(*extension);
    const auto found = std::ranges::find(kMediaTypes, folded, &MediaType::extension);
    return found == kMediaTypes.end() ? kOctetStream : found->media_type;
}

} // namespace tarvex_records::script_packages
