#pragma once

#include "testing/temp_dir.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::fixtures {

/// A temporary home folder with helpers to lay out server folders and look at files.
class ServerHome {
public:
    const std::filesystem::path& home() const { return dir_.path(); }

    /// The server's folder, with the given subfolders made.
    std::filesystem::path make_server(std::string_view name,
                                      std::initializer_list<std::string_view> subfolders) const {
        const std::filesystem::path folder = home() / name;
        std::filesystem::create_directories(folder);
        for (std::string_view sub : subfolders)
            std::filesystem::create_directories(folder / sub);
        return folder;
    }

    static void write(const std::filesystem::path& file, std::string_view text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    /// Names of the entries of `folder`, sorted.
    static std::vector<std::string> names_in(const std::filesystem::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    tarvex_testing::TempDir dir_;
};

} // namespace tarvex_core::fixtures
