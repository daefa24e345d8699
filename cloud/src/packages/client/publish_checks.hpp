#pragma once

#include "error/error.hpp"
#include "packages/client/package_api_client.hpp"
#include "packages/client/publish_files.hpp"
#include "script_packages/local_package.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The two looks into a package's TypeScript before it is uploaded: declarations generated for
// importers, and the interop handles of the entry module against the version published
// before. Neither can stop a publish. The compiler and the scanner run in the script runtime,
// which this library does not link: the caller hands them in as functions.

namespace tarvex_cloud::packages::client {

/// What the declaration generator emitted: declaration subpath to text, and one text per
/// compiler diagnostic.
struct GeneratedTypings {
    std::map<std::string, std::string> files;
    std::vector<std::string> diagnostics;
};

/// Generates declarations for the sources (subpath to text, TypeScript and JSON modules); a
/// failure, the worker's crash included, is the error.
using TypingsGenerator =
    std::function<boost::asio::awaitable<tarvex_platform::Result<GeneratedTypings>>(
        std::map<std::string, std::string> sources)>;

enum class InteropHandleKind { State, Event, Procedure };

struct InteropHandle {
    std::string name;
    InteropHandleKind kind = InteropHandleKind::State;
};

struct InteropScanResult {
    std::vector<InteropHandle> handles;
    /// Names declared twice for one kind.
    std::vector<std::string> duplicates;
    std::vector<std::string> warnings;
};

/// Scans the module text at the address ("file:///" and its subpath); none when it does not
/// parse.
using InteropScanner = std::function<boost::asio::awaitable<std::optional<InteropScanResult>>(
    std::string address, std::string text)>;

struct PublishTypings {
    std::vector<std::string> notes;
    /// How many declaration modules were appended.
    std::size_t count = 0;
};

/// Generates declarations for the package's TypeScript (valid UTF-8 only, declaration files
/// aside) and JSON files and appends each emitted one that no package file already is; a
/// package without TypeScript generates nothing. A failure becomes the one note
/// "declaration generation failed — publishing without typings: " and its cause.
[[nodiscard]] boost::asio::awaitable<PublishTypings>
add_generated_typings(const TypingsGenerator& generate,
                      const std::vector<tarvex_records::script_packages::PackageFile>& files,
                      std::vector<PublishModule>& modules);

/// The entry module's duplicate-name and scan warnings, then, when `owner` (the signed-in
/// nickname) is known and a version was published before, one warning per handle that
/// version's entry offered and this one drops (kind and name, letter case aside). Every
/// failure ends the check with what it found so far.
[[nodiscard]] boost::asio::awaitable<std::vector<std::string>>
interop_check_warnings(const InteropScanner& scan, PackageApiClient client,
                       const std::vector<tarvex_records::script_packages::PackageFile>& files,
                       std::string entry, std::optional<std::string> owner,
                       std::string package_name);

} // namespace tarvex_cloud::packages::client
