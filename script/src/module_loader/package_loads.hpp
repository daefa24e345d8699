#pragma once

#include "modules/module_loader.hpp"
#include "package_provider/package_provider.hpp"

#include <memory>
#include <string>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_script::module_loader {

/// Loads a package marker URL ("tarvex:///owner/name[/subpath][?referrer=...]"): has the
/// provider resolve the package for the referrer, refuses a package that is not importable
/// by another owner, picks the module (the entry without a subpath) and answers it under its
/// canonical URL, which the marker URL redirects to. Fails with "invalid tarvex marker <url>",
/// the provider's error, the not-importable refusal, the module lookup's error or "failed
/// transpiling <canonical url>: ...".
[[nodiscard]] tarvex_jsrt::modules::DeferredLoad
load_package_import(std::string url, std::shared_ptr<package_provider::PackageProvider> provider,
                    std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling);

/// Loads a canonical package URL from the version the provider already fetched, the module
/// whose subpath is exactly the URL's (no candidates). Fails with "invalid canonical package
/// url <url>", "package <name> @<version> was not fetched before <url>", "package <name> has no
/// module <subpath>" or "failed transpiling <url>: ...". Starts no fetch.
[[nodiscard]] tarvex_jsrt::modules::DeferredLoad
load_canonical_package_module(std::string url,
                              std::shared_ptr<package_provider::PackageProvider> provider,
                              std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling);

/// The refusal of code of `referrer`'s package reaching a package that declares
/// "importable": false.
[[nodiscard]] std::string not_importable_text(const PackageRef& target,
                                              const PackageReferrer& referrer);

} // namespace tarvex_script::module_loader
