#pragma once

#include "element/element.hpp"
#include "lists/lazy_column.hpp"
#include "markdown/document.hpp"
#include "markdown/look.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace tarvex_toolkit::markdown {

/// The spans of `content` in `style`: bold, italic, struck, inline code as chips, links
/// underlined in the link colour and carrying their URL.
std::vector<element::Span> spans_of(const Inlines& content, const Settings& settings,
                                    const Style& style, float size);

/// Lets a view draw some items its own way (script markdown draws link chips and code
/// panels); an empty function keeps the default look.
template <typename M> struct Viewer {
    std::function<element::Element<M>(int level, const Inlines&)> heading;
    std::function<element::Element<M>(const Inlines&)> paragraph;
    std::function<element::Element<M>(const CodeBlock&)> code_block;
};

namespace detail {
/// What a block's height is guessed from before it is measured.
struct BlockGuess {
    /// Pixels whatever the width (a code block's lines, the gaps of a list).
    float fixed = 0;
    /// Characters of wrapping text, in text of `size`, on at least `min_lines` lines.
    float chars = 0;
    float size = 16;
    float min_lines = 0;
};
BlockGuess guess_of(const Block& block, const Settings& settings);
float guessed_height(const BlockGuess& guess, float width);

/// The built tree of a document for one look, remembered inside the document.
element::NodePtr cached_view(const Document& document, const Settings& settings, const Style& style,
                             const std::type_info& link_type,
                             const std::function<element::NodePtr()>& build);
} // namespace detail

template <typename M> class View {
public:
    View(const Settings& settings, const Style& style, element::Handler<std::string> on_link,
         const Viewer<M>& viewer)
        : settings_(settings), style_(style), on_link_(std::move(on_link)), viewer_(viewer) {}

    element::Element<M> blocks(const std::vector<Block>& blocks) const {
        auto column = element::column<M>().spacing(settings_.spacing).width(element::fill);
        for (const Block& block : blocks) {
            column.push(this->block(block));
        }
        return column;
    }
    element::Element<M> block(const Block& block) const {
        return std::visit([this](const auto& item) { return this->item(item); }, block.content);
    }

private:
    element::Element<M> paragraph(const Inlines& content, float size) const {
        auto text = element::rich_text<M>(spans_of(content, settings_, style_, size))
                        .size(size)
                        .font(style_.text_font)
                        .width(element::fill);
        if (on_link_) text.on_link_handler(on_link_);
        return text;
    }

    element::Element<M> item(const Heading& heading) const {
        if (viewer_.heading) return viewer_.heading(heading.level, heading.content);
        const int level = std::clamp(heading.level, 1, 6);
        return paragraph(heading.content, settings_.heading_sizes[level - 1]);
    }
    element::Element<M> item(const Paragraph& paragraph_block) const {
        if (viewer_.paragraph) return viewer_.paragraph(paragraph_block.content);
        return paragraph(paragraph_block.content, settings_.text_size);
    }
    element::Element<M> item(const CodeBlock& code) const {
        if (viewer_.code_block) return viewer_.code_block(code);
        auto lines = element::column<M>();
        for (const std::string& line : code.lines) {
            lines.push(element::text(line.empty() ? std::string(" ") : line)
                           .font(style_.code_font)
                           .size(settings_.code_size)
                           .wrapping(element::Wrapping::None));
        }
        return element::container<M>(element::scrollable<M>(lines.into())
                                         .direction(element::ScrollDirection::Horizontal)
                                         .width(element::fill)
                                         .into())
            .padding(settings_.code_size * 0.75)
            .width(element::fill)
            .style(style_.code_block);
    }
    element::Element<M> item(const List& list) const {
        auto column = element::column<M>().spacing(settings_.spacing / 2).width(element::fill);
        unsigned number = list.start;
        for (const ListItem& entry : list.items) {
            std::string marker = list.ordered ? std::to_string(number++) + "." : "•";
            if (entry.done) marker = *entry.done ? "☑" : "☐";
            column.push(
                element::row<M>({element::text(marker).size(settings_.text_size), item_body(entry)})
                    .spacing(settings_.text_size / 2)
                    .width(element::fill));
        }
        return column;
    }
    // An item of one block is that block, one widget fewer an item: each block of the default
    // look fills the row as the column around it did. A viewer's own blocks keep the column.
    element::Element<M> item_body(const ListItem& entry) const {
        const bool own_look = viewer_.heading || viewer_.paragraph || viewer_.code_block;
        if (entry.blocks.size() != 1 || own_look) return blocks(entry.blocks);
        return std::visit([this](const auto& item) { return this->item(item); },
                          entry.blocks.front().content);
    }
    element::Element<M> item(const Quote& quote) const {
        return element::row<M>({element::vertical_rule(3).style(
                                    {.color = style_.table_separator, .width = 3, .radius = {}}),
                                blocks(quote.blocks)})
            .spacing(settings_.text_size / 2)
            .width(element::fill);
    }
    element::Element<M> item(const Rule&) const {
        return element::horizontal_rule(1).style(
            {.color = style_.table_separator, .width = 1, .radius = {}});
    }
    element::Element<M> item(const Table& table) const {
        auto rows = element::column<M>().width(element::fill);
        auto add_row = [&](const std::vector<Inlines>& cells, bool header) {
            auto row = element::row<M>().spacing(settings_.text_size).width(element::fill);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                Inlines content = cells[i];
                if (header) {
                    for (Inline& run : content) {
                        run.strong = true;
                    }
                }
                auto cell =
                    element::rich_text<M>(spans_of(content, settings_, style_, settings_.text_size))
                        .size(settings_.text_size)
                        .width(element::fill_portion(1));
                if (on_link_) cell.on_link_handler(on_link_);
                if (i < table.alignments.size()) cell.align_x(table.alignments[i]);
                row.push(cell);
            }
            rows.push(element::container<M>(row.into()).padding(element::Padding::axes(4, 0)));
            rows.push(element::horizontal_rule(1).style(
                {.color = style_.table_separator, .width = 1, .radius = {}}));
        };
        if (!table.header.empty()) add_row(table.header, true);
        for (const auto& row : table.rows) {
            add_row(row, false);
        }
        return rows;
    }

    const Settings& settings_;
    const Style& style_;
    element::Handler<std::string> on_link_;
    const Viewer<M>& viewer_;
};

