#pragma once

#include "automations/script_lang.hpp"
#include "error/error.hpp"
#include "json/codec.hpp"
#include "json/record.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_records::automations {

namespace json = tarvex_platform::json;

/// One trigger the user saved for a server. A pattern list that is present is never empty:
/// every way in turns an empty list into none.
struct TriggerDefinition {
    /// Matched against the displayed text of each received line.
    std::optional<std::vector<std::string>> patterns{};
    /// Matched against the raw line, before its escape codes are removed.
    std::optional<std::vector<std::string>> raw_patterns{};
    /// Must not match for the trigger to fire.
    std::optional<std::vector<std::string>> anti_patterns{};
    std::optional<std::string> script{};
    /// The folder of the automations folder tree holding the trigger; none outside any folder.
    std::optional<std::string> package{};
    ScriptLang language = ScriptLang::Plaintext;
    bool enabled = true;
    /// Also fires on prompts, text that arrives without a line end.
    bool prompt = false;

    bool operator==(const TriggerDefinition&) const = default;
};

/// The form a trigger is read in, from the triggers file and from scripts alike; every member
/// may be left out. Each kind of pattern comes as one text, a list, or both.
struct TriggerHelper {
    std::optional<std::string> pattern;
    std::optional<std::vector<std::string>> patterns;
    std::optional<std::string> raw_pattern;
    std::optional<std::vector<std::string>> raw_patterns;
    std::optional<std::string> anti_pattern;
    std::optional<std::vector<std::string>> anti_patterns;
    bool prompt = false;
    std::optional<std::string> script;
    ScriptLang language = ScriptLang::Plaintext;
    std::optional<std::string> package;
    bool enabled = true;
};

constexpr auto json_fields(json::Tag<TriggerHelper>) {
    return json::record("TriggerHelper", json::field("pattern", &TriggerHelper::pattern),
                        json::field("patterns", &TriggerHelper::patterns),
                        json::field("raw_pattern", &TriggerHelper::raw_pattern),
                        json::field("raw_patterns", &TriggerHelper::raw_patterns),
                        json::field("anti_pattern", &TriggerHelper::anti_pattern),
                        json::field("anti_patterns", &TriggerHelper::anti_patterns),
                        json::field("prompt", &TriggerHelper::prompt).or_default(),
                        json::field("script", &TriggerHelper::script),
                        json::field("language", &TriggerHelper::language).or_default(),
                        json::field("package", &TriggerHelper::package),
                        json::field("enabled", &TriggerHelper::enabled).or_default());
}

/// The definition `helper` reads as: each single pattern before the elements of its list, and
/// a kind with no pattern left none.
[[nodiscard]] TriggerDefinition trigger_definition_from_helper(TriggerHelper helper);

/// A server's triggers by name; the order carries no meaning.
using Triggers = std::map<std::string, TriggerDefinition>;

/// One file of a server's "modules" folder.
struct ServerModuleFile {
    /// Relative to the modules folder, with "/" between levels.
    std::string relative_path{};
    std::filesystem::path path{};

    bool operator==(const ServerModuleFile&) const = default;
};

/// The triggers of the server `server` below `home`, from "triggers/triggers.json" in its
/// folder; none when the file is missing. Fails with "Failed to read triggers.json for server
/// '<name>'" or "Failed to parse triggers.json for server '<name>'".
[[nodiscard]] tarvex_platform::Result<Triggers>
load_server_triggers(const std::filesystem::path& home, std::string_view server);

/// Replaces the server's triggers file (see `save_automation_file` for the failures), each
/// trigger in its compact form. The server's "triggers" folder must exist.
[[nodiscard]] tarvex_platform::Result<void> save_server_triggers(const std::filesystem::path& home,
                                                                 std::string_view server,
                                                                 const Triggers& triggers);

/// Every file below the server's "modules" folder, sorted by relative path byte by byte.
/// Symbolic links are skipped, and so is every file named "tsconfig.json"; a missing folder
/// lists nothing. Fails with "Failed to read modules for server '<name>'" and the failure of
/// the walk as cause; no partial list is returned.
[[nodiscard]] tarvex_platform::Result<std::vector<ServerModuleFile>>
list_server_modules(const std::filesystem::path& home, std::string_view server);

} // namespace tarvex_records::automations

namespace tarvex_platform::json {

/// Read leniently: each kind of pattern as a single pattern ("pattern"), a list ("patterns"),
/// or both, the single one first; no key is required. Written compactly: a one-entry list as
/// the single key, and only the keys whose values differ from the defaults.
template <> struct Codec<tarvex_records::automations::TriggerDefinition> {
    static Result<void> read(Reader& reader, tarvex_records::automations::TriggerDefinition& out);
    static Result<void> read(const Value& value,
                             tarvex_records::automations::TriggerDefinition& out);
    static void write(Writer& writer, const tarvex_records::automations::TriggerDefinition& value);
};

} // namespace tarvex_platform::json
