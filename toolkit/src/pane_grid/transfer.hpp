#pragma once

#include "pane_grid/layout.hpp"

#include <QMimeData>

#include <cstdint>
#include <memory>
#include <optional>

namespace tarvex_toolkit::pane_grid {

/// The private type of a dragged pane's data; other programs see nothing they can use.
inline constexpr char kPaneMimeType[] = "application/x-tarvex-pane";

/// What a pane drag carries from its grid to the grid it is let go over.
struct PaneTransfer {
    std::uint64_t grid = 0;
    PaneId pane;
    bool operator==(const PaneTransfer&) const = default;
};

/// The drag data for `transfer`, stamped with this process: pane and grid ids mean nothing
/// elsewhere.
[[nodiscard]] std::unique_ptr<QMimeData> pane_mime_data(PaneTransfer transfer);
/// The transfer in `data`; nothing when it holds none, is malformed or comes from another
/// process.
[[nodiscard]] std::optional<PaneTransfer> read_pane_transfer(const QMimeData& data);

} // namespace tarvex_toolkit::pane_grid
