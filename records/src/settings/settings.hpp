#pragma once

#include "date_time/utc_time.hpp"
#include "error/error.hpp"
#include "json/enum_text.hpp"
#include "json/record.hpp"
#include "record_files/secret_fallback.hpp"
#include "uuid/uuid.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_records::settings {

/// Identifies a map area.
using AreaId = tarvex_platform::uuid::Uuid;

/// Session log settings.
struct LoggingSettings {
    /// Write a plain-text session log.
    bool enabled = true;
    /// Also write a raw log that keeps the ANSI colour codes; applies from the next connection.
    bool log_raw = false;

    bool operator==(const LoggingSettings&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<LoggingSettings>) {
    namespace json = tarvex_platform::json;
    return json::record("LoggingSettings",
                        json::field("enabled", &LoggingSettings::enabled).or_default(),
                        json::field("log_raw", &LoggingSettings::log_raw).or_default());
}

/// What the input line does with its text after Enter.
enum class CommandInputBehavior { SelectAllClearOnBlur, SelectAll, Clear };

constexpr auto json_variants(tarvex_platform::json::Tag<CommandInputBehavior>) {
    return tarvex_platform::json::variants<CommandInputBehavior>(
        {{CommandInputBehavior::SelectAllClearOnBlur, "select_all_clear_on_blur"},
         {CommandInputBehavior::SelectAll, "select_all"},
         {CommandInputBehavior::Clear, "clear"}});
}

/// The user's adjustments of one theme; 0.0 changes nothing. How they apply is the theme's
/// business.
struct ThemeTweaks {
    float background = 0.0F;
    float brightness = 0.0F;
    float contrast = 0.0F;
    float saturation = 0.0F;
    /// Colour slot name to the user's colour text for that slot.
    std::map<std::string, std::string> overrides;

    bool operator==(const ThemeTweaks&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<ThemeTweaks>) {
    namespace json = tarvex_platform::json;
    return json::record("ThemeTweaks",
                        json::field("background", &ThemeTweaks::background).or_default(),
                        json::field("brightness", &ThemeTweaks::brightness).or_default(),
                        json::field("contrast", &ThemeTweaks::contrast).or_default(),
                        json::field("saturation", &ThemeTweaks::saturation).or_default(),
                        json::field("overrides", &ThemeTweaks::overrides).or_default());
}

/// One map area's preference and when it last changed.
struct MapAreaPref {
    AreaId area_id;
    bool disabled = false;
    tarvex_platform::date_time::UtcTime updated_at;

    bool operator==(const MapAreaPref&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<MapAreaPref>) {
    namespace json = tarvex_platform::json;
    return json::record("MapAreaPref", json::field("area_id", &MapAreaPref::area_id),
                        json::field("disabled", &MapAreaPref::disabled),
                        json::field("updated_at", &MapAreaPref::updated_at));
}

/// What a script may use before it is stopped or refused. Read when a session's script engine
/// is built; sandboxed packages get every limit, the user's own scripts the user time limit.
struct ScriptLimits {
    std::uint32_t package_heap_mib = 256;
    /// Array buffers a package holds at once.
    std::uint32_t package_external_mib = 256;
    /// A package's callback, timer, event handler or promise job chain.
    std::uint32_t package_callback_ms = 2'000;
    /// A package's top-level evaluation.
    std::uint32_t package_top_level_ms = 10'000;
    /// Any run of the user's own scripts.
    std::uint32_t user_script_ms = 10'000;
    /// Time stops after which a package is disabled for the session.
    std::uint32_t package_stops_before_disable = 3;
    std::uint32_t echo_line_bytes = 1024 * 1024;
    /// A package's `localStorage`, its persistent variables included.
    std::uint32_t package_storage_bytes = 10 * 1024 * 1024;
    std::uint32_t live_timers = 10'000;

