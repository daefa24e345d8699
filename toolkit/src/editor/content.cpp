/*
 * Keeps a text as a vector of lines with a caret and a selection, and applies user actions to
 * them. Motions get their target from moved, which changes nothing, and store it through move_to;
 * text changes end in insert_text, erase or the line loop of indent. Those three take their lines
 * from edit, which swaps in a fresh vector, so other copies of the content keep the old one.
 * Columns are byte offsets, and the helpers at the top keep them out of the middle of a UTF-8
 * character. The vector holds at least one line, which the indexing here relies on.
 */
#include "editor/content.hpp"

#include <algorithm>
#include <cctype>

namespace tarvex_toolkit::editor {

namespace {

// Serves both as the tab stop width at the caret and as the most a line gains or loses when whole
// lines are shifted.
constexpr std::string_view kIndent = "    ";

std::string_view ending_text(LineEnding ending) {
    switch (ending) {
    case LineEnding::None:
        return "";
    case LineEnding::Lf:
        return "\n";
    case LineEnding::CrLf:
        return "\r\n";
    case LineEnding::Cr:
        return "\r";
    }
    return "";
}

// UTF-8 bytes of the form 10xxxxxx follow a lead byte, so a caret must not stand before one.
bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xc0) == 0x80; }

// Steps back one byte, then over continuation bytes to the lead byte. In "aé", three bytes long,
// offset 3 goes to 2, which is a continuation byte, and then to 1.
std::size_t previous_boundary(std::string_view text, std::size_t at) {
    if (at == 0) return 0;
    --at;
    while (at > 0 && is_continuation(text[at]))
        --at;
    return at;
}

std::size_t next_boundary(std::string_view text, std::size_t at) {
    if (at >= text.size()) return text.size();
    ++at;
    while (at < text.size() && is_continuation(text[at]))
        ++at;
    return at;
}

// Moves an offset inside a character back to that character's start. The end of the text is a
// boundary already, so anything past it becomes text.size() and stays there.
std::size_t snap(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    while (at > 0 && at < text.size() && is_continuation(text[at]))
        --at;
    return at;
}

// Bytes from 0x80 up count as word bytes, so a multi-byte character is judged the same by its
// first or last byte. The cast matters: std::isalnum is undefined for a negative char.
bool is_word_byte(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    return c >= 0x80 || std::isalnum(c) || c == '_';
}

// The text after the last break becomes a final line with no ending, even when it is empty. So
// "a\r\nb\n" gives "a" with CrLf, "b" with Lf and "" with None, and an empty text still gives one
// line. Only the last line has None.
std::vector<Line> split_lines(std::string_view text) {
    std::vector<Line> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        LineEnding ending = LineEnding::Lf;
        std::size_t next = i + 1;
        if (text[i] == '\r') {
            ending = LineEnding::Cr;
            if (next < text.size() && text[next] == '\n') {
                ending = LineEnding::CrLf;
                ++next;
            }
        }
        lines.push_back({std::string(text.substr(start, i - start)), ending});
        start = next;
        // The loop's own increment then lands on the new line's first byte, past both bytes of a
        // CRLF, so its '\n' is not taken for a second break.
        i = next - 1;
    }
    lines.push_back({std::string(text.substr(start)), LineEnding::None});
    return lines;
}

} // namespace

// Judges by the kind of action, not its effect: a Backspace at the very start counts as an edit
// though it changes nothing.
bool is_edit(const Action& action) {
    return std::holds_alternative<Insert>(action) || std::holds_alternative<Paste>(action) ||
           std::holds_alternative<Enter>(action) || std::holds_alternative<Indent>(action) ||
           std::holds_alternative<Unindent>(action) || std::holds_alternative<Backspace>(action) ||
           std::holds_alternative<Delete>(action);
}

Content::Content(std::string_view text)
    : lines_(std::make_shared<std::vector<Line>>(split_lines(text))) {}

std::string Content::text() const {
    std::string out;
    for (const Line& line : *lines_) {
        out += line.text;
        out += ending_text(line.ending);
    }
    return out;
}

std::optional<std::string> Content::selection() const {
    if (!anchor_ || *anchor_ == cursor_) return std::nullopt;
    // The caret may lie before or after the anchor. Positions compare by line first, then column,
    // so min and max put the two ends in text order.
    const Position from = std::min(*anchor_, cursor_);
    const Position to = std::max(*anchor_, cursor_);
    std::string out;
    for (std::size_t l = from.line; l <= to.line; ++l) {
        const Line& line = (*lines_)[l];
        const std::size_t start = l == from.line ? from.column : 0;
        const std::size_t end = l == to.line ? to.column : line.text.size();
        out += line.text.substr(start, end - start);
        if (l != to.line) out += ending_text(line.ending);
    }
    return out;
}

// References and iterators taken into the lines before this call may dangle after it, since the
// old vector is freed when no copy shares it. Take them from the returned vector.
std::vector<Line>& Content::edit() {
    // Every edit makes new lines, even unshared ones, so the identity tells apart a changed
    // text from an unchanged one without comparing them.
    lines_ = std::make_shared<std::vector<Line>>(*lines_);
    return *lines_;
}

