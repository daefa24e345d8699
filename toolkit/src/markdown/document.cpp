/*
 * Turns markdown text into a `Document` tree by handing md4c's enter, leave and text events to a
 * `Builder`. Containers go on a stack when they open and join their parent when they close, so
 * blocks are added bottom-up in source order. Text gathers as styled runs in `inlines_` until the
 * leaf block or table cell around it is left, while code blocks collect plain lines instead. The
 * handlers rely on md4c pairing each enter with a leave, and they return 0 because any other value
 * would stop the parse.
 */
#include "markdown/document.hpp"

#include "markdown/md4c_driver.hpp"

#include <algorithm>
#include <cstdint>

namespace tarvex_toolkit::markdown {

namespace {

using detail::attribute_text;
using detail::decode_entity;

/// Builds the document from md4c's callbacks: a stack of open containers, each collecting
/// its blocks, and the inline runs of the leaf block being read.
class Builder {
public:
    // Shared from the start, so `parse` can return it after the builder on its stack is gone.
    std::shared_ptr<Document> document = std::make_shared<Document>();

    int enter_block(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC:
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY:
            return 0;
        case MD_BLOCK_QUOTE:
            // Text of a tight list item may still be open when a nested block begins. Closing it
            // first keeps it ahead of that block: in "- a" with a nested list below, "a" becomes a
            // paragraph before the inner list.
            close_implicit_paragraph();
            containers_.push_back({Quote{}, {}});
            return 0;
        case MD_BLOCK_UL:
            close_implicit_paragraph();
            containers_.push_back({List{.ordered = false, .start = 1, .items = {}}, {}});
            return 0;
        case MD_BLOCK_OL:
            close_implicit_paragraph();
            containers_.push_back({List{.ordered = true,
                                        .start = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start,
                                        .items = {}},
                                   {}});
            return 0;
        case MD_BLOCK_LI: {
            const auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            ListItem opened;
            // `done` stays unset for ordinary items; for task items a space in the box means false
            // and any other mark true.
            if (item->is_task) opened.done = item->task_mark != ' ';
            containers_.push_back({std::move(opened), {}});
            return 0;
        }
        case MD_BLOCK_HR:
            close_implicit_paragraph();
            add(Block{Rule{}});
            return 0;
        case MD_BLOCK_H:
            close_implicit_paragraph();
            // Kept until the heading is left, because the content is only complete then and
            // `leave_block` ignores its detail argument.
            heading_ = static_cast<int>(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level);
            inlines_.emplace();
            return 0;
        case MD_BLOCK_P:
        case MD_BLOCK_HTML:
            close_implicit_paragraph();
            inlines_.emplace();
            return 0;
        case MD_BLOCK_CODE:
            close_implicit_paragraph();
            code_.emplace();
            code_->language = attribute_text(static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->lang);
            code_line_.clear();
            return 0;
        case MD_BLOCK_TABLE:
            close_implicit_paragraph();
            table_.emplace();
            return 0;
        case MD_BLOCK_TR:
            row_.clear();
            return 0;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            // Alignments come from the header cells alone, one for each column; body cells would
            // otherwise add more entries with every row.
            if (table_ && !in_body_ && type == MD_BLOCK_TH) {
                table_->alignments.push_back(
                    alignment(static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align));
            }
            inlines_.emplace();
            return 0;
        }
        }
        return 0;
    }

    int leave_block(MD_BLOCKTYPE type, void*) {
        switch (type) {
        case MD_BLOCK_DOC:
            close_implicit_paragraph();
            return 0;
        case MD_BLOCK_THEAD:
            // Leaving the header's `MD_BLOCK_TR` kept the cells in `row_`, as `in_body_` was still
            // false; they are taken here, before the next row clears them.
            if (table_) table_->header = std::move(row_);
            in_body_ = true;
            return 0;
        case MD_BLOCK_TBODY:
            return 0;
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            // Has to run while the container is still on the stack; after `close_container` the
            // paragraph would land in the parent instead.
            close_implicit_paragraph();
            close_container();
            return 0;
        case MD_BLOCK_LI:
            // Same order as for quotes: once the item is popped, its text would go to the list's
            // own `blocks`, which `close_container` does not use.
            close_implicit_paragraph();
            close_item();
            return 0;
        case MD_BLOCK_HR:
            return 0;
        case MD_BLOCK_H:
            add(Block{Heading{heading_, take_inlines()}});
            return 0;
        case MD_BLOCK_P:
        case MD_BLOCK_HTML:
            add(Block{Paragraph{take_inlines()}});
            return 0;
        case MD_BLOCK_CODE:
            // `add_code` stores a line only at its newline, so text after the last newline is
            // still waiting here. Nothing is waiting when the code ended with a newline, so no
            // empty line is added.
            if (!code_line_.empty()) code_->lines.push_back(std::move(code_line_));
            add(Block{std::move(*code_)});
            code_.reset();
            return 0;
        case MD_BLOCK_TABLE:
            add(Block{std::move(*table_)});
            table_.reset();
            // The next table has to start in its header again, or its alignments would be skipped.
            in_body_ = false;
            return 0;
        case MD_BLOCK_TR:
            if (table_ && in_body_) table_->rows.push_back(std::move(row_));
            return 0;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            row_.push_back(take_inlines());
            return 0;
        }
        return 0;
    }

