#include "script_packages/package_params.hpp"

#include "files/path_lock.hpp"
#include "script_packages/package_lock.hpp"
#include "script_packages/package_lock_files.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_records::script_packages {
namespace {

namespace files = tarvex_platform::files;
namespace json = tarvex_platform::json;
using tarvex_platform::Error;
using tarvex_platform::Result;
using ServerFolder = Result<std::filesystem::path>;

std::filesystem::path params_file(const std::filesystem::path& server_folder) {
    return server_folder / kPackageParamsFileName;
}

Result<PackageParamValues> parse_values(std::string_view text) {
    return json::from_text<PackageParamValues>(text,
                                               {.duplicate_keys = json::DuplicateKeys::KeepLast});
}

bool values_load(std::string_view text) { return parse_values(text).has_value(); }

Result<PackageParamValues> load_file(const std::filesystem::path& file) {
    auto text = read_package_file(file);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return PackageParamValues{};
    auto values = parse_values(**text);
    if (!values) {
        return std::unexpected(
            Error("Failed to parse " + file.string(), std::move(values.error())));
    }
    return values;
}

bool holds_only_finite_numbers(const json::Value& value) {
    if (value.number_kind() == json::NumberKind::Float) return std::isfinite(*value.as_f64());
    if (const json::Array* elements = value.as_array()) {
        return std::ranges::all_of(*elements, holds_only_finite_numbers);
    }
    if (const json::Object* members = value.as_object()) {
        return std::ranges::all_of(*members, [](const json::Member& member) {
            return holds_only_finite_numbers(member.value);
        });
    }
    return true;
}

Result<std::string> values_text(const PackageParamValues& values) {
    // JSON has no infinities or NaN; a map holding one is refused whole, before any writing.
    for (const auto& [specifier, package] : values) {
        for (const auto& [key, value] : package) {
            if (holds_only_finite_numbers(value)) continue;
            return std::unexpected(Error(
                "Failed to serialize option values",
                Error("the value of " + key + " for " + specifier + " is not a finite number")));
        }
    }
    auto text = json::to_text(values);
    if (!text) {
        return std::unexpected(Error("Failed to serialize option values", std::move(text.error())));
    }
    return text;
}

// A folder that cannot be found, like a file that cannot be read, holds no values.
std::optional<json::Value> value_in(const ServerFolder& folder, std::string_view specifier,
                                    std::string_view key) {
    if (!folder) return std::nullopt;
    auto values = package_params_load(*folder);
    if (!values) return std::nullopt;
    const auto package = values->find(std::string(specifier));
    if (package == values->end()) return std::nullopt;
    const auto value = package->second.find(std::string(key));
    if (value == package->second.end()) return std::nullopt;
    return value->second;
}

bool is_set_in(const ServerFolder& folder, std::string_view specifier,
               const PackageParameter& parameter, const PackageSecretLookup& has_secret) {
    if (package_param_is_secret(parameter)) return has_secret(specifier, parameter.key);
    return value_in(folder, specifier, parameter.key).has_value();
}

std::vector<std::string> missing_in(const ServerFolder& folder, std::string_view specifier,
                                    std::span<const PackageParameter> parameters,
                                    const PackageSecretLookup& has_secret) {
    std::vector<std::string> missing;
    for (const PackageParameter& parameter : parameters) {
        if (!parameter.required) continue;
        if (!is_set_in(folder, specifier, parameter, has_secret)) missing.push_back(parameter.key);
    }
    return missing;
}

} // namespace

Result<PackageParamValues> package_params_load(const std::filesystem::path& server_folder) {
    return load_file(params_file(server_folder));
}

Result<void> package_params_save(const std::filesystem::path& server_folder,
                                 const PackageParamValues& values) {
    auto text = values_text(values);
    if (!text) return std::unexpected(std::move(text.error()));
    const std::filesystem::path file = params_file(server_folder);
    const files::PathLock guard = files::lock_path(file);
    return replace_package_file(server_folder, file, *text, values_load);
}

Result<void> package_params_update(const std::filesystem::path& server_folder,
                                   const std::function<Result<bool>(PackageParamValues&)>& change) {
    const std::filesystem::path file = params_file(server_folder);
    const files::PathLock guard = files::lock_path(file);
    auto values = load_file(file);
    if (!values) return std::unexpected(std::move(values.error()));
    auto save = change(*values);
    if (!save) return std::unexpected(std::move(save.error()));
    if (!*save) return {};
    auto text = values_text(*values);
    if (!text) return std::unexpected(std::move(text.error()));
    return write_package_file(server_folder, file, *text);
}

std::optional<json::Value> package_param_value_get(const std::filesystem::path& home,
                                                   std::string_view server,
                                                   std::string_view specifier,
                                                   std::string_view key) {
    return value_in(home_path_join(home, server), specifier, key);
}

bool package_param_is_secret(const PackageParameter& parameter) {
    return parameter.secret && parameter.type == ParamType::String;
}

bool package_param_is_set(const std::filesystem::path& home, std::string_view server,
                          std::string_view specifier, const PackageParameter& parameter,
                          const PackageSecretLookup& has_secret) {
    return is_set_in(home_path_join(home, server), specifier, parameter, has_secret);
}

std::vector<std::string> package_params_missing(const std::filesystem::path& home,
                                                std::string_view server, std::string_view specifier,
                                                std::span<const PackageParameter> parameters,
                                                const PackageSecretLookup& has_secret) {
    return missing_in(home_path_join(home, server), specifier, parameters, has_secret);
}

} // namespace tarvex_records::script_packages