Position Content::clamp(Position position) const {
    position.line = std::min(position.line, lines_->size() - 1);
    position.column = snap((*lines_)[position.line].text, position.column);
    return position;
}

LineEnding Content::default_ending() const {
    // A break inside a line takes that line's ending; on the last line, the text's first.
    const LineEnding own = (*lines_)[cursor_.line].ending;
    if (own != LineEnding::None) return own;
    for (const Line& line : *lines_) {
        if (line.ending != LineEnding::None) return line.ending;
    }
    return LineEnding::Lf;
}

// Works out where a motion leads without changing the caret, so Backspace and Delete use it too,
// to find the character to remove.
Position Content::moved(Position from, Motion motion, std::size_t page_lines) const {
    const std::vector<Line>& lines = *lines_;
    const std::string_view text = lines[from.line].text;
    const std::size_t column = preferred_column_.value_or(from.column);
    auto vertical = [&](std::ptrdiff_t by) {
        const auto last = static_cast<std::ptrdiff_t>(lines.size()) - 1;
        const auto line =
            std::clamp<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(from.line) + by, 0, last);
        return clamp({static_cast<std::size_t>(line), column});
    };
    switch (motion) {
    case Motion::Left:
        if (from.column > 0) return {from.line, previous_boundary(text, from.column)};
        if (from.line == 0) return from;
        return {from.line - 1, lines[from.line - 1].text.size()};
    case Motion::Right:
        if (from.column < text.size()) return {from.line, next_boundary(text, from.column)};
        if (from.line + 1 >= lines.size()) return from;
        return {from.line + 1, 0};
    case Motion::Up:
        return vertical(-1);
    case Motion::Down:
        return vertical(1);
    case Motion::PageUp:
        return vertical(-static_cast<std::ptrdiff_t>(page_lines));
    case Motion::PageDown:
        return vertical(static_cast<std::ptrdiff_t>(page_lines));
    case Motion::WordLeft: {
        if (from.column == 0) return moved(from, Motion::Left, page_lines);
        // Skips separators first, then the word before them. In "foo, bar", offset 8 goes to 5,
        // and 5 goes over the space and comma to 0.
        std::size_t at = from.column;
        while (at > 0 && !is_word_byte(text[at - 1]))
            at = previous_boundary(text, at);
        while (at > 0 && is_word_byte(text[at - 1]))
            at = previous_boundary(text, at);
        return {from.line, at};
    }
    case Motion::WordRight: {
        if (from.column >= text.size()) return moved(from, Motion::Right, page_lines);
        // Mirrors WordLeft and stops after a word, not before the next one: in "foo, bar", offset
        // 0 goes to 3, and 3 goes to 8.
        std::size_t at = from.column;
        while (at < text.size() && !is_word_byte(text[at]))
            at = next_boundary(text, at);
        while (at < text.size() && is_word_byte(text[at]))
            at = next_boundary(text, at);
        return {from.line, at};
    }
    case Motion::Home:
        return {from.line, 0};
    case Motion::End:
        return {from.line, text.size()};
    case Motion::DocumentStart:
        return {0, 0};
    case Motion::DocumentEnd:
        return {lines.size() - 1, lines.back().text.size()};
    }
    return from;
}

void Content::move_to(Position position, bool extend) {
    // The anchor must be set before the caret moves, as it marks where the selection began. An
    // existing anchor stays, so repeated extending grows or shrinks the same selection.
    if (extend && !anchor_) anchor_ = cursor_;
    if (!extend) anchor_.reset();
    cursor_ = clamp(position);
    if (anchor_ && *anchor_ == cursor_) anchor_.reset();
}

// Expects from <= to, both valid positions. The first line's head is joined to the last line's
// tail, and the break after the last line survives: erasing {0,1} to {1,1} in "ab\r\ncd\n" leaves
// "ad\n". Within one line the range of lines to drop is empty.
void Content::erase(Position from, Position to) {
    std::vector<Line>& lines = edit();
    Line& first = lines[from.line];
    const Line& last = lines[to.line];
    first.text = first.text.substr(0, from.column) + last.text.substr(to.column);
    first.ending = last.ending;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(from.line) + 1,
                lines.begin() + static_cast<std::ptrdiff_t>(to.line) + 1);
    cursor_ = from;
    anchor_.reset();
}

bool Content::erase_selection() {
    // The two ends can meet without move_to: unindenting "    ab" with ends at 0 and 2 puts both
    // at 0. That counts as no selection.
    if (!anchor_ || *anchor_ == cursor_) {
        anchor_.reset();
        return false;
    }
    erase(std::min(*anchor_, cursor_), std::max(*anchor_, cursor_));
    return true;
}

