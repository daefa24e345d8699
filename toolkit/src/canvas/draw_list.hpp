#pragma once

#include "canvas/frame.hpp"
#include "damage/damage_rect.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QFont;

namespace tarvex_toolkit::canvas::detail {

class TextCache;

using Command = RecordingFrame::Command;

/// What finding where a command draws needs beyond the command: how its texts are measured
/// (the cache, device and base font the painter frame draws them with) and the device's
/// pixels per logical pixel. Borrows everything for one call.
struct Measure {
    TextCache& texts;
    /// The logical dots per inch of the device texts are measured for.
    double dpi;
    const QFont& base_font;
    double ratio = 1;
};

/// Where a command can put pixels, in canvas coordinates, cut to its clip's bounding box.
struct Reach {
    element::Rectangle ink;
    /// Uncut, it lies inside its clip: drawing it needs no clip at all.
    bool within_clip = false;
};

/// A canvas's recorded frame, laid out to be compared and replayed cheaply: each command a
/// small fixed record, their paths, lines and places in shared arrays, their transforms,
/// clips and styles in tables the records index (each entry kept once while consecutive
/// commands share it). Where each command draws is found when first asked for. Pixels a
/// command can reach lie inside its reach whatever the antialiasing: a stroke counts its
/// whole width (its miter joins and square caps included) and a text its glyphs' overhang.
class DrawList {
public:
    // As wide as the record's other fields, so records hold no padding and compare by bytes.
    enum class Kind : std::uint32_t { Fill, Stroke, Text, Lines, Stamps, Paragraph };
    /// The transform and opacity a command is drawn under.
    struct State {
        Affine transform;
        double opacity;
        bool operator==(const State&) const = default;
    };
    /// One clip, with the clips outside it by index.
    struct ClipNode {
        element::Rectangle rect;
        Affine transform;
        /// The clip outside this one; `kNoClip` for none.
        std::uint32_t outer;
        /// The bounding box of this clip and every outer one, intersected.
        element::Rectangle bounds;
        /// Every clip of the chain is an axis-aligned rectangle.
        bool axis_aligned;
    };
    static constexpr std::uint32_t kNoClip = UINT32_MAX;
    struct Record {
        Kind kind;
        std::uint32_t state;
        std::uint32_t clip;
        /// The command's part of its kind's array: path codes for fills and strokes, lines,
        /// or a stamp's places.
        std::uint32_t begin;
        std::uint32_t end;
        /// Its entry in its kind's table: paints, strokes, texts, stamps or paragraphs.
        std::uint32_t style;
        bool operator==(const Record&) const = default;
    };

    DrawList() = default;

    std::size_t size() const { return records_.size(); }
    const Record& record(std::size_t index) const { return records_[index]; }
    const State& state(const Record& record) const { return states_[record.state]; }
    const ClipNode* clip(std::uint32_t index) const {
        return index == kNoClip ? nullptr : &clips_[index];
    }
    std::span<const float> path_code(const Record& record) const {
        return std::span(path_codes_).subspan(record.begin, record.end - record.begin);
    }
    std::span<const Line> lines(const Record& record) const {
        return std::span(lines_).subspan(record.begin, record.end - record.begin);
    }
    std::span<const Point> places(const Record& record) const {
        return std::span(places_).subspan(record.begin, record.end - record.begin);
    }
    const Paint& paint(const Record& record) const { return paints_[record.style]; }
    const Stroke& stroke(const Record& record) const { return strokes_[record.style]; }
    const Text& text(const Record& record) const { return texts_[record.style]; }
    const Stamp& stamp(const Record& record) const { return stamps_[record.style]; }
    /// A paragraph's drawing; its transform, opacity and clips are the record's.
    const RecordingFrame::ParagraphCall& paragraph(const Record& record) const {
        return paragraphs_[record.style];
    }

    /// How many first commands this list and `other` have alike, found in bulk; 0 when the
    /// bulk test cannot tell, and the commands are to be compared one by one.
    [[nodiscard]] std::size_t same_start(const DrawList& other) const;
    /// How many last commands, `most` at most, this list and `other` have alike, found in
    /// bulk as `same_start` does; 0 when the bulk test cannot tell.
    [[nodiscard]] std::size_t same_end(const DrawList& other, std::size_t most) const;
    /// Where command `index` draws; nothing when it draws nothing.
    const std::optional<Reach>& reach(std::size_t index, const Measure& measure) const;
    /// Command `index` as a value of its own.
    [[nodiscard]] Command command(std::size_t index) const;

    // Recording, as `RecordingFrame` does it: the state and clip the next commands take,
    // then the commands. Their inputs are taken as they are (checked by the frame).
    void set_state(const State& state);
    [[nodiscard]] std::uint32_t add_clip(element::Rectangle rect, const Affine& transform,
                                         std::uint32_t outer);
    void set_clip(std::uint32_t clip) { clip_ = clip; }
    void add_fill(const Path& path, const Paint& paint);
    void add_stroke(const Path& path, const Stroke& stroke);
    void add_text(const Text& text);
    void add_lines(std::span<const Line> lines, const Stroke& stroke);
    void add_stamps(const Stamp& stamp, std::span<const Point> at);
    void add_paragraph(RecordingFrame::ParagraphCall call);

private:
    void add(Kind kind, std::uint32_t begin, std::uint32_t end, std::uint32_t style);

    std::vector<Record> records_;
    std::vector<State> states_;
    std::vector<ClipNode> clips_;
    std::vector<float> path_codes_;
    std::vector<Line> lines_;
    std::vector<Point> places_;
    std::vector<Paint> paints_;
    std::vector<Stroke> strokes_;
    std::vector<Text> texts_;
    std::vector<Stamp> stamps_;
    std::vector<RecordingFrame::ParagraphCall> paragraphs_;
    /// What the commands being recorded take: no state yet, no clip.
    bool state_set_ = false;
    std::uint32_t clip_ = kNoClip;

    /// The clips as `command` gives them, made when first asked for.
    mutable std::vector<RecordingFrame::Clips> chains_;
    mutable std::vector<std::optional<Reach>> reach_;
    mutable std::vector<std::uint8_t> known_;
    /// The device ratio the known reaches were found at.
    mutable double ratio_ = 0;
};

/// Whether command `i` of `a` and command `j` of `b` draw the same pixels: of one kind with
/// every field equal (floats bit for bit), and a text or paragraph equal in content, spans,
/// font, size, position, clip and transform.
[[nodiscard]] bool same_command(const DrawList& a, std::size_t i, const DrawList& b, std::size_t j);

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
