#pragma once

#include "error/error.hpp"
#include "json/value.hpp"
#include "script_packages/package_parameters.hpp"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The parameter values a user set for a server's packages, in "tarvex.params.json" in the
// server's folder; secret parameters are kept by the package secrets store instead. Every
// operation reads the file afresh; changes are written whole, through a temporary file and
// under the file's path lock.

namespace tarvex_records::script_packages {

inline constexpr std::string_view kPackageParamsFileName = "tarvex.params.json";

/// Values by package specifier, then by parameter key. Values are whatever JSON the editors
/// stored, unchecked against the parameter's type; objects inside keep their member order.
using PackageParamValues =
    std::map<std::string, std::map<std::string, tarvex_platform::json::Value>>;

/// Answers whether the package secrets store holds a value for a secret parameter of the
/// package `specifier`, on the server the caller has in mind.
using PackageSecretLookup = std::function<bool(std::string_view specifier, std::string_view key)>;

/// The values in the server folder `server_folder`; empty when the file does not exist. Every
/// value of the top-level object must be an object; a key given twice keeps its later value.
/// Fails with "Failed to read <path>" (the OS error as cause) or "Failed to parse <path>" (the
/// JSON error as cause).
[[nodiscard]] tarvex_platform::Result<PackageParamValues>
package_params_load(const std::filesystem::path& server_folder);

/// Replaces the file with `values`, pretty-printed, creating the folder when needed; a file
/// there that would not load is first kept aside ("tarvex.params.json.invalid-<UTC time>", with
/// a warning in the log). Fails with "Failed to create server dir <folder>", "Failed to
/// serialize option values" (a value that is not a finite number) or "Failed to write <path>".
[[nodiscard]] tarvex_platform::Result<void>
package_params_save(const std::filesystem::path& server_folder, const PackageParamValues& values);

/// Loads, changes and saves the values as one step under the file's path lock, so editors
/// and scripts storing values at once never lose each other's. `change` answers whether to
/// save. Fails with the load, `change`'s or the save error; nothing is written then.
[[nodiscard]] tarvex_platform::Result<void> package_params_update(
    const std::filesystem::path& server_folder,
    const std::function<tarvex_platform::Result<bool>(PackageParamValues&)>& change);

/// A copy of the value stored for the package's parameter, or none when there is none or the
/// server's folder or file cannot be found, read or parsed.
[[nodiscard]] std::optional<tarvex_platform::json::Value>
package_param_value_get(const std::filesystem::path& home, std::string_view server,
                        std::string_view specifier, std::string_view key);

/// Whether the parameter's value is kept by the secrets store: flagged secret and a string.
/// The settings forms save any other type to the values file, flagged or not.
[[nodiscard]] bool package_param_is_secret(const PackageParameter& parameter);

/// Whether the parameter has a stored value: a secret one in the secrets store, any other in
/// the values file (a stored null counts). The manifest's default never counts.
[[nodiscard]] bool package_param_is_set(const std::filesystem::path& home, std::string_view server,
                                        std::string_view specifier,
                                        const PackageParameter& parameter,
                                        const PackageSecretLookup& has_secret);

/// The keys, in the given order, of the required parameters without a stored value; a package
/// with any is not loaded. Parameters that are not required are not looked up.
[[nodiscard]] std::vector<std::string>
package_params_missing(const std::filesystem::path& home, std::string_view server,
                       std::string_view specifier, std::span<const PackageParameter> parameters,
                       const PackageSecretLookup& has_secret);

} // namespace tarvex_records::script_packages
