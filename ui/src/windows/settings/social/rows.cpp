/*
 * Turns the social panel's lists into one flat run of rows with a height for each, so the whole
 * can scroll as a single list. `panel_rows` first boils the panel down to a `RowsKey` and returns
 * the rows it built before if the key is unchanged. Otherwise `rows_of` lays out the sections in
 * order and `row_height` measures each row. Heights are computed, not measured from drawn text, so
 * wrapped warnings are estimated by `wrapped_lines`.
 */
#include "windows/settings/social/rows.hpp"

#include "windows/settings/social/state.hpp"

#include <algorithm>
#include <cmath>

namespace tarvex_ui::windows::settings::social {
namespace {

using Kind = PanelRow::Kind;

// A sans glyph's advance at its widest common letters, as a share of its size.
constexpr float kWideGlyph = 0.62F;
constexpr float kWarningLineHeight = 17;
constexpr float kBoxPadding = 10;
constexpr float kBoxSpacing = 8;
constexpr float kEntrySpacing = 6;
// The list's scroll bar, beside the rows.
constexpr float kScrollBarWidth = 10;

std::size_t glyphs(std::string_view word) {
    // UTF-8 continuation bytes start no glyph.
    return static_cast<std::size_t>(std::count_if(word.begin(), word.end(), [](char c) {
        // A two-byte letter such as "é" counts once: its first byte passes the test and its second
        // does not.
        return (static_cast<unsigned char>(c) & 0xC0U) != 0x80U;
    }));
}

// These sums have to match what is drawn for each kind, since the layout places the rows by them.
float row_height(const PanelRow& row, const RowsKey& key) {
    switch (row.kind) {
    case Kind::Divider:
        return 1;
    case Kind::Heading:
        return kHeadingRowHeight;
    case Kind::Text:
        return kTextRowHeight;
    case Kind::BlockForm:
        return kFormRowHeight;
    case Kind::Note:
        return kNoteRowHeight;
    case Kind::UnfriendConfirmation:
        // The friend's own line, a gap, then the box. With two warning lines the fixed parts come
        // to 6 + 20 + 34 + 8 = 68, on top of `kTextRowHeight` and the `kListRowHeight` of the last
        // line.
        return kTextRowHeight + kEntrySpacing + 2 * kBoxPadding +
               static_cast<float>(key.unfriend_lines) * kWarningLineHeight + kBoxSpacing +
               kListRowHeight;
    case Kind::BlockConfirmation:
        return 2 * kBoxPadding + static_cast<float>(key.block_lines) * kWarningLineHeight +
               kBoxSpacing + kListRowHeight;
    default:
        return kListRowHeight;
    }
}

// Gathers what rows and heights depend on. List contents are represented by `lists_revision`
// alone, so a change to a list has to change that number too, or `panel_rows` goes on returning
// the old rows.
RowsKey rows_key(const SocialPanel& panel) {
    RowsKey key{.lists = panel.lists_revision,
                .confirm_unfriend = panel.confirm_unfriend,
                .confirm_block = panel.confirm_block};
    for (std::size_t list = 0; list < kListCount; ++list)
        key.loading[list] = panel.loads[list].running > 0;
    // Until the list has a width, `kUnsizedWidth` stands in. A list 400 wide leaves 400 - 10 - 20
    // = 370 for the text. Only the line counts enter the key, so a resize that wraps the same way
    // rebuilds nothing.
    const float width = (panel.list_width > 0 ? panel.list_width : kUnsizedWidth) -
                        kScrollBarWidth - 2 * kBoxPadding;
    if (panel.confirm_unfriend) {
        key.unfriend_lines = wrapped_lines(kUnfriendWarning, kWarningSize, width);
    }
    if (panel.confirm_block) key.block_lines = wrapped_lines(kBlockWarning, kWarningSize, width);
    return key;
}

class RowsBuilder {
public:
    explicit RowsBuilder(const SocialPanel& panel) : panel_(panel) {}

    void add(Kind kind, std::size_t index = 0, std::string_view text = {}) {
        rows_.push_back({.kind = kind, .index = index, .text = text});
    }

    // A list's lines: "Loading…" while its load runs, its empty text once loaded with
    // nothing, else one line per entry.
    template <typename Entry>
    void add_list(List list, const std::optional<std::vector<Entry>>& entries,
                  std::string_view empty, Kind kind) {
        // A list that is neither loaded nor loading adds no line, leaving its heading alone.
        if (!entries) {
            if (panel_.loads[static_cast<std::size_t>(list)].running > 0) {
                add(Kind::Text, 0, "Loading…");
            }
            return;
        }
        if (entries->empty()) add(Kind::Text, 0, empty);
        // Rows hold positions, not entries, so they are valid only for the lists they were built
        // from.
        for (std::size_t index = 0; index < entries->size(); ++index)
            add(kind, index);
    }

