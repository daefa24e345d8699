#pragma once

#include "logging/log.hpp"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_testing {

/// Every log record of this test process from the first call on, as "<target>: <message>".
/// Logging is process-wide and installed once, so tests look for lines naming their own
/// files or servers rather than counting all lines.
class CapturedLog {
public:
    static CapturedLog& instance() {
        static CapturedLog* log = [] {
            auto logger = std::make_unique<Sink>();
            Sink* sink = logger.get();
            static_cast<void>(tarvex_platform::logging::install_logger(std::move(logger)));
            tarvex_platform::logging::set_max_level(tarvex_platform::logging::Level::Info);
            return new CapturedLog(sink);
        }();
        return *log;
    }

    /// The lines that contain `text`.
    [[nodiscard]] std::vector<std::string> lines_with(std::string_view text) const {
        const std::lock_guard lock(sink_->mutex);
        std::vector<std::string> found;
        for (const std::string& line : sink_->lines) {
            if (line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

private:
    struct Sink : tarvex_platform::logging::Logger {
        void write(const tarvex_platform::logging::Record& record) override {
            const std::lock_guard lock(mutex);
            lines.push_back(std::string(record.target) + ": " + std::string(record.message));
        }
        void flush() override {}
        mutable std::mutex mutex;
        std::vector<std::string> lines;
    };

    explicit CapturedLog(Sink* sink) : sink_(sink) {}
    Sink* sink_;
};

} // namespace tarvex_testing
