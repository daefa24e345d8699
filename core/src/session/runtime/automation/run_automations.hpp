#pragma once

#include "error/error.hpp"
#include "session/runtime/automation/automation_registry.hpp"
#include "session/runtime/matcher/matcher.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/styled_line.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Running received lines, prompts and commands through a session's automations. Everything a
// firing does besides running template commands is queued on the session's `ActionQueue`, in
// this order of kinds: script bodies as `RunMatchCallback` (compiled bodies) or
// `RunScriptCallback` (handlers), limit removals as `RemoveAlias`/`RemoveTrigger`, each
// command as `SendUnlessCaptured`, and prompts as `CommitPartialLine`. Script code never
// runs here, so the registry cannot change under a pass.

namespace tarvex_core::session::runtime::automation {

/// The capture groups a firing automation hands its body, group 0 first.
using CaptureList = std::shared_ptr<const std::vector<CallbackArgument>>;

/// Which form of a received line a pass reads, and so which pattern list of a trigger.
enum class LineForm { Displayed, Raw };

/// One pass of a text through one matcher.
struct AutomationPass {
    std::string_view text{};
    /// 0 for a received line or a command from the user or a script; one more for each level
    /// of template output.
    std::uint32_t depth = 0;
    /// Numbers the patterns of `kind`'s whole list.
    const matcher::AutomationMatcher* matcher = nullptr;
    AutomationKind kind = AutomationKind::Trigger;
    LineForm form = LineForm::Displayed;
    /// The command's capture cell; null for lines.
    SharedFlag captured{};
};

/// Fires, in registry order, every enabled automation with a pattern matching the text and no
/// anti-pattern matching it, each at most once and with the captures of its lowest-numbered
/// matching pattern. Template commands run at once through `registry_process_command` one
/// level deeper; script bodies are queued. Fails with the depth message when `depth` is above
/// the limit, or with the first failure of a template command, which stops the pass there
/// (actions already queued stay queued).
[[nodiscard]] Result<void> process_line_automations(AutomationRegistry& registry,
                                                    ActionQueue& actions,
                                                    const AutomationPass& pass);

/// Builds the trigger matchers when the triggers changed since they were last built, as the
/// next line would; a failed build queues its notice on `actions`.
void registry_refresh_trigger_matchers(AutomationRegistry& registry, ActionQueue& actions);

/// Runs a received line through the triggers: its raw form (when it has one), then its
/// displayed text, then counts it towards line limits. A failing pass ends it.
[[nodiscard]] Result<void> registry_process_line(AutomationRegistry& registry, ActionQueue& actions,
                                                 const SharedLine& line);

/// Runs a prompt through the prompt triggers, then queues its commit; nothing is queued after
/// a failure. Prompts do not count towards line limits.
[[nodiscard]] Result<void> registry_process_partial_line(AutomationRegistry& registry,
                                                         ActionQueue& actions,
                                                         const SharedLine& line);

/// `registry_process_command` at depth 0: a command the user typed or a script sent.
[[nodiscard]] Result<void> registry_process_command_input(AutomationRegistry& registry,
                                                          ActionQueue& actions,
                                                          std::string_view command);

/// Runs a command through the aliases with a new capture cell, then queues its
/// `SendUnlessCaptured`, so it is sent after its aliases' callbacks unless one captured it.
/// After a failure nothing is queued for it.
[[nodiscard]] Result<void> registry_process_command(AutomationRegistry& registry,
                                                    ActionQueue& actions, std::string_view command,
                                                    std::uint32_t depth);

} // namespace tarvex_core::session::runtime::automation
