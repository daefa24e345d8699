#pragma once

#include "session/runtime/automation/automation_registry.hpp"
#include "session/shared_text.hpp"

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

} // namespace tarvex_bench
