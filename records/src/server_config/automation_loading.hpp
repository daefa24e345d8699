#pragma once

#include "automations/aliases.hpp"
#include "automations/callback_lease.hpp"
#include "automations/creator.hpp"
#include "automations/hotkeys.hpp"
#include "automations/isolate_token.hpp"
#include "automations/triggers.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

// The runtime actions that install a server's saved automations in a new session. They are the
// same actions scripts send to create automations; the session's dispatcher installs each.

namespace tarvex_records::server_config {

struct CreateHotkey {
    tarvex_records::automations::HotkeyDefinition definition;
    tarvex_records::automations::Creator creator;
    /// The name the hotkey is stored under.
    terminal_text::SharedText name;
    /// The isolate of the script that asked; none when no script did.
    std::optional<tarvex_records::automations::IsolateId> isolate;
    /// A script's function to call when pressed, by its index in the isolate's callback
    /// table; none binds the definition's `script`.
    std::optional<std::uint64_t> handler{};
    /// Keeps the handler's slot while the hotkey can still run it.
    automations::CallbackLease handler_lease{};

    bool operator==(const CreateHotkey&) const = default;
};

struct CreateTrigger {
    tarvex_records::automations::TriggerDefinition definition;
    tarvex_records::automations::Creator creator;
    terminal_text::SharedText name;
    std::optional<tarvex_records::automations::IsolateId> isolate;
    /// A script's limits: removed after that many fires, or after testing that many lines.
    std::optional<std::uint64_t> fire_limit{};
    std::optional<std::uint64_t> line_limit{};

    bool operator==(const CreateTrigger&) const = default;
};

struct CreateAlias {
    tarvex_records::automations::AliasDefinition definition;
    tarvex_records::automations::Creator creator;
    terminal_text::SharedText name;
    std::optional<tarvex_records::automations::IsolateId> isolate;
    /// A script's limit: removed after that many fires.
    std::optional<std::uint64_t> fire_limit{};

    bool operator==(const CreateAlias&) const = default;
};

using AutomationAction = std::variant<CreateHotkey, CreateTrigger, CreateAlias>;

/// One action per automation saved for the server `server` below `home`: its hotkeys, then
/// its triggers, then its aliases, each created by the user and carried unchanged (disabled
/// ones too), except that one in a folder `packages.json` records switched off (or below one)
/// comes switched off. Never fails: a file that cannot be loaded contributes nothing and is
/// logged as a warning ("Failed to load triggers for server <name>: <error>"; an unreadable
/// folder file leaves every folder on); missing files are silent.
[[nodiscard]] std::vector<AutomationAction>
load_server_automations(const std::filesystem::path& home, std::string_view server);

} // namespace tarvex_records::server_config
