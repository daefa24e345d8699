#pragma once

#include "markdown/profile.hpp"
#include "markdown/source_range.hpp"

#include <functional>
#include <optional>
#include <string_view>

namespace tarvex_toolkit::markdown {

enum class BlockKind {
    Document,
    Quote,
    UnorderedList,
    OrderedList,
    ListItem,
    Rule,
    Heading,
    Code,
    Html,
    Paragraph,
    Table,
    TableHead,
    TableBody,
    TableRow,
    TableHeaderCell,
    TableCell
};

enum class SpanKind { Emphasis, Strong, Link, Image, Code, Strikethrough, Other };

enum class TextKind { Normal, NullCharacter, HardBreak, SoftBreak, Entity, Code, Html, Other };

/// One step of a parse, in document order.
struct SourceEvent {
    enum class Kind { Metadata, EnterBlock, LeaveBlock, EnterSpan, LeaveSpan, Text };

    Kind kind = Kind::Text;
    BlockKind block = BlockKind::Document; ///< of block events
    SpanKind span = SpanKind::Other;       ///< of span events
    TextKind text_kind = TextKind::Normal; ///< of text events
    /// Text events: the text, an entity decoded and a null character as U+FFFD. Link and image
    /// starts: the destination, escapes and entities resolved. Valid during the call only.
    std::string_view text = {};
    /// Where the event's bytes stand in the source: the metadata block, and text events whose
    /// bytes are the source's own. Text the parser adds (the line ends and indentation of
    /// verbatim lines) has none; the parser reports no range for block and span events.
    std::optional<ByteRange> range = {};
};

using SourceEventVisitor = std::function<void(const SourceEvent&)>;

/// Parses `text` as CommonMark with the extensions `profile` switches on and calls `visit` for
/// every event. Each line of an HTML block is a text event of its own. With metadata blocks
/// on, a leading one is the first event and the parse goes on after it.
void visit_source_events(std::string_view text, const ParseProfile& profile,
                         const SourceEventVisitor& visit);

} // namespace tarvex_toolkit::markdown
