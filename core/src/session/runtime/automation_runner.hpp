#pragma once

#include "error/error.hpp"
#include "session/runtime/action_queue.hpp"
#include "session/styled_line.hpp"
#include "terminal_text/shared_text.hpp"

#include <string_view>

namespace tarvex_core::session::runtime {

using tarvex_records::terminal_text::SharedText;

/// The session's aliases and triggers as the dispatcher uses them. One runner serves one script
/// generation: a reload builds a new one. Everything a firing automation does is queued on
/// `queue` (commands, callback actions), never run here.
class AutomationRunner {
public:
    virtual ~AutomationRunner() = default;

    /// Runs a received line through the triggers.
    [[nodiscard]] virtual tarvex_platform::Result<void> process_line(const SharedLine& line,
                                                                     ActionQueue& queue) = 0;
    /// Runs a prompt through the prompt triggers, then queues its `CommitPartialLine`.
    [[nodiscard]] virtual tarvex_platform::Result<void>
    process_partial_line(const SharedLine& line, ActionQueue& queue) = 0;
    /// Runs one command through the aliases; the last thing queued is the `SendUnlessCaptured`
    /// that writes it unless an alias captured it.
    [[nodiscard]] virtual tarvex_platform::Result<void> process_command(const SharedText& command,
                                                                        ActionQueue& queue) = 0;
    /// The separator that template bodies are cut at; applies from the next command.
    virtual void set_command_separator(std::string_view separator) = 0;
};

/// A session without aliases or triggers: every command is sent as typed.
class NoAutomations final : public AutomationRunner {
public:
    [[nodiscard]] tarvex_platform::Result<void> process_line(const SharedLine& /*line*/,
                                                             ActionQueue& /*queue*/) override {
        return {};
    }
    [[nodiscard]] tarvex_platform::Result<void> process_partial_line(const SharedLine& line,
                                                                     ActionQueue& queue) override {
        queue.push_back(action::CommitPartialLine{line});
        return {};
    }
    [[nodiscard]] tarvex_platform::Result<void> process_command(const SharedText& command,
                                                                ActionQueue& queue) override {
        queue.push_back(
            action::SendUnlessCaptured{std::make_shared<std::atomic<bool>>(false), command});
        return {};
    }
    void set_command_separator(std::string_view /*separator*/) override {}
};

} // namespace tarvex_core::session::runtime
