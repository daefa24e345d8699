/*
 * Turns lengths into pixel sizes: cross_size for one child with an axis to itself, share_main for
 * siblings dividing one.
 */
#include "flex/sizing.hpp"

#include <algorithm>

namespace tarvex_toolkit::flex {

using element::Length;

qreal cross_size(Length length, qreal natural, qreal room, float maximum) {
    switch (length.kind()) {
    case Length::Kind::Fill:
    case Length::Kind::FillPortion:
        return cap(room, maximum);
    case Length::Kind::Fixed:
        return cap(length.value(), maximum);
    case Length::Kind::Shrink:
        return cap(std::min(natural, room), maximum);
    }
    return 0;
}

// The three lists run parallel, one element per child, and the result keeps that order. Order
// matters for shrinking children: earlier ones take their room first.
std::vector<qreal> share_main(const std::vector<Length>& lengths,
                              const std::vector<qreal>& naturals,
                              const std::vector<float>& maximums, qreal room) {
    std::vector<qreal> sizes(lengths.size(), 0);
    qreal used = 0;
    unsigned portions = 0;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (lengths[i].is_fill()) {
            portions += lengths[i].portion();
            continue;
        }
        sizes[i] = cap(own_size(lengths[i], naturals[i]), maximums[i]);
        // A shrinking child gets no more than the room still left: a scrollable taller than
        // its parent then scrolls instead of running past the parent's end.
        if (lengths[i].kind() == Length::Kind::Shrink) {
            sizes[i] = std::min(sizes[i], std::max<qreal>(room - used, 0));
        }
        used += sizes[i];
    }
    const qreal left = std::max<qreal>(room - used, 0);
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        if (!lengths[i].is_fill()) continue;
        // With 300 pixels and 60 used, portions 1 and 2 get 80 and 160. What a cap cuts off is not
        // passed on to the other filling children.
        sizes[i] = cap(left * lengths[i].portion() / portions, maximums[i]);
    }
    return sizes;
}


} // namespace tarvex_toolkit::flex
