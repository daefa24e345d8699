#pragma once

#include "error/error.hpp"
#include "json/value.hpp"
#include "record_files/credential_entries.hpp"
#include "script_packages/package_secrets.hpp"

#include <string_view>
#include <variant>

// The write side of a package's settings: one parameter at a time, a secret into the credential
// store (or its scrambled fallback file), any other value into the server's values file.

namespace tarvex_records::script_packages {

/// What is kept for one parameter.
namespace param_write {
/// A secret's text, for the credential store.
struct Secret {
    std::string text;
};
/// A value for the values file, replacing any earlier one.
struct Value {
    tarvex_platform::json::Value value;
};
/// The parameter's stored value goes from the values file.
struct Unset {};
} // namespace param_write
using ParamWrite = std::variant<param_write::Secret, param_write::Value, param_write::Unset>;

/// Where a write landed.
enum class ParamStored : unsigned char {
    Keyring,       ///< the credential store took the secret
    ScrambledFile, ///< the store failed; the secret is in the server's fallback file
    ValuesFile,    ///< the values file was written, or an unset found nothing to remove
};

/// Keeps `write` for `server`'s package `specifier` under `key`. A secret never reaches the
/// values file, and a value or unset never touches the credential store or the fallback file.
/// An unset of a key that is not stored writes nothing; one that empties the package's values
/// drops the package from the file. Fails with the secret store's or the values file's error.
[[nodiscard]] tarvex_platform::Result<ParamStored>
store_package_secrets(const record_files::SecretContext& context, const ParamWrite& write,
                      std::string_view server, std::string_view specifier, std::string_view key);

} // namespace tarvex_records::script_packages
