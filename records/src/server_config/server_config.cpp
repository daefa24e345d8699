#include "server_config/server_config.hpp"

#include "files/read_file.hpp"
#include "json/record.hpp"
#include "logging/log.hpp"
#include "record_files/quoted_text.hpp"
#include "record_files/record_file.hpp"
#include "server_config/server_folder.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <system_error>

namespace tarvex_records::server_config {
namespace {

namespace files = tarvex_platform::files;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr logging::Target kLog{"tarvex_records::server_config"};

constexpr std::string_view kConfigFileName = "server.json";
constexpr std::uint16_t kMinPort = 1;
constexpr std::uint16_t kMaxPort = 65535;

// The reading form: the record's own fields, described once for the record reader.
struct ServerConfigFields {
    std::string host;
    std::uint16_t port = 0;
    std::vector<std::string> trusted_link_hosts;
    bool trust_all_links = false;
};

constexpr auto json_fields(json::Tag<ServerConfigFields>) {
    using F = ServerConfigFields;
    return json::record("ServerConfig", json::field("host", &F::host),
                        json::field("port", &F::port),
                        json::field("trusted_link_hosts", &F::trusted_link_hosts).or_default(),
                        json::field("trust_all_links", &F::trust_all_links).or_default());
}

ServerConfig config_from_fields(ServerConfigFields fields) {
    return {std::move(fields.host), fields.port, std::move(fields.trusted_link_hosts),
            fields.trust_all_links};
}

// Whether text found in `server.json` would load, so that replacing it loses nothing.
bool config_text_loads(std::string_view text) {
    auto config = json::from_text<ServerConfig>(text);
    return config && server_config_violations(*config).empty();
}

std::error_code status_of(const std::filesystem::path& path, std::filesystem::file_status& out) {
    std::error_code failure;
    out = std::filesystem::status(path, failure);
    return failure;
}

// The server's folder, which must exist and be a directory. `missing` words the error for a
// folder that is not there.
Result<std::filesystem::path> existing_server_dir(const std::filesystem::path& home,
                                                  std::string_view name, std::string_view looked,
                                                  std::string_view missing) {
    auto dir = server_dir(home, name);
    if (!dir) return dir;
    std::filesystem::file_status status;
    if (status_of(*dir, status) || !std::filesystem::exists(status)) {
        return std::unexpected(Error(fmt::format("{}: {}", looked, dir->string()),
                                     Error(fmt::format("Server '{}' {}", name, missing))));
    }
    if (!std::filesystem::is_directory(status)) {
        return std::unexpected(
            Error(fmt::format("Path for server '{}' exists but is not a directory: {}", name,
                              tarvex_records::record_files::quoted_path(*dir))));
    }
    return dir;
}

// The entry as a server, or nothing. The program's own folders are passed over in silence;
// any other folder that is not a server is logged, since the user may have meant one.
std::optional<ServerEntry> server_entry_of(const std::filesystem::path& home,
                                           const std::filesystem::directory_entry& entry) {
    std::error_code failure;
    if (!entry.is_directory(failure) || failure) return std::nullopt;
    const std::string name = entry.path().filename().string();
    if (!tarvex_platform::text::is_valid_utf8(name)) {
        logging::warn(kLog, "Skipping directory with non-UTF8 name: {}", entry.path().string());
        return std::nullopt;
    }
    if (is_reserved_server_name(name)) return std::nullopt;
    auto dir = server_dir(home, name);
    auto config = dir ? read_server_config_file(*dir / kConfigFileName)
                      : Result<ServerConfig>(std::unexpected(std::move(dir.error())));
    if (!config) {
        logging::warn(kLog, "Skipping server '{}'. Failed to load config: {}", name,
                      config.error().full_text());
        return std::nullopt;
    }
    return ServerEntry{name, entry.path(), std::move(*config)};
}

} // namespace

std::vector<FieldViolation> server_config_violations(const ServerConfig& config) {
    std::vector<FieldViolation> violations;
    if (config.host.empty()) {
        json::Object params;
        params.insert_or_assign("min", 1);
        params.insert_or_assign("value", config.host);
        violations.push_back({"host", "length", "Host cannot be empty", std::move(params)});
    }
    if (config.port < kMinPort) {
        json::Object params;
        params.insert_or_assign("min", kMinPort);
        params.insert_or_assign("max", kMaxPort);
        params.insert_or_assign("value", config.port);
        violations.push_back(
            {"port", "range", "Port must be between 1 and 65535", std::move(params)});
    }
    return violations;
}

Result<void> validate_server_config(const ServerConfig& config) {
    const std::vector<FieldViolation> violations = server_config_violations(config);
    if (violations.empty()) return {};
    std::string text;
    for (const FieldViolation& violation : violations) {
        if (!text.empty()) text += "; ";
        text += fmt::format("{}: {}", violation.field, violation.message);
    }
    return std::unexpected(Error(std::move(text)));
}

Result<ServerConfig> read_server_config_file(const std::filesystem::path& file) {
    auto text = files::read_text_file(file);
    if (!text) {
        return std::unexpected(
            std::move(text.error()).context("Failed to read server config file: " + file.string()));
    }
    auto config = json::from_text<ServerConfig>(*text);
    if (!config) {
        return std::unexpected(
            std::move(config.error())
                .context("Failed to parse server config file: " + file.string()));
    }
    if (auto valid = validate_server_config(*config); !valid) {
        return std::unexpected(
            std::move(valid.error()).context("Server config validation failed: " + file.string()));
    }
    return config;
}

Result<std::string> server_config_to_json(const ServerConfig& config) {
    return json::to_text(config);
}

Result<void> ensure_server_subdirs(const std::filesystem::path& dir) {
    for (std::string_view subfolder : kServerSubfolders) {
        std::error_code failure;
        std::filesystem::create_directories(dir / subfolder, failure);
        if (failure) {
            return std::unexpected(Error(
                fmt::format("Failed to create subdirectory '{}' in {}", subfolder, dir.string()),
                tarvex_platform::os_error(failure)));
        }
    }
    return {};
}

Result<ServerEntry> load_server_config(const std::filesystem::path& home, std::string_view name) {
    auto dir = existing_server_dir(home, name, "Looked in directory", "not found");
    if (!dir) return std::unexpected(std::move(dir.error()));
    if (auto made = ensure_server_subdirs(*dir); !made) {
        return std::unexpected(
            std::move(made.error())
                .context(fmt::format("Failed to ensure subdirectories for server '{}'", name)));
    }
    auto config = read_server_config_file(*dir / kConfigFileName);
    if (!config) {
        return std::unexpected(
            std::move(config.error())
                .context(fmt::format("Failed to load config for server '{}'", name)));
    }
    return ServerEntry{std::string(name), std::move(*dir), std::move(*config)};
}

Result<std::vector<ServerEntry>> list_server_dirs(const std::filesystem::path& home) {
    std::error_code failure;
    std::filesystem::directory_iterator entries(home, failure);
    if (failure == std::errc::no_such_file_or_directory) {
        // Standard error, not the log: the log file lives in the missing home folder.
        fmt::print(stderr,
                   "Warning: Tarvex home directory not found or accessible during scan: {}\n",
                   tarvex_platform::os_error(failure).full_text());
        return std::vector<ServerEntry>{};
    }
    if (failure) {
        return std::unexpected(Error("Failed to read tarvex directory entries at " + home.string(),
                                     tarvex_platform::os_error(failure)));
    }
    std::vector<ServerEntry> servers;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(failure)) {
        if (auto server = server_entry_of(home, *entries)) servers.push_back(std::move(*server));
    }
    if (failure) {
        logging::warn(kLog, "Failed to read directory entry: {}",
                      tarvex_platform::os_error(failure).full_text());
    }
    return servers;
}

