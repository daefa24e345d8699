#pragma once

#include "session/runtime/pane_registry.hpp"
#include "session/styled_line.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace tarvex_core::session::runtime {

enum class BufferUpdateKind : std::uint32_t {
    /// Append the line's text to the main pane's open last line, or open a new line.
    Append = 0,
    /// The main pane's last line is complete.
    EndLine = 1,
    /// A complete line for pane `pane_id`.
    AppendTo = 2,
    /// Remove the main pane's open last line, if there is one.
    DropOpenLine = 3,
    /// Clear pane `pane_id` (0 is the main pane).
    Clear = 4,
};

/// Whether the session log writes an update.
enum class SessionLogEntry : std::uint8_t { Written, Left };

/// One change to a session's terminal panes; the GUI applies a batch of them in order.

struct BufferUpdate {
    BufferUpdateKind kind = BufferUpdateKind::Append;
    PaneId pane_id = kMainPaneId;
    /// Read for `Append` and `AppendTo` only.
    SharedLine line;
    /// Whether the session log writes it: the engine's own notices show in the pane only.
    SessionLogEntry log = SessionLogEntry::Written;
    bool operator==(const BufferUpdate&) const = default;
};

/// A flushed batch, handed to the GUI thread and never changed afterwards.
using SharedBufferUpdates = std::shared_ptr<const std::vector<BufferUpdate>>;

} // namespace tarvex_core::session::runtime
