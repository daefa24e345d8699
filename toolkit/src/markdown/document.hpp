#pragma once

#include "element/geometry.hpp"
#include "element/node.hpp"
#include "markdown/look.hpp"
#include "markdown/profile.hpp"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <variant>
#include <vector>

namespace tarvex_toolkit::markdown {

/// A run of inline text with its markup.
struct Inline {
    std::string text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strikethrough = false;
    /// Text standing for a picture (its alternative text).
    bool image = false;
    std::optional<std::string> link;
    bool operator==(const Inline&) const = default;
};
using Inlines = std::vector<Inline>;

struct Block;

struct Heading {
    int level = 1; ///< 1..6
    Inlines content;
};
struct Paragraph {
    Inlines content;
};
struct CodeBlock {
    std::string language;
    std::vector<std::string> lines;
};
struct ListItem {
    /// Set for task list items: whether the box is ticked.
    std::optional<bool> done;
    std::vector<Block> blocks;
};
struct List {
    bool ordered = false;
    unsigned start = 1;
    std::vector<ListItem> items;
};
struct Quote {
    std::vector<Block> blocks;
};
struct Rule {};
struct Table {
    std::vector<element::Alignment> alignments;
    std::vector<Inlines> header;
    std::vector<std::vector<Inlines>> rows;
};

struct Block {
    std::variant<Heading, Paragraph, CodeBlock, List, Quote, Rule, Table> content;
};

/// Trees built from one document, one per look (see `view`).
struct ViewCache {
    struct Entry {
        Settings settings;
        Style style;
        std::type_index link_type;
        element::NodePtr tree;
    };
    std::mutex mutex;
    std::vector<Entry> entries;
};

/// A parsed document. Immutable once parsed and shared (parse off the GUI thread, view on
/// it); the view built from it is cached inside, so an unchanged document costs a rebuild
/// nothing.
struct Document {
    std::vector<Block> blocks;
    /// Shared by copies; guarded by its own mutex.
    std::shared_ptr<ViewCache> views = std::make_shared<ViewCache>();
};

/// Parses GitHub-flavoured markdown (tables, task lists, strike-through, autolinks). Raw
/// HTML is never interpreted: it stays visible as text. Never fails; any input is some
/// document.
std::shared_ptr<const Document> parse(std::string_view text);
/// Parses CommonMark with the extensions `profile` switches on; a metadata block it reads
/// is left out of the document.
std::shared_ptr<const Document> parse(std::string_view text, const ParseProfile& profile);

/// The plain text of `content`, markup dropped.
std::string plain_text(const Inlines& content);

} // namespace tarvex_toolkit::markdown
