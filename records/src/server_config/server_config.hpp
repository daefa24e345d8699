#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_records::server_config {

namespace json = tarvex_platform::json;

/// A server's connection settings, the content of `server.json` in its folder. The server's
/// name is its folder's name and is not repeated inside.
struct ServerConfig {
    /// Host name or address; at least one character once validated.
    std::string host{};
    /// 1 to 65535 once validated.
    std::uint16_t port = 0;
    /// Link hosts the user trusts for this server, exactly as stored.
    std::vector<std::string> trusted_link_hosts{};
    /// Trust the links of every host.
    bool trust_all_links = false;

    bool operator==(const ServerConfig&) const = default;
};

/// A server as found on disk.
struct ServerEntry {
    std::string name{};
    std::filesystem::path dir{};
    ServerConfig config{};

    bool operator==(const ServerEntry&) const = default;
};

/// The subfolders every server folder has, in the order they are made.
inline constexpr std::string_view kServerSubfolders[] = {
    "profiles", "aliases", "hotkeys", "triggers", "modules", "maps", "logs"};

/// One field that failed validation.
struct FieldViolation {
    std::string_view field;
    std::string_view code;
    std::string_view message;
    /// The rule's limits and the value, as the rule names them ("min", "max", "value").
    json::Object params;

    bool operator==(const FieldViolation&) const = default;
};

/// Every failed field: an empty host ("length", "Host cannot be empty") and a port of 0
/// ("range", "Port must be between 1 and 65535"). Empty when the configuration is valid.
[[nodiscard]] std::vector<FieldViolation> server_config_violations(const ServerConfig& config);

/// Fails when a field is invalid; the text lists each failed field as "<field>: <message>",
/// separated by "; ".
[[nodiscard]] tarvex_platform::Result<void> validate_server_config(const ServerConfig& config);

/// Reads, parses and validates one `server.json`. Fails with "Failed to read server config
/// file: <path>", "Failed to parse server config file: <path>" or "Server config validation
/// failed: <path>", each with the step's error as cause.
[[nodiscard]] tarvex_platform::Result<ServerConfig>
read_server_config_file(const std::filesystem::path& file);

/// The text `server.json` holds: pretty-printed, "trusted_link_hosts" only when not empty and
/// "trust_all_links" only when true.
[[nodiscard]] tarvex_platform::Result<std::string>
server_config_to_json(const ServerConfig& config);

/// Creates the server folder's subfolders (see `kServerSubfolders`) that are missing; the
/// first failure stops it: "Failed to create subdirectory '<name>' in <folder>".
[[nodiscard]] tarvex_platform::Result<void> ensure_server_subdirs(const std::filesystem::path& dir);

/// The server `name` below `home`: its folder must exist and be a directory; its missing
/// subfolders are made; then its `server.json` is read.
[[nodiscard]] tarvex_platform::Result<ServerEntry>
load_server_config(const std::filesystem::path& home, std::string_view name);

/// Every folder below `home` with a valid `server.json`, in no particular order. Folders the
/// program keeps for itself (`is_reserved_server_name`) are passed over in silence; every other
/// folder that is not a server is logged as a warning, as are entries that cannot be read. A
/// missing `home` gives an empty list with a "Warning: ..." line on standard error.
[[nodiscard]] tarvex_platform::Result<std::vector<ServerEntry>>
list_server_dirs(const std::filesystem::path& home);

/// Validates `config` and writes it as the server's `server.json`, atomically and under the
/// file's path lock; an old file that would not load is kept aside first. The folder must
/// exist; nothing else is created.
[[nodiscard]] tarvex_platform::Result<ServerEntry>
update_server_config(const std::filesystem::path& home, std::string_view name,
                     const ServerConfig& config);

/// Whether a link to `host` (lower-cased, without user or port) may open without asking:
/// always with `trust_all_links`; otherwise when a trusted entry equals the host ignoring
/// ASCII case. Parent domains and sub-domains are not trusted.
[[nodiscard]] bool server_config_trusts_link_host(const ServerConfig& config,
                                                  std::optional<std::string_view> host);

} // namespace tarvex_records::server_config

namespace tarvex_platform::json {

/// Read from an object or from an array of the four fields in order (the last two may be left
/// off); written as `server_config_to_json` writes it.
template <> struct Codec<tarvex_records::server_config::ServerConfig> {
    static Result<void> read(Reader& reader, tarvex_records::server_config::ServerConfig& out);
    static Result<void> read(const Value& value, tarvex_records::server_config::ServerConfig& out);
    static void write(Writer& writer, const tarvex_records::server_config::ServerConfig& value);
};

} // namespace tarvex_platform::json
