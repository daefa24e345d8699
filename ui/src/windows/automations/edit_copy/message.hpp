#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

// "Edit a copy": an installed package's files written into a new local package, which takes
// the original's place in the lock when the original was enabled.

namespace tarvex_ui::windows::automations::edit_copy {

/// "Edit a copy" of the open installed package.
struct EditCopy {};

/// What the copy did to the lock.
enum class CopyOutcome : std::uint8_t {
    /// The copy is enabled under its own reference; the original's entries are gone.
    ReplacedOriginal,
    /// The copy has the original's reference, enabled.
    Active,
    /// The original was disabled, so the lock was left alone.
    LeftDisabled,
};

/// The copy named `name` is written, or why nothing was.
struct EditCopyFinished {
    std::string name;
    std::expected<CopyOutcome, std::string> outcome;
};

using Message = std::variant<EditCopy, EditCopyFinished>;

} // namespace tarvex_ui::windows::automations::edit_copy