namespace detail {
/// A document's top-level blocks as the rows of a lazy column, each built when first shown.
/// Holds the document weakly: the document keeps the rows in its cache, and rows whose document
/// is gone are none.
template <typename M> class BlockRows final : public element::LazyRows {
public:
    BlockRows(const std::shared_ptr<const Document>& document, const Settings& settings,
              const Style& style, element::Handler<std::string> on_link)
        : document_(document), settings_(settings), style_(style), on_link_(std::move(on_link)),
          built_(document->blocks.size()) {
        guesses_.reserve(document->blocks.size());
        for (const Block& block : document->blocks) {
            guesses_.push_back(guess_of(block, settings));
        }
    }
    std::size_t size() const override { return document_.expired() ? 0 : built_.size(); }
    element::NodePtr row(std::size_t index) const override {
        if (built_[index]) return built_[index];
        const std::shared_ptr<const Document> document = document_.lock();
        if (!document) return element::Element<M>().shared_node();
        const Viewer<M> plain{};
        built_[index] =
            View<M>(settings_, style_, on_link_, plain).block(document->blocks[index]).shared_node();
        return built_[index];
    }
    float estimate(std::size_t index, float width) const override {
        return guessed_height(guesses_[index], width);
    }

private:
    std::weak_ptr<const Document> document_;
    Settings settings_;
    Style style_;
    element::Handler<std::string> on_link_;
    std::vector<BlockGuess> guesses_;
    // Built on the GUI thread as rows come into view.
    mutable std::vector<element::NodePtr> built_;
};
template <typename F> struct Lazy {};
} // namespace detail

/// The document as a lazy column of its blocks (`lists::lazy_column`): inside a scrollable only
/// the blocks in view are made, so a document of a megabyte opens as fast as a short one. Looks
/// as `view` does without a viewer, and is likewise built once per look and then shared;
/// `on_link` must depend on nothing but the URL.
template <typename M, typename F>
requires std::invocable<const F&, std::string> element::Element<M>
lazy_view(const std::shared_ptr<const Document>& document, const Settings& settings,
          const Style& style, F on_link) {
    auto handler = element::detail::make_handler<M, std::string>(on_link);
    return element::Element<M>(detail::cached_view(
        *document, settings, style, typeid(detail::Lazy<F>), [&] {
            auto rows = std::make_shared<const detail::BlockRows<M>>(document, settings, style,
                                                                     std::move(handler));
            return lists::lazy_column<M>(std::move(rows), settings.spacing).shared_node();
        }));
}

/// The document as elements; `on_link(url)` is sent when a link is clicked. Without a
/// viewer the tree is built once per look and then shared, so the reconciler skips it
/// whole: `on_link` must then depend on nothing but the URL.
template <typename M, typename F>
requires std::invocable<const F&, std::string> element::Element<M>
view(const Document& document, const Settings& settings, const Style& style, F on_link,
     const Viewer<M>& viewer = {}) {
    auto handler = element::detail::make_handler<M, std::string>(on_link);
    auto build = [&] { return View<M>(settings, style, handler, viewer).blocks(document.blocks); };
    if (viewer.heading || viewer.paragraph || viewer.code_block) return build();
    return element::Element<M>(detail::cached_view(document, settings, style, typeid(F),
                                                   [&] { return build().shared_node(); }));
}

} // namespace tarvex_toolkit::markdown
