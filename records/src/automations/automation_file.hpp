#pragma once

#include "error/error.hpp"
#include "json/codec.hpp"
#include "record_files/record_file.hpp"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The rules the three per-server automation files (aliases, triggers, hotkeys) share: each is
// one JSON object from an automation's name to its definition, in a folder of its own inside
// the server's folder, read whole and written whole.

namespace tarvex_records::automations {

namespace json = tarvex_platform::json;

/// Where one kind of automation lives and how its messages name it.
struct AutomationFile {
    std::string_view folder;       ///< inside the server's folder: "aliases"
    std::string_view file_name;    ///< inside that folder: "aliases.json"
    std::string_view noun;         ///< "Failed to serialize aliases for server ..."
    std::string_view folder_title; ///< "Aliases directory not found for server ..."
};

inline constexpr AutomationFile kAliasesFile{"aliases", "aliases.json", "aliases", "Aliases"};
inline constexpr AutomationFile kTriggersFile{"triggers", "triggers.json", "triggers", "Triggers"};
inline constexpr AutomationFile kHotkeysFile{"hotkeys", "hotkeys.json", "hotkeys", "Hotkeys"};

namespace detail {

// The file's text, or nothing when it (or its folder) does not exist.
[[nodiscard]] tarvex_platform::Result<std::optional<std::string>>
read_automation_text(const std::filesystem::path& home, std::string_view server,
                     const AutomationFile& file);

[[nodiscard]] tarvex_platform::Error automation_parse_error(std::string_view server,
                                                            const AutomationFile& file,
                                                            tarvex_platform::Error cause);

[[nodiscard]] tarvex_platform::Result<void>
write_automation_text(const std::filesystem::path& home, std::string_view server,
                      const AutomationFile& file, tarvex_platform::Result<std::string> text,
                      record_files::LoadsCleanly loads_cleanly);

/// New text for the file from its current text (none when missing); none leaves it alone.
using AutomationTextChange = std::function<tarvex_platform::Result<std::optional<std::string>>(
    std::optional<std::string> current)>;

[[nodiscard]] tarvex_platform::Error automation_serialize_error(std::string_view server,
                                                                const AutomationFile& file,
                                                                tarvex_platform::Error cause);

// Runs `change` on the file's text under its path lock and writes what it returns, creating
// the kind's folder first; whether it wrote.
[[nodiscard]] tarvex_platform::Result<bool>
update_automation_text(const std::filesystem::path& home, std::string_view server,
                       const AutomationFile& file, const AutomationTextChange& change);

} // namespace detail

/// The definitions stored in `file` of the server `server` below `home`. A missing file (or
/// folder) is an empty map. Fails with "Failed to read <file> for server '<server>'" (the
/// read error, or a refused server name, as cause) or "Failed to parse <file> for server
/// '<server>'" (the JSON error as cause); one bad definition fails the whole file.
template <typename Map>
[[nodiscard]] tarvex_platform::Result<Map> load_automation_file(const std::filesystem::path& home,
                                                                std::string_view server,
                                                                const AutomationFile& file) {
    auto text = detail::read_automation_text(home, server, file);
    if (!text) return std::unexpected(std::move(text.error()));
    if (!*text) return Map{};
    auto parsed = json::from_text<Map>(**text);
    if (!parsed) {
        return std::unexpected(
            detail::automation_parse_error(server, file, std::move(parsed.error())));
    }
    return parsed;
}

/// Replaces `file` of the server with `entries`, pretty-printed. The file is written through a
/// temporary file under its path lock; a file there that would not load is first kept aside
/// (renamed "<file>.invalid-<UTC time>", with a warning in the log) so it is never lost.
/// Never creates a folder. Fails with "<Title> directory not found for server '<server>':
/// <quoted folder>" when the kind's folder is missing or not a directory, "Failed to
/// serialize <noun> for server '<server>'", or "Failed to write <file> for server '<server>'
/// at <path>" (the write error as cause).
template <typename Map>
[[nodiscard]] tarvex_platform::Result<void>
save_automation_file(const std::filesystem::path& home, std::string_view server,
                     const AutomationFile& file, const Map& entries) {
    return detail::write_automation_text(
        home, server, file, json::to_text(entries),
        [](std::string_view text) { return json::from_text<Map>(text).has_value(); });
}

/// Loads `file` of the server, lets `change` edit its definitions and, when `change` answers
/// true, writes them back: one step under the file's path lock, so two sessions changing one
/// file at once never lose each other's change. The kind's folder (and its parents) is created
/// before the write. Answers whether the file was written. Fails as `load_automation_file`
/// does, with "create <folder>" and the system error, or with "Failed to serialize ..." or
/// "Failed to write <file> for server '<server>' at <path>"; the file is then left as it was. A
/// file that does not load is never written over.
template <typename Map>
[[nodiscard]] tarvex_platform::Result<bool>
update_automation_file(const std::filesystem::path& home, std::string_view server,
                       const AutomationFile& file, const std::function<bool(Map&)>& change) {
    return detail::update_automation_text(
        home, server, file,
        [&](std::optional<std::string> current)
            -> tarvex_platform::Result<std::optional<std::string>> {
            Map entries;
            if (current) {
                auto parsed = json::from_text<Map>(*current);
                if (!parsed) {
                    return std::unexpected(
                        detail::automation_parse_error(server, file, std::move(parsed.error())));
                }
                entries = std::move(*parsed);
            }
            if (!change(entries)) return std::nullopt;
            auto text = json::to_text(entries);
            if (!text) {
                return std::unexpected(
                    detail::automation_serialize_error(server, file, std::move(text.error())));
            }
            return std::optional<std::string>(std::move(*text));
        });
}

} // namespace tarvex_records::automations
