#pragma once

#include <filesystem>

namespace tarvex_testing {

/// A fresh, empty folder under the system's temporary folder, removed with everything in it
/// when the object dies. Each test gets its own, so tests never share files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace tarvex_testing