    bool operator==(const ScriptLimits&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<ScriptLimits>) {
    namespace json = tarvex_platform::json;
    using L = ScriptLimits;
    return json::record(
        "ScriptLimits", json::field("package_heap_mib", &L::package_heap_mib).or_default(),
        json::field("package_external_mib", &L::package_external_mib).or_default(),
        json::field("package_callback_ms", &L::package_callback_ms).or_default(),
        json::field("package_top_level_ms", &L::package_top_level_ms).or_default(),
        json::field("user_script_ms", &L::user_script_ms).or_default(),
        json::field("package_stops_before_disable", &L::package_stops_before_disable).or_default(),
        json::field("echo_line_bytes", &L::echo_line_bytes).or_default(),
        json::field("package_storage_bytes", &L::package_storage_bytes).or_default(),
        json::field("live_timers", &L::live_timers).or_default());
}

/// The user's preferences, kept in `settings.json` in the home folder. Every user loads its
/// own copy and saves the whole record; nothing is shared or cached.
struct Settings {
    std::uint64_t scrollback_length = 100'000;
    /// Base address of the cloud service's REST API; none: the program's built-in address.
    std::optional<std::string> api_base_url;
    std::optional<std::string> dismissed_upgrade_version;
    bool auto_check_for_updates = true;
    std::optional<std::string> dismissed_signin_banner_version;
    std::string terminal_font_family = "Geist Mono";
    float terminal_font_size = 16.0F;
    /// Characters per line before wrapping; none wraps at the window's width.
    std::optional<std::uint16_t> terminal_line_length;
    std::string theme = "Tarvex";
    /// Theme name to that theme's tweaks.
    std::map<std::string, ThemeTweaks> theme_tweaks;
    std::string command_separator = ";";
    /// A typed line starting with this is sent as typed, minus the prefix.
    std::string raw_line_prefix = "\\\\";
    CommandInputBehavior command_input_behavior = CommandInputBehavior::SelectAllClearOnBlur;
    bool hide_pane_headers = true;
    std::vector<AreaId> disabled_map_areas;
    std::vector<MapAreaPref> map_area_prefs;
    LoggingSettings logging;
    bool advanced_scripting_features = false;
    /// Scrambles the secret fallback files. Written to the file only when it is not the
    /// built-in key; changing it makes existing fallback files unreadable.
    record_files::FallbackKey secret_fallback_key;
    ScriptLimits script_limits;
    /// How long a request to the cloud service may go without a byte moving before it fails;
    /// there is no limit on a request's whole time, so a large answer on a slow line arrives.
    std::uint32_t cloud_stall_seconds = 60;

