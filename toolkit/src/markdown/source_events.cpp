/*
 * Turns one md4c parse into a flat stream of SourceEvent calls. visit_source_events copies the
 * text, reports a leading metadata block if the profile wants one, then runs md4c on the rest;
 * md4c's C callbacks reach the visitor through a Walk passed as user data. For "a **b**" the
 * visitor sees the document and paragraph start, text "a " at 0 to 2, a strong start, text "b" at
 * 4 to 5, then the three matching ends.
 */
#include "markdown/source_events.hpp"

#include "markdown/md4c_driver.hpp"

#include <string>

namespace tarvex_toolkit::markdown {
namespace {

BlockKind block_kind(MD_BLOCKTYPE type) {
    switch (type) {
    case MD_BLOCK_DOC:
        return BlockKind::Document;
    case MD_BLOCK_QUOTE:
        return BlockKind::Quote;
    case MD_BLOCK_UL:
        return BlockKind::UnorderedList;
    case MD_BLOCK_OL:
        return BlockKind::OrderedList;
    case MD_BLOCK_LI:
        return BlockKind::ListItem;
    case MD_BLOCK_HR:
        return BlockKind::Rule;
    case MD_BLOCK_H:
        return BlockKind::Heading;
    case MD_BLOCK_CODE:
        return BlockKind::Code;
    case MD_BLOCK_HTML:
        return BlockKind::Html;
    case MD_BLOCK_P:
        return BlockKind::Paragraph;
    case MD_BLOCK_TABLE:
        return BlockKind::Table;
    case MD_BLOCK_THEAD:
        return BlockKind::TableHead;
    case MD_BLOCK_TBODY:
        return BlockKind::TableBody;
    case MD_BLOCK_TR:
        return BlockKind::TableRow;
    case MD_BLOCK_TH:
        return BlockKind::TableHeaderCell;
    case MD_BLOCK_TD:
        return BlockKind::TableCell;
    }
    return BlockKind::Document;
}

SpanKind span_kind(MD_SPANTYPE type) {
    switch (type) {
    case MD_SPAN_EM:
        return SpanKind::Emphasis;
    case MD_SPAN_STRONG:
        return SpanKind::Strong;
    case MD_SPAN_A:
        return SpanKind::Link;
    case MD_SPAN_IMG:
        return SpanKind::Image;
    case MD_SPAN_CODE:
        return SpanKind::Code;
    case MD_SPAN_DEL:
        return SpanKind::Strikethrough;
    // md4c reports these only under flags that md4c_flags does not set; they are listed so that
    // the switch covers the whole enum.
    case MD_SPAN_WIKILINK:
    case MD_SPAN_LATEXMATH:
    case MD_SPAN_LATEXMATH_DISPLAY:
    case MD_SPAN_U:
        return SpanKind::Other;
    }
    return SpanKind::Other;
}

TextKind text_kind(MD_TEXTTYPE type) {
    switch (type) {
    case MD_TEXT_NORMAL:
        return TextKind::Normal;
    case MD_TEXT_NULLCHAR:
        return TextKind::NullCharacter;
    case MD_TEXT_BR:
        return TextKind::HardBreak;
    case MD_TEXT_SOFTBR:
        return TextKind::SoftBreak;
    case MD_TEXT_ENTITY:
        return TextKind::Entity;
    case MD_TEXT_CODE:
        return TextKind::Code;
    case MD_TEXT_HTML:
        return TextKind::Html;
    case MD_TEXT_LATEXMATH:
        return TextKind::Other;
    }
    return TextKind::Other;
}

// The state md4c's callbacks share during one parse. It holds references, so the source and the
// visitor must outlive the run. Its methods return 0 because any other value makes md4c stop
// parsing.
struct Walk {
    const detail::Md4cSource& source;
    const SourceEventVisitor& visit;

    int block(SourceEvent::Kind kind, MD_BLOCKTYPE type) const {
        visit(SourceEvent{.kind = kind, .block = block_kind(type)});
        return 0;
    }

    // `info` has a different type for each span type, so it is cast only after `type` has been
    // checked. Only a start carries the destination; the matching end has empty text.
    // `destination` is a local string, which is why the event's text must not be kept after the
    // call.
    int span(SourceEvent::Kind kind, MD_SPANTYPE type, const void* info) const {
        std::string destination;
        if (kind == SourceEvent::Kind::EnterSpan && type == MD_SPAN_A) {
            destination = detail::attribute_text(static_cast<const MD_SPAN_A_DETAIL*>(info)->href);
        } else if (kind == SourceEvent::Kind::EnterSpan && type == MD_SPAN_IMG) {
            destination = detail::attribute_text(static_cast<const MD_SPAN_IMG_DETAIL*>(info)->src);
        }
        visit(SourceEvent{.kind = kind, .span = span_kind(type), .text = destination});
        return 0;
    }

    // Plain text is passed on as a view of md4c's bytes, without a copy. For an entity the text
    // and the range differ in length: "&amp;" arrives as the single character "&", while its range
    // covers the five bytes written in the source.
    int text(MD_TEXTTYPE type, const char* bytes, std::size_t size) const {
        const std::string_view raw(bytes, size);
        std::string decoded;
        if (type == MD_TEXT_ENTITY) decoded = detail::decode_entity(raw);
        if (type == MD_TEXT_NULLCHAR) decoded = "\uFFFD";
        const bool replaced = type == MD_TEXT_ENTITY || type == MD_TEXT_NULLCHAR;
        visit(SourceEvent{.kind = SourceEvent::Kind::Text,
                          .text_kind = text_kind(type),
                          .text = replaced ? std::string_view(decoded) : raw,
                          .range = source.range_of(bytes, size)});
        return 0;
    }
};

const Walk& walk_of(void* user) { return *static_cast<const Walk*>(user); }

} // namespace

void visit_source_events(std::string_view text, const ParseProfile& profile,
                         const SourceEventVisitor& visit) {
    // Views and ranges in the events refer to this copy, not to `text`, so it has to live until
    // the parse is over.
    const detail::Md4cSource source(text);
    const std::optional<ByteRange> metadata = detail::leading_metadata(source, profile);
    if (metadata) {
        visit(
            SourceEvent{.kind = SourceEvent::Kind::Metadata,
                        .text = std::string_view(source.data() + metadata->begin, metadata->size()),
                        .range = metadata});
    }
    Walk walk{source, visit};
    MD_PARSER parser{};
    // md4c takes plain C function pointers, so these lambdas can't capture anything and get the
    // Walk back from `user`.
    parser.enter_block = [](MD_BLOCKTYPE type, void*, void* user) {
        return walk_of(user).block(SourceEvent::Kind::EnterBlock, type);
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void*, void* user) {
        return walk_of(user).block(SourceEvent::Kind::LeaveBlock, type);
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* user) {
        return walk_of(user).span(SourceEvent::Kind::EnterSpan, type, detail);
    };
    parser.leave_span = [](MD_SPANTYPE type, void* detail, void* user) {
        return walk_of(user).span(SourceEvent::Kind::LeaveSpan, type, detail);
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* bytes, MD_SIZE size, void* user) {
        return walk_of(user).text(type, bytes, size);
    };
    // Starting past the metadata keeps md4c in the same buffer, so text ranges still count from
    // the start of the whole source, not from the end of the block.
    detail::run_md4c(source, profile, metadata ? metadata->end : 0, parser, &walk);
}

} // namespace tarvex_toolkit::markdown
