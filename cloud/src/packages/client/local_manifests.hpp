#pragma once

#include "script_packages/package_manifest.hpp"

#include <map>
#include <string>

namespace tarvex_cloud::packages::client {

/// The local packages' manifests by name: a "tarvex://local/..." reference is answered from
/// them, never from the registry.
using LocalManifests =
    std::map<std::string, tarvex_records::script_packages::PackageManifest, std::less<>>;

/// The same by the lock specifier a local package is installed under ("tarvex://local/..." or
/// the signed-in owner's): its folder answers for the entry, never the registry.
using LocalEntryManifests =
    std::map<std::string, tarvex_records::script_packages::PackageManifest, std::less<>>;

} // namespace tarvex_cloud::packages::client
