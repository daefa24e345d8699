#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvex_toolkit::editor {

enum class LineEnding { None, Lf, CrLf, Cr };

struct Line {
    std::string text;
    /// Each line keeps its own ending, so a file mixing CRLF and LF comes back unchanged.
    LineEnding ending = LineEnding::None;
    bool operator==(const Line&) const = default;
};

/// A place in the text: a line and a UTF-8 byte offset within it, always at a character
/// boundary.
struct Position {
    std::size_t line = 0;
    std::size_t column = 0;
    auto operator<=>(const Position&) const = default;
};

enum class Motion {
    Left,
    Right,
    Up,
    Down,
    WordLeft,
    WordRight,
    Home,
    End,
    PageUp,
    PageDown,
    DocumentStart,
    DocumentEnd
};

struct Insert {
    std::string text; ///< typed text; line breaks in it start new lines
};
struct Paste {
    std::string text;
};
/// A line break with the current line's ending (on the last line, the text's first one).
struct Enter {};
struct Indent {};
struct Unindent {};
struct Backspace {};
struct Delete {};
struct Move {
    Motion motion;
};
/// Moves the caret, extending the selection.
struct Select {
    Motion motion;
};
struct SelectAll {};
struct Click {
    Position at;
};
/// The pointer dragged to `at` with the button held: select from the anchor.
struct Drag {
    Position at;
};

/// Everything a user does to an editor, reported as a message for the model to apply.
using Action = std::variant<Insert, Paste, Enter, Indent, Unindent, Backspace, Delete, Move, Select,
                            SelectAll, Click, Drag>;

/// Whether `action` changes the text (as opposed to the caret or selection only).
bool is_edit(const Action& action);

/// The text of a multi-line editor, owned by the model: lines with their own endings, the
/// caret and the selection. Copies share the lines until one of them changes.
class Content {
public:
    /// An empty text.
    Content() : Content(std::string_view()) {}
    explicit Content(std::string_view text);

    /// The whole text, each line followed by its own ending.
    std::string text() const;
    std::size_t line_count() const { return lines_->size(); }
    const Line& line(std::size_t index) const { return (*lines_)[index]; }
    const std::vector<Line>& lines() const { return *lines_; }

    Position cursor() const { return cursor_; }
    /// The other end of the selection, when there is one.
    std::optional<Position> anchor() const { return anchor_; }
    /// The selected text with its line endings, if any.
    std::optional<std::string> selection() const;

    /// Applies one action; lines a page moves by come from `page_lines`.
    void perform(const Action& action, std::size_t page_lines = 20);

    /// Identity of the current lines: changes with every edit, shared by unedited copies.
    const void* text_identity() const { return lines_.get(); }

private:
    std::vector<Line>& edit();
    Position clamp(Position position) const;
    Position moved(Position from, Motion motion, std::size_t page_lines) const;
    void move_to(Position position, bool extend);
    /// Removes the selection, if any; true when something was removed.
    bool erase_selection();
    void erase(Position from, Position to);
    void insert_text(std::string_view text);
    LineEnding default_ending() const;
    void indent(bool outwards);

    std::shared_ptr<std::vector<Line>> lines_;
    Position cursor_;
    std::optional<Position> anchor_;
    /// The column the caret keeps when moving up and down through shorter lines.
    std::optional<std::size_t> preferred_column_;
};

} // namespace tarvex_toolkit::editor
