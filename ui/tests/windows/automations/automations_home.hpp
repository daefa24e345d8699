#pragma once

#include "testing/temp_dir.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace tarvex_ui::windows::automations::testing {

/// A home folder of its own with one server, "ice", and its automation folders, and plain
/// reads and writes of the files in it.
class AutomationsHome {
public:
    AutomationsHome() {
        for (std::string_view sub : {"aliases", "hotkeys", "triggers"}) {
            std::filesystem::create_directories(server() / sub);
        }
    }

    const std::filesystem::path& home() const { return dir_.path(); }
    std::filesystem::path server() const { return home() / "ice"; }
    std::filesystem::path file(std::string_view relative) const { return server() / relative; }

    void write(std::string_view relative, std::string_view text) const {
        const std::filesystem::path path = file(relative);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string read(std::string_view relative) const {
        std::ifstream in(file(relative), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    tarvex_testing::TempDir dir_;
};

} // namespace tarvex_ui::windows::automations::testing
