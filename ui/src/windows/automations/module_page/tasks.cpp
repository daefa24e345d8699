#include "windows/automations/module_page/tasks.hpp"

#include "files/read_file.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::module_page {

namespace task = tarvex_toolkit::task;

Task read_module(std::string name, std::filesystem::path file) {
    return task::perform(
        "read_module",
        [name = std::move(name), file = std::move(file)] {
            ModuleRead read{
                .name = name, .file = file, .text = std::nullopt, .error = std::nullopt};
            auto text = tarvex_platform::files::read_text_file(file);
            if (text) {
                read.text = std::move(*text);
            } else {
                read.error =
                    fmt::format("Failed to read '{}': {}", name, text.error().short_text());
            }
            return read;
        },
        [](ModuleRead read) { return Message(std::move(read)); }, task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::module_page
