#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace tarvex_testing {

/// Counts the opens of the files of one folder whose names end in `suffix`, by any thread or
/// process, from its construction on (Linux's inotify; elsewhere it counts nothing and says
/// so). Two opens of one file at the very same time may count as one. The folder must exist.
class FileOpenCounter {
public:
    FileOpenCounter(const std::filesystem::path& folder, std::string suffix);
    ~FileOpenCounter();
    FileOpenCounter(const FileOpenCounter&) = delete;
    FileOpenCounter& operator=(const FileOpenCounter&) = delete;

    /// Whether opens are counted at all: the watch was set and no report was lost.
    [[nodiscard]] bool counting();
    /// The opens so far. The kernel's reports are read as this is called, so call it now and
    /// then while many files are opened (some ten thousand reports are kept).
    [[nodiscard]] std::uint64_t opens();

private:
    void read_reports();

    int descriptor_ = -1;
    std::string suffix_;
    std::uint64_t opens_ = 0;
    bool lost_ = false;
};

} // namespace tarvex_testing
