#pragma once

#include "server_config/automation_loading.hpp"
#include "session/runtime/automation/automation_registry.hpp"
#include "terminal_text/shared_text.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvex_bench {

/// Adds `count` template-bodied triggers shaped like a real set: literals, anchored prefixes and
/// expressions with captures and alternations. False when one did not compile.
[[nodiscard]] bool
add_template_triggers(tarvex_core::session::runtime::automation::AutomationRegistry& registry,
                      std::size_t count);

/// `count` received lines of which one in `matching_every` fires one of `triggers` triggers
/// (none when `triggers` is 0); the rest match nothing.
[[nodiscard]] std::vector<tarvex_core::session::SharedLine>
trigger_test_lines(std::size_t count, std::size_t triggers, std::size_t matching_every);

/// One trigger of a player's set as saved: 70 % literal phrases, 20 % wildcards with
/// captures, 10 % regular expressions, by `n`; each one's template sends one command.
struct GameTrigger {
    std::string name;
    std::string pattern;
    std::string command;
};
[[nodiscard]] GameTrigger game_trigger(std::size_t n);

/// A line that fires game trigger `n` and no other one.
[[nodiscard]] std::string game_firing_line(std::size_t n);

/// Game trigger `n` as the GUI hands it to a session.
[[nodiscard]] tarvex_records::server_config::CreateTrigger game_trigger_action(std::size_t n);

/// Adds game triggers 0 to `count` - 1; false when one did not compile.
[[nodiscard]] bool
add_game_triggers(tarvex_core::session::runtime::automation::AutomationRegistry& registry,
                  std::size_t count);

} // namespace tarvex_bench