    bool operator==(const Settings&) const = default;
};

/// The reading form of `settings.json`: an object (any member order, unknown members skipped,
/// a repeated member refused, absent members keeping their defaults) or an array of the
/// fields in declared order, which may stop early. Writing goes through `settings_to_json`,
/// which leaves out empty and default-only members.
constexpr auto json_fields(tarvex_platform::json::Tag<Settings>) {
    namespace json = tarvex_platform::json;
    using S = Settings;
    return json::record(
        "Settings", json::field("scrollback_length", &S::scrollback_length).or_default(),
        json::field("api_base_url", &S::api_base_url).or_default(),
        json::field("dismissed_upgrade_version", &S::dismissed_upgrade_version).or_default(),
        json::field("auto_check_for_updates", &S::auto_check_for_updates).or_default(),
        json::field("dismissed_signin_banner_version", &S::dismissed_signin_banner_version)
            .or_default(),
        json::field("terminal_font_family", &S::terminal_font_family).or_default(),
        json::field("terminal_font_size", &S::terminal_font_size).or_default(),
        json::field("terminal_line_length", &S::terminal_line_length).or_default(),
        json::field("theme", &S::theme).or_default(),
        json::field("theme_tweaks", &S::theme_tweaks).or_default(),
        json::field("command_separator", &S::command_separator).or_default(),
        json::field("raw_line_prefix", &S::raw_line_prefix).or_default(),
        json::field("command_input_behavior", &S::command_input_behavior).or_default(),
        json::field("hide_pane_headers", &S::hide_pane_headers).or_default(),
        json::field("disabled_map_areas", &S::disabled_map_areas).or_default(),
        json::field("map_area_prefs", &S::map_area_prefs).or_default(),
        json::field("logging", &S::logging).or_default(),
        json::field("advanced_scripting_features", &S::advanced_scripting_features).or_default(),
        json::field("secret_fallback_key", &S::secret_fallback_key).or_default(),
        json::field("script_limits", &S::script_limits).or_default(),
        json::field("cloud_stall_seconds", &S::cloud_stall_seconds).or_default());
}

/// The program version whose sign-in banner `dismiss_signin_banner` records.
inline constexpr std::string_view kSigninBannerVersion = "0.4.1";

/// Every field at its default.
[[nodiscard]] Settings settings_default();

/// Reads a whole `settings.json` text: one value in the reading form above, then only white
/// space. Errors are the JSON reader's, with line and column.
[[nodiscard]] tarvex_platform::Result<Settings> settings_from_json(std::string_view text);

/// The text `settings_save` writes: pretty-printed, two-space indentation, members in declared
/// order, no line break at the end. Absent optional texts and line length, an empty
/// `theme_tweaks`, `disabled_map_areas` and `map_area_prefs`, empty `overrides`, the
/// built-in fallback key and default script limits are left out. Fails with "Failed to serialize
/// settings".
[[nodiscard]] tarvex_platform::Result<std::string> settings_to_json(const Settings& settings);

/// The settings in `settings.json` of the home folder `home`. Never fails: a missing file
/// gives the defaults silently; an unreadable or invalid one gives the defaults and writes
/// "Warning: Failed to load settings, using defaults: <reason>" to standard error. Then a
/// `update-check-seed` file holding "0" or "1" overrides `auto_check_for_updates`. Writes
/// nothing.
[[nodiscard]] Settings settings_load(const std::filesystem::path& home);

/// Writes `settings` to `settings.json` in `home`, atomically. A file there that cannot be
/// read or parsed is first renamed aside (`settings.json.invalid-<UTC time>`) with a warning
/// in the log, so the user's text is never lost to a save. Fails with "Failed to serialize
/// settings", or "Failed to write settings.json at <path>" and the cause.
[[nodiscard]] tarvex_platform::Result<void> settings_save(const std::filesystem::path& home,
                                                          const Settings& settings);

/// Removes `update-check-seed` from `home`, so that the saved choice stands from now on. Never
/// fails: a missing file is fine, another failure is a warning on standard error.
void delete_update_check_seed(const std::filesystem::path& home);

/// Records in `settings` that the sign-in banner was dismissed at this version; saving them is
/// the caller's.
void dismiss_signin_banner(Settings& settings);

/// The readers of nested settings values, each reading one value at `reader`.
[[nodiscard]] tarvex_platform::Result<LoggingSettings>
logging_settings_from_json(tarvex_platform::json::Reader& reader);
[[nodiscard]] tarvex_platform::Result<CommandInputBehavior>
command_input_behavior_from_json(tarvex_platform::json::Reader& reader);
/// The `theme_tweaks` value: an object from theme name to tweaks.
[[nodiscard]] tarvex_platform::Result<std::map<std::string, ThemeTweaks>>
theme_tweaks_from_json(tarvex_platform::json::Reader& reader);
[[nodiscard]] tarvex_platform::Result<std::vector<AreaId>>
json_read_area_id_list(tarvex_platform::json::Reader& reader);
[[nodiscard]] tarvex_platform::Result<std::vector<MapAreaPref>>
json_read_map_area_prefs(tarvex_platform::json::Reader& reader);

} // namespace tarvex_records::settings