// Replaces the selection, if any, and leaves the caret after the new text. With the caret after
// "ab" in "abcd", inserting "x\ny" gives "abx" and "ycd" and the caret {1,1}. The argument must
// not view this content's own lines, since erasing the selection may free them.
void Content::insert_text(std::string_view text) {
    erase_selection();
    const std::vector<Line> pieces = split_lines(text);
    std::vector<Line>& lines = edit();
    Line& current = lines[cursor_.line];
    const std::string tail = current.text.substr(cursor_.column);
    const LineEnding tail_ending = current.ending;
    current.text = current.text.substr(0, cursor_.column) + pieces.front().text;
    if (pieces.size() == 1) {
        cursor_.column = current.text.size();
        current.text += tail;
        return;
    }
    current.ending = pieces.front().ending;
    std::vector<Line> added(pieces.begin() + 1, pieces.end());
    // Measured before the tail is added, so the caret lands between the inserted text and the
    // tail.
    const std::size_t last_column = added.back().text.size();
    added.back().text += tail;
    added.back().ending = tail_ending;
    // This may reallocate the vector, so `current` must not be used from here on.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(cursor_.line) + 1, added.begin(),
                 added.end());
    cursor_ = {cursor_.line + added.size(), last_column};
}

void Content::indent(bool outwards) {
    const Position from = anchor_ ? std::min(*anchor_, cursor_) : cursor_;
    const Position to = anchor_ ? std::max(*anchor_, cursor_) : cursor_;
    if (!outwards && !anchor_) {
        // Fills up to the next tab stop: column 6 gets 2 spaces, column 8 gets 4.
        insert_text(std::string(kIndent.size() - cursor_.column % kIndent.size(), ' '));
        return;
    }
    std::vector<Line>& lines = edit();
    // Keeps a selection end on the same text when its line shifts; an end inside the removed
    // spaces stops at column 0.
    auto shift = [&](Position& position, std::ptrdiff_t by, std::size_t line) {
        if (position.line != line) return;
        position.column = static_cast<std::size_t>(
            std::max<std::ptrdiff_t>(0, static_cast<std::ptrdiff_t>(position.column) + by));
    };
    for (std::size_t l = from.line; l <= to.line; ++l) {
        std::string& text = lines[l].text;
        std::ptrdiff_t by = 0;
        if (outwards) {
            // A line of nothing but spaces yields npos here, so the first min caps it at 4 and the
            // second at the line's length: "  " loses 2 and an empty line loses 0.
            const std::size_t spaces = std::min(text.find_first_not_of(' '), kIndent.size());
            const std::size_t removed = std::min(spaces, text.size());
            text.erase(0, removed);
            by = -static_cast<std::ptrdiff_t>(removed);
        } else {
            text.insert(0, kIndent);
            by = static_cast<std::ptrdiff_t>(kIndent.size());
        }
        shift(cursor_, by, l);
        if (anchor_) shift(*anchor_, by, l);
    }
}

void Content::perform(const Action& action, std::size_t page_lines) {
    std::visit(
        [&](const auto& act) {
            using T = std::decay_t<decltype(act)>;
            // The remembered column lasts only through a run of vertical motions; a click or an
            // edit starts afresh from the new caret.
            if constexpr (!std::is_same_v<T, Move> && !std::is_same_v<T, Select>) {
                preferred_column_.reset();
            }
            if constexpr (std::is_same_v<T, Insert>) {
                insert_text(act.text);
            } else if constexpr (std::is_same_v<T, Paste>) {
                insert_text(act.text);
            } else if constexpr (std::is_same_v<T, Enter>) {
                insert_text(ending_text(default_ending()));
            } else if constexpr (std::is_same_v<T, Indent>) {
                indent(false);
            } else if constexpr (std::is_same_v<T, Unindent>) {
                indent(true);
            } else if constexpr (std::is_same_v<T, Backspace>) {
                if (erase_selection()) return;
                // At column 0 this is the end of the line above, so erasing up to the caret joins
                // the two lines.
                const Position before = moved(cursor_, Motion::Left, page_lines);
                if (before != cursor_) erase(before, cursor_);
            } else if constexpr (std::is_same_v<T, Delete>) {
                if (erase_selection()) return;
                const Position after = moved(cursor_, Motion::Right, page_lines);
                if (after != cursor_) erase(cursor_, after);
            } else if constexpr (std::is_same_v<T, Move> || std::is_same_v<T, Select>) {
                const bool vertical = act.motion == Motion::Up || act.motion == Motion::Down ||
                                      act.motion == Motion::PageUp ||
                                      act.motion == Motion::PageDown;
                const Position target = moved(cursor_, act.motion, page_lines);
                if (vertical && !preferred_column_) preferred_column_ = cursor_.column;
                if (!vertical) preferred_column_.reset();
                move_to(target, std::is_same_v<T, Select>);
            } else if constexpr (std::is_same_v<T, SelectAll>) {
                anchor_ = Position{0, 0};
                cursor_ = {lines_->size() - 1, lines_->back().text.size()};
                if (*anchor_ == cursor_) anchor_.reset();
            } else if constexpr (std::is_same_v<T, Click>) {
                move_to(act.at, false);
            } else if constexpr (std::is_same_v<T, Drag>) {
                move_to(act.at, true);
            }
        },
        action);
}

} // namespace tarvex_toolkit::editor
