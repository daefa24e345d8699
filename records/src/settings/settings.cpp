/*
 * Loads, saves and converts the user's settings record. Loading turns every failure into defaults
 * plus a warning and then lets the update-check seed override one field, while saving hands its
 * failures back to the caller. `settings_from_json` serves both directions: it parses the file on
 * load, and on save it judges whether the text already on disk is still valid. No state is kept
 * between calls, so a change to a `Settings` object lasts only once it is passed to
 * `settings_save`.
 */
#include "settings/settings.hpp"

#include "files/read_file.hpp"
#include "record_files/record_file.hpp"
#include "server_config/settings_reader.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <system_error>

namespace tarvex_records::settings {
namespace {

namespace json = tarvex_platform::json;
namespace files = tarvex_platform::files;
using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr std::string_view kSettingsFile = "settings.json";
constexpr std::string_view kSeedFile = "update-check-seed";

void warn_on_stderr(std::string_view text) { fmt::print(stderr, "Warning: {}\n", text); }

// The operating system's description inside a file error ("read <path>: <description>").
std::string os_error_text(const Error& error) {
    return error.cause() != nullptr ? error.cause()->full_text() : error.short_text();
}

// Keeps a missing file apart from a bad one: the first is a success holding the defaults, the
// second an error that `settings_load` reports before it falls back.
Result<Settings> read_settings_file(const std::filesystem::path& home) {
    const std::filesystem::path path = home / kSettingsFile;
    auto text = files::read_text_file_if_exists(path);
    if (!text) {
        return std::unexpected(
            Error("Failed to read settings.json at " + path.string(), std::move(text.error())));
    }
    // `text` is a result around an optional: the check above covers a failed read, this one a file
    // that does not exist.
    if (!*text) return settings_default();
    auto settings = settings_from_json(**text);
    if (!settings) {
        return std::unexpected(Error("Failed to parse settings.json", std::move(settings.error())));
    }
    return settings;
}

// A seed file left by an installer decides `auto_check_for_updates` until the user changes it.
void apply_update_check_seed(const std::filesystem::path& home, Settings& settings) {
    auto text = files::read_text_file_if_exists(home / kSeedFile);
    if (!text) {
        warn_on_stderr("failed to read update-check seed: " + os_error_text(text.error()));
        // An unreadable seed leaves the loaded choice as it is.
        return;
    }
    if (!*text) return;
    const std::string_view seed = tarvex_platform::text::trim_white_space(**text);
    // Trimming lets "1" followed by a line break count as "1". Other contents, such as "true" or
    // an empty file, match neither test and change nothing.
    if (seed == "0") settings.auto_check_for_updates = false;
    if (seed == "1") settings.auto_check_for_updates = true;
}

Settings defaults_after_failure(const Error& failure) {
    warn_on_stderr("Failed to load settings, using defaults: " + failure.short_text());
    return settings_default();
}

// Writes the key and its value together, so that a caller cannot leave a key without a value.
template <typename T>
void write_member(json::Writer& writer, std::string_view name, const T& value) {
    writer.write_key(name);
    json::write(writer, value);
}

// An absent value is left out instead of written as null; on reading, the missing member takes its
// default, which is none again.
template <typename T>
void write_unless_none(json::Writer& writer, std::string_view name, const std::optional<T>& value) {
    if (value) write_member(writer, name, *value);
}

template <typename Container>
void write_unless_empty(json::Writer& writer, std::string_view name, const Container& value) {
    if (!value.empty()) write_member(writer, name, value);
}

// Writes only the object, so the caller must have written the key first. The map iterates in
// sorted order, which keeps the themes in the same order from one save to the next. The four
// numbers are written even at 0.0; only empty `overrides` are skipped.
void write_theme_tweaks(json::Writer& writer, const std::map<std::string, ThemeTweaks>& tweaks) {
    writer.begin_object();
    for (const auto& [theme, tweak] : tweaks) {
        writer.write_key(theme);
        writer.begin_object();
        write_member(writer, "background", tweak.background);
        write_member(writer, "brightness", tweak.brightness);
        write_member(writer, "contrast", tweak.contrast);
        write_member(writer, "saturation", tweak.saturation);
        write_unless_empty(writer, "overrides", tweak.overrides);
        writer.end_object();
    }
    writer.end_object();
}

} // namespace

Settings settings_default() { return Settings{}; }

Result<Settings> settings_from_json(std::string_view text) {
    json::Reader reader(text);
    auto settings = tarvex_records::server_config::settings_visitor(reader);
    if (!settings) return settings;
    // The visitor stops after one value, so this check is what refuses trailing text: `{} x` reads
    // as an object and then fails here.
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return settings;
}

// Members are listed by hand, separately from `json_fields`. A new setting must be added in both
// places: if it is missing here, it is dropped at each save and comes back as its default on the
// next load.
Result<std::string> settings_to_json(const Settings& settings) {
    json::Writer writer;
    writer.begin_object();
    write_member(writer, "scrollback_length", settings.scrollback_length);
    write_unless_none(writer, "api_base_url", settings.api_base_url);
    write_unless_none(writer, "dismissed_upgrade_version", settings.dismissed_upgrade_version);
    write_member(writer, "auto_check_for_updates", settings.auto_check_for_updates);
    write_unless_none(writer, "dismissed_signin_banner_version",
                      settings.dismissed_signin_banner_version);
    write_member(writer, "terminal_font_family", settings.terminal_font_family);
    write_member(writer, "terminal_font_size", settings.terminal_font_size);
    write_unless_none(writer, "terminal_line_length", settings.terminal_line_length);
    write_member(writer, "theme", settings.theme);
    // The emptiness test has to come before the key, because `write_theme_tweaks` always writes an
    // object.
    if (!settings.theme_tweaks.empty()) {
        writer.write_key("theme_tweaks");
        write_theme_tweaks(writer, settings.theme_tweaks);
    }
    write_member(writer, "command_separator", settings.command_separator);
    write_member(writer, "raw_line_prefix", settings.raw_line_prefix);
    write_member(writer, "command_input_behavior", settings.command_input_behavior);
    write_member(writer, "hide_pane_headers", settings.hide_pane_headers);
    write_unless_empty(writer, "disabled_map_areas", settings.disabled_map_areas);
    write_unless_empty(writer, "map_area_prefs", settings.map_area_prefs);
    write_member(writer, "logging", settings.logging);
    write_member(writer, "advanced_scripting_features", settings.advanced_scripting_features);
    if (!settings.secret_fallback_key.is_built_in()) {
        write_member(writer, "secret_fallback_key", settings.secret_fallback_key);
    }
    // Compares the whole record, so changing a single limit is enough to write the member. While
    // it is left out, a load takes the limits built into the running program.
    if (settings.script_limits != ScriptLimits{}) {
        write_member(writer, "script_limits", settings.script_limits);
    }
    // The default comes from a fresh `Settings` instead of a second literal, so the two cannot
    // drift apart: 60 is left out, 90 is written.
    if (settings.cloud_stall_seconds != Settings{}.cloud_stall_seconds) {
        write_member(writer, "cloud_stall_seconds", settings.cloud_stall_seconds);
    }
    writer.end_object();
    auto text = std::move(writer).finish();
    if (!text) {
        return std::unexpected(Error("Failed to serialize settings", std::move(text.error())));
    }
    return text;
}

Settings settings_load(const std::filesystem::path& home) {
    auto read = read_settings_file(home);
    Settings settings = read ? std::move(*read) : defaults_after_failure(read.error());
    // Runs after the file is read, so the seed wins: a saved true with a seed of "0" gives false.
    // It also applies to the defaults used after a failure.
    apply_update_check_seed(home, settings);
    return settings;
}

Result<void> settings_save(const std::filesystem::path& home, const Settings& settings) {
    // Serializing comes first, so a failure here leaves the file on disk untouched.
    auto text = settings_to_json(settings);
    if (!text) return std::unexpected(std::move(text.error()));
    const std::filesystem::path path = home / kSettingsFile;
    return tarvex_platform::with_context(
        record_files::replace_record_file(
            path, std::move(*text),
            [](std::string_view current) { return settings_from_json(current).has_value(); }),
        "Failed to write settings.json at " + path.string());
}

void delete_update_check_seed(const std::filesystem::path& home) {
    std::error_code failure;
    // The overload with an error code does not throw on a file system error, and it reports a
    // missing file as no error.
    std::filesystem::remove(home / kSeedFile, failure);
    if (!failure) return;
    warn_on_stderr("failed to delete update-check seed: " +
                   tarvex_platform::os_error(failure).short_text());
}

void dismiss_signin_banner(Settings& settings) {
    settings.dismissed_signin_banner_version = std::string(kSigninBannerVersion);
}

// Reads into a local that starts at the defaults, so an absent member keeps its own, such as
// `enabled` staying true. On failure the partly filled local is discarded and only the error
// returns.
Result<LoggingSettings> logging_settings_from_json(json::Reader& reader) {
    LoggingSettings settings;
    if (auto read = json::read(reader, settings); !read) return std::unexpected(read.error());
    return settings;
}

Result<CommandInputBehavior> command_input_behavior_from_json(json::Reader& reader) {
    // The braces give it the first enumerator, `SelectAllClearOnBlur`; that value is not returned
    // unless the read succeeds.
    CommandInputBehavior behavior{};
    if (auto read = json::read(reader, behavior); !read) return std::unexpected(read.error());
    return behavior;
}

// All or nothing: an error in one theme discards the themes already read.
Result<std::map<std::string, ThemeTweaks>> theme_tweaks_from_json(json::Reader& reader) {
    std::map<std::string, ThemeTweaks> tweaks;
    if (auto read = json::read(reader, tweaks); !read) return std::unexpected(read.error());
    return tweaks;
}

Result<std::vector<AreaId>> json_read_area_id_list(json::Reader& reader) {
    std::vector<AreaId> ids;
    if (auto read = json::read(reader, ids); !read) return std::unexpected(read.error());
    return ids;
}

// `MapAreaPref` declares its three fields without `or_default`, unlike the other records read
// here.
Result<std::vector<MapAreaPref>> json_read_map_area_prefs(json::Reader& reader) {
    std::vector<MapAreaPref> prefs;
    if (auto read = json::read(reader, prefs); !read) return std::unexpected(read.error());
    return prefs;
}

} // namespace tarvex_records::settings
