/*
 * Routes one parameter write to the place that keeps it. The kind of write alone decides: a secret
 * goes to the package secrets functions, while a value or an unset becomes a small change function
 * that runs inside one locked load and save of the values file. The answer names the place used.
 */
#include "script_packages/package_settings_store.hpp"

#include "script_packages/package_params.hpp"
#include "server_config/server_folder.hpp"

namespace tarvex_records::script_packages {
namespace {

using tarvex_platform::Result;

// The change function answers whether anything needs saving. The result is ValuesFile either way,
// so an unset that found nothing looks the same to the caller as one that removed a value.
Result<ParamStored> update_values(const record_files::SecretContext& context,
                                  std::string_view server,
                                  const std::function<bool(PackageParamValues&)>& change) {
    if (!context.home) return std::unexpected(context.home.error());
    auto folder = server_config::server_dir(*context.home, server);
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto written = package_params_update(
        *folder, [&](PackageParamValues& values) -> Result<bool> { return change(values); });
    if (!written) return std::unexpected(std::move(written.error()));
    return ParamStored::ValuesFile;
}

} // namespace

Result<ParamStored> store_package_secrets(const record_files::SecretContext& context,
                                          const ParamWrite& write, std::string_view server,
                                          std::string_view specifier, std::string_view key) {
    if (const auto* secret = std::get_if<param_write::Secret>(&write)) {
        auto place = package_secret_store(context, server, specifier, key, secret->text);
        if (!place) return std::unexpected(std::move(place.error()));
        return *place == SecretPlace::Keyring ? ParamStored::Keyring : ParamStored::ScrambledFile;
    }
    if (const auto* value = std::get_if<param_write::Value>(&write)) {
        return update_values(context, server, [&](PackageParamValues& values) {
            values[std::string(specifier)].insert_or_assign(std::string(key), value->value);
            return true;
        });
    }
    // What is left is an unset; a new alternative of ParamWrite would also land here unless it
    // gets its own branch above.
    return update_values(context, server, [&](PackageParamValues& values) {
        const auto package = values.find(std::string(specifier));
        if (package == values.end()) return false;
        const auto stored = package->second.find(std::string(key));
        if (stored == package->second.end()) return false;
        package->second.erase(stored);
        // Erasing a package's last value erases its entry too, after which the package iterator is
        // no longer valid.
        if (package->second.empty()) values.erase(package);
        return true;
    });
}

} // namespace tarvex_records::script_packages
