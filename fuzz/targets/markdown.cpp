// The markdown reader: any text is some document whose headings have levels 1 to 6, whose
// code lines hold no line ending, whose tables give every row one cell per column, and whose
// text is valid UTF-8 whenever the input is.
#include "markdown/document.hpp"
#include "support/check.hpp"
#include "text/utf8.hpp"

#include <cstdint>
#include <string_view>
#include <variant>

namespace {

namespace markdown = tarvex_toolkit::markdown;
using tarvex_fuzz::require;

// What may be expected of the document's text: Unknown is used when the input is not valid UTF-8,
// and then the encoding of the inline text is not checked.
enum class Encoding { Valid, Unknown };

// Walks the document depth first. Lists and quotes lead back into blocks, while the other kinds
// end the descent, so the recursion goes as deep as the document nests.
struct Checker {
    Encoding encoding;

    void inlines(const markdown::Inlines& content) const {
        for (const markdown::Inline& run : content) {
            if (encoding == Encoding::Valid) {
                require(tarvex_platform::text::is_valid_utf8(run.text),
                        "inline text of valid UTF-8 input is valid UTF-8");
            }
        }
    }

    void blocks(const std::vector<markdown::Block>& blocks) const {
        // Overload resolution picks the check for the block's type, so a new block type with no
        // matching overload stops the build instead of passing unchecked. The lambda's parameter
        // hides the method of the same name, hence this->item.
        for (const markdown::Block& block : blocks)
            std::visit([this](const auto& item) { this->item(item); }, block.content);
    }

    void item(const markdown::Heading& heading) const {
        require(heading.level >= 1 && heading.level <= 6, "heading levels are 1 to 6");
        inlines(heading.content);
    }
    void item(const markdown::Paragraph& paragraph) const { inlines(paragraph.content); }
    void item(const markdown::CodeBlock& code) const {
        for (const std::string& line : code.lines)
            require(line.find('\n') == std::string::npos, "code lines hold no line ending");
    }
    void item(const markdown::List& list) const {
        for (const markdown::ListItem& entry : list.items)
            blocks(entry.blocks);
    }
    void item(const markdown::Quote& quote) const { blocks(quote.blocks); }
    // Has nothing to check, but the visit needs an overload for this type.
    void item(const markdown::Rule&) const {}
    void item(const markdown::Table& table) const {
        // The alignments set the column count for header and rows alike: with three alignments, a
        // row of two cells fails.
        require(table.header.size() == table.alignments.size(),
                "a table's header has one cell per column");
        for (const markdown::Inlines& cell : table.header)
            inlines(cell);
        for (const auto& row : table.rows) {
            require(row.size() == table.alignments.size(), "every row has one cell per column");
            for (const markdown::Inlines& cell : row)
                inlines(cell);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::shared_ptr<const markdown::Document> document = markdown::parse(text);
    // Must come before the walk, which dereferences the pointer. Empty input has to give a
    // document too.
    require(document != nullptr, "every text is a document");
    // Validity is judged once for the whole input, so a single bad byte anywhere turns off the
    // encoding check for every run.
    const Checker checker{tarvex_platform::text::is_valid_utf8(text) ? Encoding::Valid
                                                                     : Encoding::Unknown};
    checker.blocks(document->blocks);
    return 0;
}
