#pragma once

#include "error/error.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_script::npm_resolver {

/// The public npm registry, used when `NPM_CONFIG_REGISTRY` gives no usable URL.
inline constexpr std::string_view kDefaultRegistryUrl = "https://registry.npmjs.org/";

/// The machine as npm names it in a package's "os" and "cpu" lists: the real one.
struct NpmSystemInfo {
    std::string os;  ///< "linux"
    std::string cpu; ///< "x64", "arm64", ... (Node's names), else the kernel's machine name
};

/// The npm state of one script runtime: where packages are cached, which registry answers,
/// and what machine optional dependencies are chosen for. Built anew for every runtime over the
/// same cache folder; runtimes share the folder's contents, nothing else. Used on the runtime's
/// thread only.
class ScriptNpmResolver {
public:
    ScriptNpmResolver(std::filesystem::path cache_root, std::string registry_url,
                      NpmSystemInfo system)
        : cache_root_(std::move(cache_root)), registry_url_(std::move(registry_url)),
          system_(std::move(system)) {}

    /// The "npm" folder inside the runtime's data folder.
    [[nodiscard]] const std::filesystem::path& cache_root() const { return cache_root_; }
    /// Absolute, ending in "/".
    [[nodiscard]] const std::string& registry_url() const { return registry_url_; }
    [[nodiscard]] const NpmSystemInfo& system() const { return system_; }

private:
    std::filesystem::path cache_root_;
    std::string registry_url_;
    NpmSystemInfo system_;
};

/// Creates the npm cache folder ("npm" in `data_dir`, with missing parents) and reads the
/// registry from `NPM_CONFIG_REGISTRY`. Touches no network. Fails with "failed to create npm
/// cache dir <path>" and the OS error, for example when a file named "npm" is in the way.
[[nodiscard]] tarvex_platform::Result<std::shared_ptr<ScriptNpmResolver>>
create_npm_resolver(std::filesystem::path data_dir);

/// The registry URL for a configured value (absent: unset or not UTF-8). A value without a
/// trailing "/" gets one. Values that are no absolute http(s) URL with a host fall back to the
/// public registry, and so does plain http to anything but the loopback host, since package
/// documents and their integrity digests would travel unprotected.
[[nodiscard]] std::string registry_url_from(std::optional<std::string_view> configured);

/// This machine as npm names it.
[[nodiscard]] NpmSystemInfo npm_system_info();

} // namespace tarvex_script::npm_resolver
