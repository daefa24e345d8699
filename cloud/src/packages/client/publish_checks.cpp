/*
 * Looks into a package's sources with a generator and a scanner supplied by the caller, and
 * reports what it finds as text. One coroutine appends generated declarations to the modules being
 * published; the other scans the entry module, then resolves and downloads the latest published
 * version and compares the handles of both. Failures become a note or end the check early and are
 * not returned as errors. The generator, scanner, files and modules are held by reference across
 * suspensions, so the caller must keep them alive until the coroutine has finished.
 */
#include "packages/client/publish_checks.hpp"

#include "json/writer.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "url/url.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace tarvex_cloud::packages::client {
namespace {

namespace text = tarvex_platform::text;
using tarvex_records::script_packages::PackageFile;

// Only the last path segment counts; without a "/" `rfind` gives `npos`, and adding 1 wraps to 0,
// the whole path. "A.TSX" is a source, while a file named just ".ts" has no extension.
// "index.d.ts" passes the extension list and is turned away only by the last test.
bool is_typescript_source(std::string_view subpath) {
    const std::string_view name = subpath.substr(subpath.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    const std::string extension = text::to_ascii_lowercase(name.substr(dot + 1));
    constexpr std::array<std::string_view, 4> kExtensions = {"ts", "mts", "cts", "tsx"};
    if (std::ranges::find(kExtensions, extension) == kExtensions.end()) return false;
    return !tarvex_records::script_packages::is_ts_declaration_file(std::filesystem::path(name));
}

// There is no default case, so a compiler can warn about a kind added without a word. The return
// at the end covers values outside the enumerators.
std::string_view kind_word(InteropHandleKind kind) {
    switch (kind) {
    case InteropHandleKind::State:
        return "state";
    case InteropHandleKind::Event:
        return "event";
    case InteropHandleKind::Procedure:
        return "procedure";
    }
    return "state";
}

// Writes the name as a JSON string, so quotes and control characters in it arrive escaped in the
// warning.
std::string quoted_literal(std::string_view name) {
    tarvex_platform::json::Writer writer({.layout = tarvex_platform::json::Layout::Compact});
    writer.write_string(name);
    return std::move(writer).finish().value_or("\"\"");
}

// Paths must match exactly. The pointer leads into `files` and holds only while that vector is
// unchanged.
const PackageFile* file_at(const std::vector<PackageFile>& files, std::string_view subpath) {
    const auto found = std::ranges::find(files, subpath, &PackageFile::path);
    return found == files.end() ? nullptr : &*found;
}

} // namespace

boost::asio::awaitable<PublishTypings> add_generated_typings(const TypingsGenerator& generate,
                                                             const std::vector<PackageFile>& files,
                                                             std::vector<PublishModule>& modules) {
    std::map<std::string, std::string> sources;
    bool any_typescript = false;
    for (const PackageFile& file : files) {
        const bool typescript = is_typescript_source(file.path);
        // JSON files go along for sources that import them, but do not start a generation by
        // themselves. Their ending is matched with letter case, unlike the TypeScript ones.
        if (!typescript && !file.path.ends_with(".json")) continue;
        if (!text::is_valid_utf8(file.content)) continue;
        // Set after the UTF-8 test, so a package whose only TypeScript is unreadable as text never
        // reaches the generator.
        any_typescript = any_typescript || typescript;
        sources.emplace(file.path, file.content);
    }
    PublishTypings typings;
    if (!any_typescript) co_return typings;
    auto generated = co_await generate(std::move(sources));
    if (!generated) {
        typings.notes.push_back(
            "declaration generation failed \u2014 publishing without typings: " +
            generated.error().full_text());
        co_return typings;
    }
    // Diagnostics do not hold back the output: the declarations that came with them are still
    // appended.
    typings.notes = std::move(generated->diagnostics);
    for (auto& [subpath, declaration] : generated->files) {
        // A declaration the package brings itself wins. Without this test a package with its own
        // "index.d.ts" could be published with two modules at one subpath.
        if (file_at(files, subpath) != nullptr) continue;
        modules.push_back({.subpath = subpath,
                           .bytes = std::move(declaration),
                           .media_type = std::string(
                               tarvex_records::script_packages::package_file_mime_type(subpath)),
                           .is_entry = false});
        ++typings.count;
    }
    co_return typings;
}

boost::asio::awaitable<std::vector<std::string>>
interop_check_warnings(const InteropScanner& scan, PackageApiClient client,
                       const std::vector<PackageFile>& files, std::string entry,
                       std::optional<std::string> owner, std::string package_name) {
    std::vector<std::string> warnings;
    const PackageFile* entry_file = file_at(files, entry);
    if (entry_file == nullptr || !text::is_valid_utf8(entry_file->content)) co_return warnings;
    std::string address = "file:///" + entry;
    // Only whether the address parses matters; the scanner gets the text itself.
    if (!tarvex_platform::url::parse_url(address)) co_return warnings;
    std::string source = entry_file->content;
    auto current = co_await scan(std::move(address), std::move(source));
    if (!current) co_return warnings;
    if (!current->duplicates.empty()) {
        std::string names;
        for (const std::string& name : current->duplicates)
            names += (names.empty() ? "" : ", ") + name;
        warnings.push_back("duplicate interop handle name(s): " + names +
                           " (first declaration wins)");
    }
    // Added before the owner is looked at, so the findings about the current source are returned
    // even when nobody is signed in.
    warnings.insert(warnings.end(), current->warnings.begin(), current->warnings.end());
    if (!owner) co_return warnings;

    // Left empty so that `packages_resolve` asks for "latest".
    std::optional<std::string> latest;
    auto previous = co_await packages_resolve(client, std::move(*owner), std::move(package_name),
                                              std::move(latest));
    // A first publish and an unreachable registry look the same here: there is nothing to compare
    // with.
    if (!previous) co_return warnings;
    // The older version is read through its own entry, which may differ from the current one. A
    // manifest that is no object, or whose entry is missing or no string, leaves the default,
    // which has to agree with `publish_entry_subpath`.
    std::string previous_entry = "index.ts";
    if (const auto* manifest = previous->manifest.as_object()) {
        const auto* member = manifest->find("entry");
        if (member != nullptr && member->as_string() != nullptr)
            previous_entry = *member->as_string();
    }
    const auto module =
        std::ranges::find(previous->modules, previous_entry,
                          &tarvex_records::script_packages::ResolvedModuleWire::subpath);
    if (module == previous->modules.end()) co_return warnings;
    // No size is given, so only the client's general body limit applies; the hash is still
    // checked.
    auto body =
        co_await packages_fetch_module_text(client, module->content_url, module->content_hash);
    if (!body) co_return warnings;
    std::string previous_address = "file:///" + previous_entry;
    auto before = co_await scan(std::move(previous_address), std::move(*body));
    if (!before) co_return warnings;

    // Keyed by kind and lower-case name. If the old entry had state "Score" and event "hit" and
    // the new one has state "score", only "hit" is reported. Handles that are new in this version
    // are not looked at.
    std::set<std::pair<InteropHandleKind, std::string>> kept;
    for (const InteropHandle& handle : current->handles)
        kept.emplace(handle.kind, text::to_ascii_lowercase(handle.name));
    for (const InteropHandle& handle : before->handles) {
        if (kept.contains({handle.kind, text::to_ascii_lowercase(handle.name)})) continue;
        const std::string name = quoted_literal(handle.name);
        warnings.push_back("v" + previous->version + " published the " +
                           std::string(kind_word(handle.kind)) + " handle " + name +
                           ", which this version drops \u2014 consumers importing it will break. "
                           "If this is a rename, keep the identity by passing the old name "
                           "explicitly (e.g. create\u2026(" +
                           name + ", \u2026))");
    }
    co_return warnings;
}

} // namespace tarvex_cloud::packages::client
