/*
 * Adapts the runner interface to the registry functions: lines, prompts and commands are forwarded
 * with the owned registry and the caller's queue, and their errors are returned unchanged. The
 * find_registry overloads lead from a runner or session state back to that registry.
 */
#include "session/runtime/automation/registry_runner.hpp"

#include "session/runtime/automation/run_automations.hpp"
#include "session/runtime/session_runtime_state.hpp"

namespace tarvex_core::session::runtime::automation {

Result<void> RegistryRunner::process_line(const SharedLine& line, ActionQueue& queue) {
    return registry_process_line(registry_, queue, line);
}

Result<void> RegistryRunner::process_partial_line(const SharedLine& line, ActionQueue& queue) {
    return registry_process_partial_line(registry_, queue, line);
}

Result<void> RegistryRunner::process_command(const SharedText& command, ActionQueue& queue) {
    return registry_process_command_input(registry_, queue, command.view());
}

void RegistryRunner::set_command_separator(std::string_view separator) {
    registry_set_settings(registry_, SharedText(separator));
}

// The registry shares the state's raw_capture cell instead of making its own, so both see the same
// flag.
std::unique_ptr<AutomationRunner> make_registry_runner(SessionRuntimeState& state) {
    return std::make_unique<RegistryRunner>(
        AutomationRegistry(state.command_separator, state.raw_capture));
}

AutomationRegistry* find_registry(AutomationRunner* runner) {
    // A dynamic_cast of a null pointer yields null, so a missing runner needs no separate check.
    auto* registry_runner = dynamic_cast<RegistryRunner*>(runner);
    return registry_runner ? &registry_runner->registry() : nullptr;
}

AutomationRegistry* find_registry(SessionRuntimeState& state) {
    return find_registry(state.automations.get());
}

} // namespace tarvex_core::session::runtime::automation
