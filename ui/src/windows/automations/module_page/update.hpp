#pragma once

#include "windows/automations/context.hpp"
#include "windows/automations/module_page/message.hpp"
#include "windows/automations/module_page/tasks.hpp"
#include "windows/automations/page_update.hpp"

#include <expected>
#include <string>
#include <string_view>

// The local module page: opening a module's file, creating a module, saving one. Its state is
// the module page while one is on show; which page is on show is the window's.

namespace tarvex_ui::windows::automations::module_page {

/// The text a new module starts with.
inline constexpr std::string_view kNewModuleTemplate =
    "// A local module: shared helpers, private to this profile.\n";

using ModuleUpdate = OwnPageUpdate<Message>;

/// Handles one message of the page; `page` is the module page on show, none when another is.
[[nodiscard]] ModuleUpdate module_page_update(ModulePage* page, Message message,
                                              const AutomationsContext& context);

// The navigations that open the page.
[[nodiscard]] ModuleUpdate open_module(std::string name, const AutomationsContext& context);
[[nodiscard]] ModuleUpdate new_module();

/// The name a new module is created under (trimmed), or the first reason it cannot be one.
[[nodiscard]] std::expected<std::string, std::string> checked_module_name(std::string_view text);

[[nodiscard]] ModuleUpdate module_created(ModulePage* page,
                                          const files::change::CreateModule& create,
                                          const files::ChangeOutcome& outcome);
[[nodiscard]] ModuleUpdate module_saved(ModulePage* page, const files::change::SaveModule& save,
                                        const files::ChangeOutcome& outcome);

} // namespace tarvex_ui::windows::automations::module_page
