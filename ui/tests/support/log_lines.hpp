#pragma once

#include <string>
#include <vector>

namespace tarvex_ui::testing {

/// The log records written since the last call, as "<LEVEL> <target>: <message>", oldest
/// first; taking them clears the list. Every test in this binary logs into it.
std::vector<std::string> take_log_lines();

} // namespace tarvex_ui::testing
