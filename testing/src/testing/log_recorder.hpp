#pragma once

#include "logging/log.hpp"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_testing {

/// A logging back end that keeps every message written to it, from any thread, for a test to
/// read.
class LogRecorder : public tarvex_platform::logging::Logger {
public:
    void write(const tarvex_platform::logging::Record& record) override {
        const std::scoped_lock lock(mutex_);
        lines_.emplace_back(record.message);
    }
    void flush() override {}

    [[nodiscard]] std::vector<std::string> lines() const {
        const std::scoped_lock lock(mutex_);
        return lines_;
    }
    /// The messages so far that contain `part`, oldest first.
    [[nodiscard]] std::vector<std::string> matching(std::string_view part) const {
        const std::scoped_lock lock(mutex_);
        std::vector<std::string> found;
        std::ranges::copy_if(lines_, std::back_inserter(found), [&](const std::string& line) {
            return line.find(part) != std::string::npos;
        });
        return found;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace tarvex_testing
