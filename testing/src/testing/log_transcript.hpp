#pragma once

#include "logging/log.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_testing {

/// Lines written by a scenario run in a child process: its own notes and its log records.
class Transcript {
public:
    explicit Transcript(std::filesystem::path file) : file_(std::move(file)) {}

    void note(std::string_view line) {
        const std::lock_guard lock(mutex_);
        std::ofstream(file_, std::ios::app) << line << '\n';
    }

private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

/// Writes each record as "<LEVEL> <target>: <message>" into a transcript.
class TranscriptLogger : public tarvex_platform::logging::Logger {
public:
    explicit TranscriptLogger(Transcript& transcript) : transcript_(transcript) {}
    void write(const tarvex_platform::logging::Record& record) override {
        static constexpr std::string_view kLevels[] = {"OFF",  "ERROR", "WARN",
                                                       "INFO", "DEBUG", "TRACE"};
        std::string line(kLevels[static_cast<int>(record.level)]);
        line.append(" ").append(record.target).append(": ").append(record.message);
        transcript_.note(line);
    }
    void flush() override {}

private:
    Transcript& transcript_;
};

/// Runs `scenario` in a child process (logging is process-wide and installed once, so each
/// scenario needs a process of its own) with every log record going to the transcript, and
/// returns the transcript's lines. The child shares the parent's files but not its memory:
/// state the scenario changes in memory is gone afterwards.
inline std::vector<std::string> transcript_of(const std::function<void(Transcript&)>& scenario) {
    GTEST_FLAG_SET(death_test_style, "fast");
    tarvex_testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "transcript";
    EXPECT_EXIT(
        {
            namespace logging = tarvex_platform::logging;
            Transcript transcript(file);
            logging::set_max_level(logging::Level::Trace);
            if (!logging::install_logger(std::make_unique<TranscriptLogger>(transcript))) {
                std::exit(2);
            }
            scenario(transcript);
            // Not `exit`: the forked child has none of the parent's threads, so destroying a
            // thread pool an earlier test started would wait for them for ever.
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace tarvex_testing