    // Spans create no nodes: they change the state that `append` stamps on each run of text. Types
    // without a field in `Inline` change nothing, and their text is kept.
    int enter_span(MD_SPANTYPE type, void* detail) {
        switch (type) {
        case MD_SPAN_EM:
            ++style_.emphasis;
            break;
        case MD_SPAN_STRONG:
            ++style_.strong;
            break;
        case MD_SPAN_CODE:
            ++style_.code;
            break;
        case MD_SPAN_DEL:
            ++style_.strikethrough;
            break;
        case MD_SPAN_IMG:
            ++style_.image;
            break;
        case MD_SPAN_A:
            // Copied into a string now, since the detail is only valid during the callback while
            // the runs that need the target come later.
            links_.push_back(attribute_text(static_cast<MD_SPAN_A_DETAIL*>(detail)->href));
            break;
        case MD_SPAN_WIKILINK:
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
        case MD_SPAN_U:
            break;
        }
        return 0;
    }

    int leave_span(MD_SPANTYPE type, void*) {
        switch (type) {
        case MD_SPAN_EM:
            --style_.emphasis;
            break;
        case MD_SPAN_STRONG:
            --style_.strong;
            break;
        case MD_SPAN_CODE:
            --style_.code;
            break;
        case MD_SPAN_DEL:
            --style_.strikethrough;
            break;
        case MD_SPAN_IMG:
            --style_.image;
            break;
        case MD_SPAN_A:
            if (!links_.empty()) links_.pop_back();
            break;
        case MD_SPAN_WIKILINK:
        case MD_SPAN_LATEXMATH:
        case MD_SPAN_LATEXMATH_DISPLAY:
        case MD_SPAN_U:
            break;
        }
        return 0;
    }

    int text(MD_TEXTTYPE type, std::string_view text) {
        // Tested first, so code text goes to lines whatever its type and never opens an implicit
        // paragraph.
        if (code_) {
            add_code(text);
            return 0;
        }
        switch (type) {
        case MD_TEXT_NULLCHAR:
            append("\uFFFD");
            return 0;
        // A hard break is kept as a newline inside the run, while a soft break becomes a space, so
        // lines wrapped in the source flow together.
        case MD_TEXT_BR:
            append("\n");
            return 0;
        case MD_TEXT_SOFTBR:
            append(" ");
            return 0;
        case MD_TEXT_ENTITY:
            append(decode_entity(text));
            return 0;
        case MD_TEXT_NORMAL:
        case MD_TEXT_CODE:
        case MD_TEXT_HTML:
        case MD_TEXT_LATEXMATH:
            append(std::string(text));
            return 0;
        }
        return 0;
    }

private:
    // An open quote, list or item with the blocks read inside it so far; they move into `node`
    // when it closes.
    struct Container {
        std::variant<Quote, List, ListItem> node;
        std::vector<Block> blocks;
    };
    // Depth counters instead of flags, because spans of one type can nest: with emphasis inside
    // emphasis, leaving the inner one goes from 2 to 1 and the rest of the outer text stays
    // emphasised.
    struct Style {
        int strong = 0;
        int emphasis = 0;
        int code = 0;
        int strikethrough = 0;
        int image = 0;
    };

    static element::Alignment alignment(MD_ALIGN align) {
        switch (align) {
        case MD_ALIGN_CENTER:
            return element::Alignment::Center;
        case MD_ALIGN_RIGHT:
            return element::Alignment::End;
        case MD_ALIGN_DEFAULT:
        case MD_ALIGN_LEFT:
            return element::Alignment::Start;
        }
        return element::Alignment::Start;
    }

    // Goes to the innermost open container, or to the document when none is open.
    void add(Block block) {
        if (containers_.empty()) {
            document->blocks.push_back(std::move(block));
            return;
        }
        containers_.back().blocks.push_back(std::move(block));
    }

