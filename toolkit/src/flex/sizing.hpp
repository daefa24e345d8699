#pragma once

#include "element/length.hpp"

#include <QtGlobal>

#include <algorithm>
#include <vector>

// How a flex layout shares room out among its children, as pure rules over their lengths:
// the layout applies them to its widgets, and measuring applies them to elements not made yet.

namespace tarvex_toolkit::flex {

inline qreal cap(qreal value, float maximum) { return std::min(value, static_cast<qreal>(maximum)); }

/// Only a shrinking length asks its child's own size along an axis that is shared out or
/// crossed; a child's own height is also asked where a filling one is summed, not shared.
inline bool shares_by_natural(element::Length length) {
    return length.kind() == element::Length::Kind::Shrink;
}
inline bool sums_by_natural(element::Length length) {
    return length.kind() != element::Length::Kind::Fixed;
}

/// The size along an axis a child gets when it does not share room: fixed pixels, or
/// `natural` for shrinking and filling lengths alike.
inline qreal own_size(element::Length length, qreal natural) {
    return length.kind() == element::Length::Kind::Fixed ? length.value() : natural;
}

/// The size along an axis that is not shared out: filling takes all of `room`, shrinking
/// takes its natural size up to `room`, fixed takes its pixels.
qreal cross_size(element::Length length, qreal natural, qreal room, float maximum);

/// Sizes along the main axis: fixed and shrinking first, in order, then the rest shared by
/// portion.
std::vector<qreal> share_main(const std::vector<element::Length>& lengths,
                              const std::vector<qreal>& naturals,
                              const std::vector<float>& maximums, qreal room);

} // namespace tarvex_toolkit::flex