Result<ServerEntry> update_server_config(const std::filesystem::path& home, std::string_view name,
                                         const ServerConfig& config) {
    if (auto valid = validate_server_config(config); !valid) {
        return std::unexpected(
            std::move(valid.error())
                .context(fmt::format("Invalid new configuration provided for server '{}'", name)));
    }
    auto dir = existing_server_dir(home, name, "Looked for directory", "not found for update");
    if (!dir) return std::unexpected(std::move(dir.error()));
    auto text = server_config_to_json(config);
    if (!text) {
        return std::unexpected(
            std::move(text.error())
                .context(fmt::format("Failed to serialize updated config for server '{}'", name)));
    }
    const std::filesystem::path file = *dir / kConfigFileName;
    if (auto written = tarvex_records::record_files::replace_record_file(file, std::move(*text),
                                                                         config_text_loads);
        !written) {
        return std::unexpected(
            std::move(written.error())
                .context(fmt::format("Failed to write updated server.json for server '{}' at {}",
                                     name, file.string())));
    }
    return ServerEntry{std::string(name), std::move(*dir), config};
}

bool server_config_trusts_link_host(const ServerConfig& config,
                                    std::optional<std::string_view> host) {
    if (config.trust_all_links) return true;
    if (!host) return false;
    return std::ranges::any_of(config.trusted_link_hosts, [&](const std::string& trusted) {
        return tarvex_platform::text::equals_ignoring_ascii_case(trusted, *host);
    });
}

} // namespace tarvex_records::server_config

namespace tarvex_platform::json {

using tarvex_records::server_config::ServerConfig;
using tarvex_records::server_config::ServerConfigFields;

Result<void> Codec<ServerConfig>::read(Reader& reader, ServerConfig& out) {
    ServerConfigFields fields;
    if (auto read = Codec<ServerConfigFields>::read(reader, fields); !read) return read;
    out = tarvex_records::server_config::config_from_fields(std::move(fields));
    return {};
}

Result<void> Codec<ServerConfig>::read(const Value& value, ServerConfig& out) {
    ServerConfigFields fields;
    if (auto read = Codec<ServerConfigFields>::read(value, fields); !read) return read;
    out = tarvex_records::server_config::config_from_fields(std::move(fields));
    return {};
}

void Codec<ServerConfig>::write(Writer& writer, const ServerConfig& value) {
    writer.begin_object();
    writer.write_key("host");
    writer.write_string(value.host);
    writer.write_key("port");
    writer.write_unsigned(value.port);
    if (!value.trusted_link_hosts.empty()) {
        writer.write_key("trusted_link_hosts");
        json::write(writer, value.trusted_link_hosts);
    }
    if (value.trust_all_links) {
        writer.write_key("trust_all_links");
        writer.write_bool(true);
    }
    writer.end_object();
}

} // namespace tarvex_platform::json
