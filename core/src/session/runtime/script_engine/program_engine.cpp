/*
 * Keeps one mutex-guarded tooling pointer for the whole program and puts it, with the entry
 * modules, into each engine configuration.
 */
#include "session/runtime/script_engine/program_engine.hpp"

#include "session/runtime/script_engine/interim_entry.hpp"

#include <mutex>
#include <utility>

namespace tarvex_core::session::runtime::script_engine {

namespace {

struct ToolingCell {
    std::mutex lock;
    std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling;
};

ToolingCell& tooling_cell() {
    static ToolingCell cell;
    return cell;
}

} // namespace

void set_program_tooling(std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling) {
    ToolingCell& cell = tooling_cell();
    const std::scoped_lock guard(cell.lock);
    cell.tooling = std::move(tooling);
}

// Returns a copy taken under the lock, so a caller keeps its tooling alive even if
// set_program_tooling replaces or clears the shared one afterwards.
std::shared_ptr<tarvex_jsrt::typescript::Tooling> program_tooling() {
    ToolingCell& cell = tooling_cell();
    const std::scoped_lock guard(cell.lock);
    return cell.tooling;
}

EngineConfig program_engine_config() {
    return {.entries = interim_entry_modules(), .tooling = program_tooling()};
}

} // namespace tarvex_core::session::runtime::script_engine