    // Moves the rows out, so it is the last call on a builder.
    std::vector<PanelRow> take() { return std::move(rows_); }

private:
    const SocialPanel& panel_;
    std::vector<PanelRow> rows_;
};

std::vector<PanelRow> rows_of(const SocialPanel& panel) {
    // The divider under "Add a friend" stands above the list: the list's first line sets how
    // far a wheel notch goes.
    RowsBuilder rows(panel);
    rows.add(Kind::Heading, 0, "Incoming requests");
    rows.add_list(List::Requests, panel.incoming_requests, "No incoming requests.", Kind::Incoming);
    rows.add(Kind::Heading, 0, "Outgoing requests");
    rows.add_list(List::Requests, panel.outgoing_requests, "No outgoing requests.", Kind::Outgoing);
    const auto has_rows = [](const auto& list) { return list && !list->empty(); };
    // The section appears only when there is an offer in either direction; it has no loading or
    // empty text.
    if (has_rows(panel.transfers_received) || has_rows(panel.transfers_offered)) {
        rows.add(Kind::Divider);
        rows.add(Kind::Heading, 0, "Ownership transfers");
        // One list may be absent while the other has entries, so each loop checks its own.
        for (std::size_t i = 0; panel.transfers_received && i < panel.transfers_received->size();
             ++i)
            rows.add(Kind::Received, i);
        for (std::size_t i = 0; panel.transfers_offered && i < panel.transfers_offered->size(); ++i)
            rows.add(Kind::Offered, i);
    }
    rows.add(Kind::Divider);
    rows.add(Kind::Heading, 0, "Friends");
    if (!panel.friends) {
        // With no list here, this can add only "Loading…"; the empty text and the kind go unused.
        rows.add_list(List::Friends, panel.friends, {}, Kind::Friend);
    } else if (panel.friends->empty()) {
        rows.add(Kind::Text, 0, "No friends yet.");
    } else {
        for (std::size_t i = 0; i < panel.friends->size(); ++i) {
            // The confirmation replaces the friend's row and keeps its index, so the other rows'
            // indexes stay the same.
            rows.add(panel.confirm_unfriend == (*panel.friends)[i].user_id
                         ? Kind::UnfriendConfirmation
                         : Kind::Friend,
                     i);
        }
    }
    rows.add(Kind::Divider);
    rows.add(Kind::Heading, 0, "Blocks");
    rows.add(Kind::BlockForm);
    if (panel.confirm_block) rows.add(Kind::BlockConfirmation);
    rows.add_list(List::Blocks, panel.blocks, "No blocked users.", Kind::Blocked);
    rows.add(Kind::Note);
    return rows.take();
}

} // namespace

std::size_t wrapped_lines(std::string_view text, double size, float width) {
    const float glyph = kWideGlyph * static_cast<float>(size);
    // At least one glyph fits even at zero or negative width; `room` divides below and must not be
    // 0.
    const auto room =
        static_cast<std::size_t>(std::max(1.0F, std::floor(std::max(width, 0.0F) / glyph)));
    std::size_t lines = 0;
    std::size_t used = 0;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        const std::size_t length = glyphs(word);
        if (lines > 0 && used + 1 + length <= room) {
            used += 1 + length;
            continue;
        }
        // A word longer than a line is broken over as many as it fills.
        lines += std::max<std::size_t>(1, (length + room - 1) / room);
        // What the word's last line holds: 25 glyphs at `room` 10 take 3 lines and leave 5 used.
        // For 20 the remainder is 0 but the line is full, so `used` becomes 10 and the next word
        // starts a new line.
        used = length % room == 0 && length > 0 ? room : length % room;
    }
    // Empty text still counts as one line.
    return std::max<std::size_t>(lines, 1);
}

std::shared_ptr<const PanelRows> panel_rows(const SocialPanel& panel) {
    RowsKey key = rows_key(panel);
    BuiltView& built = panel.built;
    if (built.rows && built.rows_key == key) return built.rows;
    // A new object is built instead of changing the old one, so whoever still holds the earlier
    // pointer keeps rows and layout that match.
    auto rows = std::make_shared<PanelRows>();
    rows->rows = rows_of(panel);
    std::vector<float> heights;
    heights.reserve(rows->rows.size());
    // One height per row, in the same order, so an index in the layout is also an index into
    // `rows`.
    for (const PanelRow& row : rows->rows)
        heights.push_back(row_height(row, key));
    rows->layout =
        std::make_shared<const tarvex_toolkit::lists::RowLayout>(std::move(heights), kRowSpacing);
    built.rows = std::move(rows);
    // Moved only now, since `row_height` reads the key above.
    built.rows_key = std::move(key);
    return built.rows;
}

} // namespace tarvex_ui::windows::settings::social
