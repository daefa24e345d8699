#include "testing/thread_names.hpp"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace tarvex_testing {
namespace {

std::string first_line(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::vector<std::string> system_thread_names(pid_t pid) {
    std::vector<std::string> names;
    std::error_code error;
    const std::filesystem::path tasks =
        std::filesystem::path("/proc") / std::to_string(pid) / "task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        // A thread that ended since the listing has no file left to read.
        std::string name = first_line(task.path() / "comm");
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

std::string system_process_name(pid_t pid) {
    return first_line(std::filesystem::path("/proc") / std::to_string(pid) / "comm");
}

} // namespace tarvex_testing
