#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>

// The local module page: its name field, creating and saving.

namespace tarvex_ui::windows::automations {

struct SaveModule {};
struct ModuleNameChanged {
    std::string text;
};
struct CreateModule {};
/// A module's text was read for its editor.
struct ModuleRead {
    std::string name;
    std::filesystem::path file;
    std::optional<std::string> text;
    std::optional<std::string> error;
};

namespace module_page {
using Message = std::variant<SaveModule, ModuleNameChanged, CreateModule, ModuleRead>;
} // namespace module_page

} // namespace tarvex_ui::windows::automations
