#include "logging/log.hpp"

#include <atomic>
#include <mutex>

namespace tarvex_platform::logging {
namespace {

std::atomic<Level> g_max_level{Level::Off};
// Set once, never replaced: a logger stays valid for the rest of the process.
std::atomic<Logger*> g_logger{nullptr};
std::mutex g_install_mutex;

} // namespace

void set_max_level(Level level) { g_max_level.store(level, std::memory_order_relaxed); }

Level max_level() { return g_max_level.load(std::memory_order_relaxed); }

bool install_logger(std::unique_ptr<Logger> logger) {
    std::lock_guard lock(g_install_mutex);
    if (g_logger.load(std::memory_order_acquire) != nullptr) return false;
    g_logger.store(logger.release(), std::memory_order_release);
    return true;
}

void flush() {
    if (Logger* logger = g_logger.load(std::memory_order_acquire)) logger->flush();
}

void write_signal_safe(Level level, Target target, std::string_view message) noexcept {
    if (!enabled(level)) return;
    if (Logger* logger = g_logger.load(std::memory_order_acquire)) {
        logger->write_signal_safe(level, target.name, message);
    }
}

namespace detail {

void write(Level level, Target target, std::source_location location, fmt::string_view format,
           fmt::format_args args) {
    Logger* logger = g_logger.load(std::memory_order_acquire);
    if (logger == nullptr) return;
    const std::string message = fmt::vformat(format, args);
    logger->write(Record{level, target.name, message, location});
}

} // namespace detail
} // namespace tarvex_platform::logging
