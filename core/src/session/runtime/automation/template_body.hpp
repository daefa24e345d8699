#pragma once

#include "session/runtime/runtime_action.hpp"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_core::session::runtime::automation {

/// `body` with its references replaced by capture texts: `$N` (one digit), `${N}` (decimal),
/// `$name` (ASCII letters, digits, `_`) and `${name}` give the group's text, or nothing when
/// the group is missing; `$$` gives `$`. A `$` that starts no reference stays, and so does
/// `${` without a closing brace. `captures` holds group 0 first.
[[nodiscard]] std::string fill_template(std::string_view body,
                                        std::span<const CallbackArgument> captures);

/// The commands a template body runs: `body` is cut at line feeds and `separator` first and
/// each piece is filled on its own, so a captured separator or line feed stays inside its
/// command and text from the game can never add one.
[[nodiscard]] std::vector<std::string> template_commands(std::string_view body,
                                                         std::span<const CallbackArgument> captures,
                                                         std::string_view separator);

} // namespace tarvex_core::session::runtime::automation
