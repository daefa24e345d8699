#pragma once

#include "windows/automations/steps.hpp"

#include <expected>
#include <string>
#include <string_view>

// The local module page: opening a module's file, creating a module, saving one.

namespace tarvex_ui::windows::automations::module_page {

/// The text a new module starts with.
inline constexpr std::string_view kNewModuleTemplate =
    "// A local module: shared helpers, private to this profile.\n";

/// Handles one message of the page.
[[nodiscard]] Update module_page_update(State& state, Message message);

// The navigations that open the page.
[[nodiscard]] Update handle(State& state, SelectModule open);
[[nodiscard]] Update handle(State& state, NewModule);

[[nodiscard]] Update handle(State& state, ModuleRead read);
[[nodiscard]] Update handle(State& state, ModuleNameChanged edit);
[[nodiscard]] Update handle(State& state, CreateModule);
[[nodiscard]] Update handle(State& state, SaveModule);

/// The name a new module is created under (trimmed), or the first reason it cannot be one.
[[nodiscard]] std::expected<std::string, std::string> checked_module_name(std::string_view text);

[[nodiscard]] Update module_created(State& state, const files::change::CreateModule& create,
                                    const files::ChangeOutcome& outcome);
[[nodiscard]] Update module_saved(State& state, const files::change::SaveModule& save,
                                  const files::ChangeOutcome& outcome);

} // namespace tarvex_ui::windows::automations::module_page