    // Tight list items hold text without a paragraph around it.
    void append(std::string text) {
        // Text with no leaf block open starts a paragraph of its own, marked implicit because no
        // leave event will end it; `close_implicit_paragraph` does that.
        if (!inlines_) {
            inlines_.emplace();
            implicit_ = true;
        }
        Inline run{.text = std::move(text),
                   .strong = style_.strong > 0,
                   .emphasis = style_.emphasis > 0,
                   .code = style_.code > 0,
                   .strikethrough = style_.strikethrough > 0,
                   .image = style_.image > 0,
                   .link =
                       links_.empty() ? std::nullopt : std::optional<std::string>(links_.back())};
        if (!inlines_->empty()) {
            Inline& last = inlines_->back();
            // Giving the copy the last run's text makes `==` compare only markup and link. md4c
            // reports "a &amp; b" in three pieces, which join here into one run.
            Inline probe = run;
            probe.text = last.text;
            if (probe == last) {
                last.text += run.text;
                return;
            }
        }
        inlines_->push_back(std::move(run));
    }

    // Text may arrive in pieces that do not match lines, so the unfinished line stays in
    // `code_line_` between calls.
    void add_code(std::string_view text) {
        for (char c : text) {
            if (c == '\n') {
                code_->lines.push_back(std::move(code_line_));
                code_line_.clear();
                continue;
            }
            code_line_ += c;
        }
    }

    // Ends the open leaf and resets both fields together, so a later `append` can tell that
    // nothing is open. Gives an empty list for a block or cell without text.
    Inlines take_inlines() {
        Inlines taken = inlines_ ? std::move(*inlines_) : Inlines{};
        inlines_.reset();
        implicit_ = false;
        return taken;
    }

    // Does nothing for a leaf opened by its own enter event; the matching leave event takes that
    // one.
    void close_implicit_paragraph() {
        if (inlines_ && implicit_) add(Block{Paragraph{take_inlines()}});
    }

    // Items go straight into the list below them on the stack and not through `add`, since
    // `ListItem` is not one of the `Block` types.
    void close_item() {
        if (containers_.empty()) return;
        Container item = std::move(containers_.back());
        containers_.pop_back();
        auto* opened = std::get_if<ListItem>(&item.node);
        if (!opened || containers_.empty()) return;
        opened->blocks = std::move(item.blocks);
        if (auto* list = std::get_if<List>(&containers_.back().node)) {
            list->items.push_back(std::move(*opened));
        }
    }

    void close_container() {
        if (containers_.empty()) return;
        Container closed = std::move(containers_.back());
        containers_.pop_back();
        if (auto* quote = std::get_if<Quote>(&closed.node)) {
            quote->blocks = std::move(closed.blocks);
            add(Block{std::move(*quote)});
        } else if (auto* list = std::get_if<List>(&closed.node)) {
            // A list already got its items from `close_item`, so unlike a quote it takes nothing
            // from `closed.blocks`.
            add(Block{std::move(*list)});
        }
    }

    std::vector<Container> containers_;
    // Set while a leaf block or cell is being read; unset, not merely empty, means that text has
    // no leaf to go to.
    std::optional<Inlines> inlines_;
    bool implicit_ = false;
    int heading_ = 1;
    std::optional<CodeBlock> code_;
    std::string code_line_;
    std::optional<Table> table_;
    std::vector<Inlines> row_;
    bool in_body_ = false;
    Style style_;
    // The innermost link is last, and `append` copies its target into each run.
    std::vector<std::string> links_;
};

Builder& builder_of(void* user) { return *static_cast<Builder*>(user); }

} // namespace

std::shared_ptr<const Document> parse(std::string_view text) { return parse(text, kGithubProfile); }

std::shared_ptr<const Document> parse(std::string_view text, const ParseProfile& profile) {
    Builder builder;
    MD_PARSER parser{};
    // md4c takes plain C function pointers, so the lambdas capture nothing and reach the builder
    // through `user`.
    parser.enter_block = [](MD_BLOCKTYPE type, void* detail, void* user) {
        return builder_of(user).enter_block(type, detail);
    };
    parser.leave_block = [](MD_BLOCKTYPE type, void* detail, void* user) {
        return builder_of(user).leave_block(type, detail);
    };
    parser.enter_span = [](MD_SPANTYPE type, void* detail, void* user) {
        return builder_of(user).enter_span(type, detail);
    };
    parser.leave_span = [](MD_SPANTYPE type, void* detail, void* user) {
        return builder_of(user).leave_span(type, detail);
    };
    parser.text = [](MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* user) {
        // The text md4c passes is not null-terminated, so the size has to go with it.
        return builder_of(user).text(type, std::string_view(text, size));
    };
    const detail::Md4cSource source(text);
    // The metadata range is found first so that md4c can start after it; without one, parsing
    // starts at 0.
    const std::optional<ByteRange> metadata = detail::leading_metadata(source, profile);
    detail::run_md4c(source, profile, metadata ? metadata->end : 0, parser, &builder);
    return builder.document;
}

// Breaks survive as the newline or space that `text` stored for them, and a picture gives its
// alternative text.
std::string plain_text(const Inlines& content) {
    std::string text;
    for (const Inline& run : content) {
        text += run.text;
    }
    return text;
}

} // namespace tarvex_toolkit::markdown
