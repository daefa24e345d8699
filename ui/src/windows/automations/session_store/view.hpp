#pragma once

#include "element/element.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/state.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations::session_store {

/// The session store page: the roots scripts and packages published, and the interop
/// catalogue with its latest samples, as the last snapshot of the session shows them.
[[nodiscard]] tarvex_toolkit::element::Element<Message> session_store_view(const State& state);

/// The read-only page of an automation a module or package created at run time.
[[nodiscard]] tarvex_toolkit::element::Element<Message>
script_automation_view(const State& state, const ScriptAutomationPage& page);

/// "1023 B", "1.5 KiB", "1.0 MiB".
[[nodiscard]] std::string byte_size_text(std::uint64_t bytes);
/// How long ago a sample was seen: "just now" below 3 s, then seconds, minutes from 100 s,
/// hours from 100 min. A sample stamped after `now_ms` is "just now".
[[nodiscard]] std::string sample_age_text(std::uint64_t now_ms, std::uint64_t at_ms);
/// A declaration's first six lines, " …" after them when there are more.
[[nodiscard]] std::string declaration_lines(std::string_view text);

} // namespace tarvex_ui::windows::automations::session_store
