#pragma once

#include "canvas/frame.hpp"
#include "damage/damage_rect.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class QFont;
class QPaintDevice;

namespace tarvex_toolkit::canvas::detail {

class TextCache;

using Command = RecordingFrame::Command;

/// What finding where a command draws needs beyond the command: how its texts are measured
/// (the cache, device and base font the painter frame draws them with) and the device's
/// pixels per logical pixel. Borrows everything for one call.
struct Measure {
    TextCache& texts;
    const QPaintDevice& device;
    const QFont& base_font;
    double ratio = 1;
};

/// Where a command can put pixels, in canvas coordinates, cut to its clip's bounding box.
struct Reach {
    element::Rectangle ink;
    /// Uncut, it lies inside its clip: drawing it needs no clip at all.
    bool within_clip = false;
};

/// A canvas's recorded frame: the commands, and where each draws, found when first asked for.
/// Pixels a command can reach lie inside its reach whatever the antialiasing: a stroke counts
/// its whole width (its miter joins and square caps included) and a text its glyphs' overhang.
class DrawList {
public:
    DrawList() = default;
    explicit DrawList(std::vector<Command> commands);

    const std::vector<Command>& commands() const { return commands_; }
    std::size_t size() const { return commands_.size(); }
    /// Where command `index` draws; nothing when it draws nothing.
    const std::optional<Reach>& reach(std::size_t index, const Measure& measure) const;

private:
    std::vector<Command> commands_;
    mutable std::vector<std::optional<Reach>> reach_;
    mutable std::vector<std::uint8_t> known_;
    /// The device ratio the known reaches were found at.
    mutable double ratio_ = 0;
};

/// Whether two commands draw the same pixels: of one kind with every field equal (floats as
/// IEEE has them), and a text or paragraph equal in content, spans, font, size, position,
/// clip and transform.
[[nodiscard]] bool same_command(const Command& a, const Command& b);

/// Past this many changed rectangles a frame repaints whole: comparing more costs more than
/// it saves (a pan moves everything).
inline constexpr std::size_t kMaxDamageRects = 512;

/// What differs between two frames of a canvas.
struct Damage {
    std::vector<tarvex_renderer::damage::DamageRect> rects;
    /// Too much changed to list: repaint all.
    bool whole = false;
};

/// The rectangles where `after` may draw other pixels than `before`. The lists' common start
/// and end are set aside, and the commands between are paired by index, so a command put in
/// (a selection's box) damages itself, not all that follow: a changed pair damages where
/// each command drew, one without a pair its own reach.
[[nodiscard]] Damage damage_between(const DrawList& before, const DrawList& after,
                                    const Measure& measure);

} // namespace tarvex_toolkit::canvas::detail
