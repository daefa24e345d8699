#include "logging/log.hpp"
#include "support/log_lines.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace tarvex_ui::testing {
namespace {

namespace logging = tarvex_platform::logging;

std::mutex lines_mutex;
std::vector<std::string> lines;

class LineLogger : public logging::Logger {
public:
    void write(const logging::Record& record) override {
        static constexpr std::string_view kLevels[] = {"OFF",  "ERROR", "WARN",
                                                       "INFO", "DEBUG", "TRACE"};
        std::string line(kLevels[static_cast<int>(record.level)]);
        line.append(" ").append(record.target).append(": ").append(record.message);
        const std::lock_guard lock(lines_mutex);
        lines.push_back(std::move(line));
    }
    void flush() override {}
};

class LogLines : public ::testing::Environment {
public:
    void SetUp() override {
        logging::set_max_level(logging::Level::Info);
        (void)logging::install_logger(std::make_unique<LineLogger>());
    }
};

[[maybe_unused]] auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new LogLines);

} // namespace

std::vector<std::string> take_log_lines() {
    const std::lock_guard lock(lines_mutex);
    return std::exchange(lines, {});
}

} // namespace tarvex_ui::testing
