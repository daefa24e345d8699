#pragma once

#include "automations/script_lang.hpp"
#include "error/error.hpp"
#include "json/record.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_records::automations {

namespace json = tarvex_platform::json;

/// One alias the user saved for a server.
struct AliasDefinition {
    /// The regular expression matched against a typed command.
    std::string pattern{};
    /// The body: a command template, or code when `language` is JS or TS.
    std::optional<std::string> script{};
    /// The folder of the automations folder tree holding the alias, nested names joined by
    /// "/"; none outside any folder.
    std::optional<std::string> package{};
    bool enabled = true;
    ScriptLang language = ScriptLang::Plaintext;

    bool operator==(const AliasDefinition&) const = default;
};

/// Written with "script" only when there is a body and "package" as null when there is none.
constexpr auto json_fields(json::Tag<AliasDefinition>) {
    return json::record("AliasDefinition", json::field("pattern", &AliasDefinition::pattern),
                        json::field("script", &AliasDefinition::script).omit_none(),
                        json::field("package", &AliasDefinition::package),
                        json::field("enabled", &AliasDefinition::enabled).or_default(),
                        json::field("language", &AliasDefinition::language).or_default());
}

/// A server's aliases by name; the order carries no meaning.
using Aliases = std::map<std::string, AliasDefinition>;

/// The aliases of the server `server` below `home`, from "aliases/aliases.json" in its folder;
/// none when the file is missing. Fails with "Failed to read aliases.json for server '<name>'"
/// or "Failed to parse aliases.json for server '<name>'".
[[nodiscard]] tarvex_platform::Result<Aliases>
load_server_aliases(const std::filesystem::path& home, std::string_view server);

/// Replaces the server's aliases file (see `save_automation_file` for the failures). The
/// server's "aliases" folder must exist.
[[nodiscard]] tarvex_platform::Result<void> save_server_aliases(const std::filesystem::path& home,
                                                                std::string_view server,
                                                                const Aliases& aliases);

} // namespace tarvex_records::automations
