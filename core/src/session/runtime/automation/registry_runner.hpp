#pragma once

#include "session/runtime/automation/automation_registry.hpp"
#include "session/runtime/automation_runner.hpp"

#include <memory>
#include <string_view>

namespace tarvex_core::session::runtime {
struct SessionRuntimeState;
}

namespace tarvex_core::session::runtime::automation {

/// The dispatcher's view of a session's `AutomationRegistry`. Owns the registry; the
/// registration and script arms reach it through `registry()`.
class RegistryRunner final : public AutomationRunner {
public:
    explicit RegistryRunner(AutomationRegistry registry) : registry_(std::move(registry)) {}

    [[nodiscard]] Result<void> process_line(const SharedLine& line, ActionQueue& queue) override;
    [[nodiscard]] Result<void> process_partial_line(const SharedLine& line,
                                                    ActionQueue& queue) override;
    [[nodiscard]] Result<void> process_command(const SharedText& command,
                                               ActionQueue& queue) override;
    void set_command_separator(std::string_view separator) override;

    [[nodiscard]] AutomationRegistry& registry() { return registry_; }

private:
    AutomationRegistry registry_;
};

/// A runner over an empty registry that cuts template bodies at the session's separator and
/// tells the session's connection, through its raw-capture cell, when raw lines are needed.
[[nodiscard]] std::unique_ptr<AutomationRunner> make_registry_runner(SessionRuntimeState& state);

/// The registry behind `runner`; null for no runner or one of another kind (a stand-in runner
/// in tests).
[[nodiscard]] AutomationRegistry* find_registry(AutomationRunner* runner);

/// The registry behind the session's runner; null when the session runs without one.
[[nodiscard]] AutomationRegistry* find_registry(SessionRuntimeState& state);

} // namespace tarvex_core::session::runtime::automation
