#pragma once

#include "automations/script_lang.hpp"
#include "error/error.hpp"
#include "json/record.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_records::automations {

namespace json = tarvex_platform::json;

/// One hotkey the user saved for a server. Key and modifier names are kept as written; the
/// main window's hotkey matching gives them meaning.
struct HotkeyDefinition {
    /// The primary key by name: "A", "F1", "Space".
    std::string key{};
    /// Modifier keys by name, in order: "Control", "Shift".
    std::vector<std::string> modifiers{};
    /// The body: a command template, or code when `language` is JS or TS.
    std::optional<std::string> script{};
    /// The folder of the automations folder tree holding the hotkey; none outside any folder.
    std::optional<std::string> package{};
    ScriptLang language = ScriptLang::Plaintext;
    bool enabled = true;

    bool operator==(const HotkeyDefinition&) const = default;
};

/// Written with "script" only when there is a body and "package" as null when there is none.
constexpr auto json_fields(json::Tag<HotkeyDefinition>) {
    return json::record("HotkeyDefinition", json::field("key", &HotkeyDefinition::key),
                        json::field("modifiers", &HotkeyDefinition::modifiers).or_default(),
                        json::field("script", &HotkeyDefinition::script).omit_none(),
                        json::field("package", &HotkeyDefinition::package),
                        json::field("language", &HotkeyDefinition::language).or_default(),
                        json::field("enabled", &HotkeyDefinition::enabled).or_default());
}

/// A server's hotkeys by name; the order carries no meaning.
using Hotkeys = std::map<std::string, HotkeyDefinition>;

/// The hotkeys of the server `server` below `home`, from "hotkeys/hotkeys.json" in its folder;
/// none when the file is missing. Fails with "Failed to read hotkeys.json for server '<name>'"
/// or "Failed to parse hotkeys.json for server '<name>'".
[[nodiscard]] tarvex_platform::Result<Hotkeys>
load_server_hotkeys(const std::filesystem::path& home, std::string_view server);

/// Replaces the server's hotkeys file (see `save_automation_file` for the failures). The
/// server's "hotkeys" folder must exist.
[[nodiscard]] tarvex_platform::Result<void> save_server_hotkeys(const std::filesystem::path& home,
                                                                std::string_view server,
                                                                const Hotkeys& hotkeys);

} // namespace tarvex_records::automations
