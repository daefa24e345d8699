// The disk and credential-store work behind packages' settings and the installed list: reading and
// writing settings and secrets, enabling, adding and switching packages, resolving requirements.
#include "windows/automations/package_settings/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "cloud_api/cloud_error.hpp"
#include "logging/log.hpp"
#include "packages/client/package_api_client.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_cache.hpp"
#include "script_packages/package_manifest.hpp"
#include "script_packages/package_secrets.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

namespace tarvex_ui::windows::automations::package_settings {
namespace {

namespace task = tarvex_toolkit::task;
namespace script_packages = tarvex_records::script_packages;
namespace record_files = tarvex_records::record_files;
using tarvex_platform::credentials::CredentialStore;

CredentialStore& store_of(const Credentials& credentials) {
    return credentials ? *credentials : tarvex_platform::credentials::no_credential_store();
}

constexpr tarvex_platform::logging::Target kLog{"tarvex_ui::windows::automations::packages"};

std::string required_text(const PackageParameter& parameter) {
    return fmt::format("'{}' is required.", parameter.key);
}

// A secret as typed, trimmed; empty when none was typed.
std::string_view typed_secret(const std::map<std::string, ParamValue, std::less<>>& values,
                              std::string_view key) {
    const auto value = values.find(key);
    const std::string* text =
        value == values.end() ? nullptr : std::get_if<std::string>(&value->second.value);
    return text ? tarvex_platform::text::trim_white_space(*text) : std::string_view();
}

} // namespace

std::optional<RequiredSettingsEntry>
required_settings_entry_for(const std::filesystem::path& home, std::string_view server,
                            const script_packages::PackageSecretLookup& has_secret,
                            const InstalledSettings& package, bool enable) {
    const std::vector<std::string> keys = script_packages::package_params_missing(
        home, server, package.specifier, package.params, has_secret);
    if (keys.empty()) return std::nullopt;
    RequiredSettingsEntry entry{.specifier = package.specifier,
                                .name = package.name,
                                .version = package.version,
                                .missing = {},
                                .error = std::nullopt,
                                .values = {},
                                .enable = enable};
    // The keys come in declaration order; a key declared twice is asked for once.
    for (const PackageParameter& parameter : package.params) {
        if (!parameter.required || entry.values.contains(parameter.key)) continue;
        if (std::ranges::find(keys, parameter.key) == keys.end()) continue;
        entry.values.emplace(parameter.key, script_packages::package_param_is_secret(parameter)
                                                ? ParamValue{std::string()}
                                                : param_value_from_json(parameter, nullptr));
        entry.missing.push_back(parameter);
    }
    return entry;
}

std::expected<std::vector<SettingWrite>, std::string>
required_settings_writes(const RequiredSettingsEntry& entry) {
    std::vector<SettingWrite> writes;
    for (const PackageParameter& parameter : entry.missing) {
        const auto value = entry.values.find(parameter.key);
        if (script_packages::package_param_is_secret(parameter)) {
            const std::string_view trimmed = typed_secret(entry.values, parameter.key);
            if (trimmed.empty()) return std::unexpected(required_text(parameter));
            writes.emplace_back(parameter.key,
                                script_packages::param_write::Secret{std::string(trimmed)});
            continue;
        }
        if (value == entry.values.end()) return std::unexpected(required_text(parameter));
        ParamJson stored = param_value_to_json(parameter, value->second);
        if (!stored) return std::unexpected(fmt::format("'{}': {}", parameter.key, stored.error()));
        if (!*stored) return std::unexpected(required_text(parameter));
        writes.emplace_back(parameter.key,
                            script_packages::param_write::Value{std::move(**stored)});
    }
    return writes;
}

Task find_required_settings(std::optional<std::filesystem::path> home, std::string server,
                            Credentials credentials, std::string specifier, bool enable,
                            std::vector<InstalledSettings> packages) {
    return task::perform(
        "find_required_settings",
        [home = std::move(home), server = std::move(server), credentials = std::move(credentials),
         packages = std::move(packages), enable] {
            std::vector<RequiredSettingsEntry> entries;
            auto held = record_files::held_home(home);
            if (!held) return entries;
            const record_files::SecretContext context =
                record_files::make_secret_context(store_of(credentials), *held);
            const script_packages::PackageSecretLookup has_secret = [&](std::string_view package,
                                                                        std::string_view key) {
                return script_packages::package_secret_get(context, server, package, key)
                    .has_value();
            };
            for (const InstalledSettings& package : packages) {
                if (auto entry =
                        required_settings_entry_for(*held, server, has_secret, package, enable)) {
                    entries.push_back(std::move(*entry));
                }
            }
            return entries;
        },
        [specifier = std::move(specifier), enable](std::vector<RequiredSettingsEntry> entries) {
            return Message(RequiredSettingsFound{specifier, enable, std::move(entries)});
        },
        task::Pool::Blocking);
}

std::expected<std::vector<SettingWrite>, std::string>
package_settings_writes(const PackageSettingsPage& page) {
    std::vector<SettingWrite> writes;
    for (const PackageParameter& parameter : page.parameters) {
        const auto value = page.values.find(parameter.key);
        if (script_packages::package_param_is_secret(parameter)) {
            const std::string_view trimmed = typed_secret(page.values, parameter.key);
            if (!trimmed.empty()) {
                writes.emplace_back(parameter.key,
                                    script_packages::param_write::Secret{std::string(trimmed)});
            } else if (parameter.required && !page.stored_secrets.contains(parameter.key)) {
                return std::unexpected(required_text(parameter));
            }
            continue;
        }
        std::optional<tarvex_platform::json::Value> stored;
        if (value != page.values.end()) {
            ParamJson converted = param_value_to_json(parameter, value->second);
            if (!converted) {
                return std::unexpected(fmt::format("'{}': {}", parameter.key, converted.error()));
            }
            stored = std::move(*converted);
        }
        if (parameter.required) {
            if (!stored) return std::unexpected(required_text(parameter));
            writes.emplace_back(parameter.key,
                                script_packages::param_write::Value{std::move(*stored)});
        } else if (page.edited_keys.contains(parameter.key)) {
            if (stored) {
                writes.emplace_back(parameter.key,
                                    script_packages::param_write::Value{std::move(*stored)});
            } else {
                writes.emplace_back(parameter.key, script_packages::param_write::Unset{});
            }
        }
    }
    return writes;
}

Task save_settings(std::optional<std::filesystem::path> home, std::string server,
                   Credentials credentials, std::string specifier, std::vector<SettingWrite> writes,
                   SaveFor answer) {
    return task::perform(
        "save_package_settings",
        [home = std::move(home), server = std::move(server), credentials = std::move(credentials),
         specifier, writes = std::move(writes)]() -> std::expected<bool, SettingWriteFailure> {
            auto held = record_files::held_home(home);
            if (!held) {
                return std::unexpected(SettingWriteFailure{
                    writes.empty() ? std::string() : writes.front().first, held.error().message()});
            }
            const record_files::SecretContext context =
                record_files::make_secret_context(store_of(credentials), *held);
            bool fell_back = false;
            for (const auto& [key, write] : writes) {
                auto stored =
                    script_packages::store_package_secrets(context, write, server, specifier, key);
                if (!stored) {
                    return std::unexpected(SettingWriteFailure{key, stored.error().message()});
                }
                fell_back |= *stored == script_packages::ParamStored::ScrambledFile;
            }
            return fell_back;
        },
        [specifier, answer](std::expected<bool, SettingWriteFailure> result) {
            if (answer == SaveFor::SettingsPage) {
                return Message(PackageSettingsSaved{specifier, std::move(result)});
            }
            return Message(RequiredSettingsSaved{specifier, std::move(result)});
        },
        task::Pool::Blocking);
}

std::optional<PackageSettingsPage> settings_page_for(const std::filesystem::path& home,
                                                     std::string_view server,
                                                     const record_files::SecretContext& context,
                                                     std::string specifier,
                                                     std::vector<PackageParameter> parameters) {
    if (parameters.empty()) return std::nullopt;
    PackageSettingsPage page{.specifier = std::move(specifier),
                             .parameters = {},
                             .message = std::nullopt,
                             .values = {},
                             .stored_secrets = {},
                             .edited_keys = {},
                             .saved = false,
                             .writing = false,
                             .written_values = {}};
    for (const PackageParameter& parameter : parameters) {
        if (script_packages::package_param_is_secret(parameter)) {
            // Only whether one is stored: the text itself never reaches the form.
            if (script_packages::package_secret_get(context, server, page.specifier,
                                                    parameter.key)) {
                page.stored_secrets.insert(parameter.key);
            }
            page.values.insert_or_assign(parameter.key, ParamValue{std::string()});
            continue;
        }
        const auto stored =
            script_packages::package_param_value_get(home, server, page.specifier, parameter.key);
        page.values.insert_or_assign(parameter.key,
                                     param_value_from_json(parameter, stored ? &*stored : nullptr));
    }
    page.parameters = std::move(parameters);
    return page;
}

namespace {

// An empty page: no section, but the answer still names its package, so a stale one is dropped.
PackageSettingsLoaded built_page(const std::optional<std::filesystem::path>& home,
                                 const std::string& server, const Credentials& credentials,
                                 std::string specifier, std::vector<PackageParameter> parameters) {
    PackageSettingsLoaded loaded;
    loaded.page.specifier = specifier;
    auto held = record_files::held_home(home);
    if (!held) return loaded;
    const record_files::SecretContext context =
        record_files::make_secret_context(store_of(credentials), *held);
    if (auto page = settings_page_for(*held, server, context, std::move(specifier),
                                      std::move(parameters))) {
        loaded.page = std::move(*page);
    }
    return loaded;
}

} // namespace

Task load_settings_page(std::optional<std::filesystem::path> home, std::string server,
                        Credentials credentials, std::string specifier,
                        std::vector<PackageParameter> parameters) {
    return task::perform(
        "load_package_settings",
        [home = std::move(home), server = std::move(server), credentials = std::move(credentials),
         specifier = std::move(specifier), parameters = std::move(parameters)]() mutable {
            return built_page(home, server, credentials, std::move(specifier),
                              std::move(parameters));
        },
        [](PackageSettingsLoaded loaded) { return Message(std::move(loaded)); },
        task::Pool::Blocking);
}

namespace {

std::optional<std::string> running_version(const script_packages::LockedPackage& entry) {
    if (entry.last_resolved_version) return entry.last_resolved_version;
    if (const auto* pin = std::get_if<script_packages::PinnedVersion>(&entry.mode)) {
        return pin->version;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<PackageParameter>>
stored_package_parameters(const std::filesystem::path& home, std::string_view server,
                          const script_packages::LockedPackage& entry) {
    auto parts = package_index::parse_package_ref(entry.specifier);
    if (!parts) return std::vector<PackageParameter>{};
    if (parts->first == "local") {
        auto local = script_packages::local_package_load(home, server, parts->second);
        if (local && *local) return (*local)->manifest.params;
        return std::vector<PackageParameter>{};
    }
    const std::optional<std::string> running = running_version(entry);
    if (!running) return std::nullopt;
    auto cached = script_packages::read_cached_resolution(script_packages::package_cache_dir(home),
                                                          parts->first, parts->second, *running);
    if (!cached) return std::nullopt;
    return std::move(cached->manifest.params);
}

namespace {

// What the registry's manifest of the version `entry` runs (else its newest) declares; empty
// when it does not answer. Blocks on the registry.
std::vector<PackageParameter>
registry_package_parameters(const tarvex_cloud::packages::client::PackageApiClient& api,
                            const script_packages::LockedPackage& entry) {
    auto parts = package_index::parse_package_ref(entry.specifier);
    if (!parts) return {};
    auto resolved = tarvex_cloud::account::client::run_cloud_call(
        tarvex_cloud::packages::client::packages_resolve(api, parts->first, parts->second,
                                                         running_version(entry)));
    if (!resolved) {
        tarvex_platform::logging::warn(kLog, "Failed to read the settings of {}: {}",
                                       entry.specifier,
                                       tarvex_cloud::cloud_api::cloud_error_text(resolved.error()));
        return {};
    }
    if (auto manifest = script_packages::package_manifest_from_value(resolved->manifest)) {
        return std::move(manifest->params);
    }
    return {};
}

} // namespace

std::vector<PackageParameter> installed_package_parameters(
    const std::filesystem::path& home, std::string_view server,
    const std::optional<tarvex_cloud::packages::client::PackageApiClient>& api,
    const script_packages::LockedPackage& entry) {
    if (auto stored = stored_package_parameters(home, server, entry)) return std::move(*stored);
    if (!api) return {};
    return registry_package_parameters(*api, entry);
}

Task load_installed_settings(std::optional<std::filesystem::path> home, std::string server,
                             Credentials credentials,
                             const tarvex_cloud::cloud_api::CloudApiClient* client,
                             script_packages::LockedPackage entry) {
    std::optional<tarvex_cloud::packages::client::PackageApiClient> api;
    if (client) api = tarvex_cloud::packages::client::PackageApiClient{*client};
    return task::perform(
        "load_installed_settings",
        [home = std::move(home), server = std::move(server), credentials = std::move(credentials),
         api = std::move(api), entry = std::move(entry)] {
            auto held = record_files::held_home(home);
            if (!held) return built_page(home, server, credentials, entry.specifier, {});
            std::optional<std::vector<PackageParameter>> parameters =
                stored_package_parameters(*held, server, entry);
            if (!parameters && api) parameters = registry_package_parameters(*api, entry);
            PackageSettingsLoaded loaded =
                built_page(home, server, credentials, entry.specifier,
                           parameters ? std::move(*parameters) : std::vector<PackageParameter>{});
            loaded.manifest_read = parameters.has_value();
            return loaded;
        },
        [](PackageSettingsLoaded loaded) { return Message(std::move(loaded)); },
        task::Pool::Blocking);
}

Task clear_package_secret(std::optional<std::filesystem::path> home, std::string server,
                          Credentials credentials, std::string specifier, std::string key) {
    return task::perform(
        "clear_package_secret",
        [home = std::move(home), server = std::move(server), credentials = std::move(credentials),
         specifier, key]() -> std::optional<std::string> {
            auto held = record_files::held_home(home);
            if (!held) return held.error().message();
            const record_files::SecretContext context =
                record_files::make_secret_context(store_of(credentials), *held);
            auto deleted = script_packages::package_secret_delete(context, server, specifier, key);
            if (!deleted) return deleted.error().message();
            return std::nullopt;
        },
        [specifier, key](std::optional<std::string> error) {
            return Message(PackageSecretCleared{specifier, key, std::move(error)});
        },
        task::Pool::Blocking);
}

Task set_package_enabled(std::optional<std::filesystem::path> home, std::string server,
                         std::string specifier, bool enabled) {
    return task::perform(
        "set_package_enabled",
        [home = std::move(home), server = std::move(server), specifier,
         enabled]() -> std::optional<std::string> {
            auto held = record_files::held_home(home);
            if (!held) return held.error().message();
            auto written =
                script_packages::package_lock_set_enabled(*held, server, specifier, enabled);
            if (!written) return written.error().message();
            return std::nullopt;
        },
        [specifier, enabled](std::optional<std::string> error) {
            return Message(PackageEnabledSet{specifier, enabled, std::move(error)});
        },
        task::Pool::Blocking);
}

Task add_own_package(std::optional<std::filesystem::path> home, std::string server,
                     std::string specifier) {
    return task::perform(
        "add_own_package",
        [home = std::move(home), server = std::move(server),
         specifier]() -> std::optional<std::string> {
            auto held = record_files::held_home(home);
            if (!held) return held.error().message();
            auto written = script_packages::package_lock_upsert(
                *held, server, specifier, script_packages::AutoUpdate{}, true);
            if (!written) return written.error().message();
            return std::nullopt;
        },
        [specifier](std::optional<std::string> error) {
            return Message(PackageEnabledSet{specifier, true, std::move(error)});
        },
        task::Pool::Blocking);
}

Task switch_package(std::optional<std::filesystem::path> home, std::string server,
                    std::string specifier, std::vector<std::string> others) {
    return task::perform(
        "switch_package",
        [home = std::move(home), server = std::move(server), specifier,
         others = std::move(others)]() -> std::optional<std::string> {
            auto held = record_files::held_home(home);
            if (!held) return held.error().message();
            auto written = script_packages::package_lock_update(
                *held, server,
                [&](script_packages::SharedPackageLock& lock) -> tarvex_platform::Result<bool> {
                    const auto chosen = std::ranges::find(
                        lock.packages, specifier, &script_packages::LockedPackage::specifier);
                    if (chosen == lock.packages.end()) {
                        lock.packages.push_back({.specifier = specifier, .enabled = true});
                    } else {
                        chosen->enabled = true;
                    }
                    for (const std::string& other : others) {
                        if (other == specifier) continue;
                        const auto entry = std::ranges::find(
                            lock.packages, other, &script_packages::LockedPackage::specifier);
                        if (entry != lock.packages.end()) entry->enabled = false;
                    }
                    return true;
                });
            if (!written) return written.error().message();
            return std::nullopt;
        },
        [specifier](std::optional<std::string> error) {
            return Message(PackageSwitched{specifier, std::move(error)});
        },
        task::Pool::Blocking);
}

Task load_local_packages(std::optional<std::filesystem::path> home, std::string server) {
    return task::perform(
        "load_local_packages",
        [home = std::move(home), server = std::move(server)] {
            LocalPackagesLoaded loaded;
            auto held = record_files::held_home(home);
            if (!held) return loaded;
            auto names = script_packages::list_local_packages(*held, server);
            if (!names) {
                tarvex_platform::logging::warn(kLog, "Failed to list local packages: {}",
                                               names.error().full_text());
                return loaded;
            }
            for (const std::string& name : *names) {
                auto package = script_packages::local_package_load(*held, server, name);
                loaded.manifests.push_back(package && *package ? std::optional((*package)->manifest)
                                                               : std::nullopt);
            }
            loaded.names = std::move(*names);
            return loaded;
        },
        [](LocalPackagesLoaded loaded) { return Message(std::move(loaded)); },
        task::Pool::Blocking);
}

Task load_installed_packages(std::optional<std::filesystem::path> home, std::string server,
                             std::optional<std::string> nickname) {
    return task::perform(
        "load_installed_packages",
        [home = std::move(home), server = std::move(server), nickname = std::move(nickname)] {
            InstalledPackagesLoaded loaded;
            auto held = record_files::held_home(home);
            if (!held) return loaded;
            namespace logging = tarvex_platform::logging;
            auto reconciled = script_packages::reconcile_local_installs(*held, server, nickname);
            if (!reconciled) {
                logging::warn(kLog, "Failed to reconcile local installs: {}",
                              reconciled.error().full_text());
            } else if (!reconciled->empty()) {
                logging::info(kLog, "Reconciled local package installs: {}",
                              fmt::join(*reconciled, ", "));
            }
            auto lock = script_packages::package_lock_load(*held, server);
            if (!lock) {
                logging::warn(kLog, "Failed to load lockfile: {}", lock.error().full_text());
                return loaded;
            }
            loaded.lock = std::move(lock->packages);
            return loaded;
        },
        [](InstalledPackagesLoaded loaded) { return Message(std::move(loaded)); },
        task::Pool::Blocking);
}

Task resolve_requirements(const tarvex_cloud::cloud_api::CloudApiClient& client,
                          std::string specifier, std::string owner, std::string name,
                          std::optional<std::string> version) {
    namespace packages = tarvex_cloud::packages::client;
    using Requirements = std::expected<std::vector<package_index::PackageRequirement>, std::string>;
    return task::perform(
        "resolve_requirements",
        [api = packages::PackageApiClient{client}, owner = std::move(owner), name = std::move(name),
         version = std::move(version)]() -> Requirements {
            auto resolved = tarvex_cloud::account::client::run_cloud_call(
                packages::packages_resolve(api, owner, name, version));
            if (!resolved)
                return std::unexpected(tarvex_cloud::cloud_api::cloud_error_text(resolved.error()));
            std::vector<package_index::PackageRequirement> requirements;
            for (const auto& dependency : resolved->dependencies) {
                requirements.push_back(
                    {.key =
                         fmt::format("tarvex://{}/{}", dependency.owner_nickname, dependency.name),
                     .range = dependency.range});
            }
            return requirements;
        },
        [specifier = std::move(specifier)](Requirements requirements) {
            return Message(RequirementsResolved{specifier, std::move(requirements)});
        },
        task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::package_settings
