/*
 * Takes the exports of interop handles out of module text by editing the text itself, so the
 * handles stay declared but can't be imported. The asynchronous entry point first rules a module
 * out by its arguments and a plain text search, and only then pays for a parse. Top-level
 * statements become edits against the unchanged text, which are applied together at the end. Line
 * breaks survive the edits, so later code keeps its line numbers. An empty list of removed names
 * means the source goes back as it came, with nothing recorded or logged.
 */
#include "module_loader/export_stripping.hpp"

#include "interop/interop_scan.hpp"
#include "logging/log.hpp"
#include "modules/transpile_load.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace tarvex_script::module_loader {
namespace {

namespace logging = tarvex_platform::logging;
namespace typescript = tarvex_jsrt::typescript;
using NodeIndex = std::uint32_t;
constexpr logging::Target kLog{"tarvex_script::package_resolver"};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A half-open byte range [start, end) of the text after the byte order mark. The replacement may
// differ in length from the range, which is why the edits are applied from the back.
struct Edit {
    std::size_t start;
    std::size_t end;
    std::string replacement;
};

class Walker {
public:
    // Keeps a reference and a view, so the tree and the text must outlive the walker. Node
    // positions index the text without its byte order mark.
    Walker(const typescript::SyntaxTree& tree, std::string_view text) : tree_(tree), text_(text) {}

    [[nodiscard]] bool is(NodeIndex node, std::string_view kind) const {
        return tree_.kind_name(tree_.nodes[node]) == kind;
    }
    [[nodiscard]] std::vector<NodeIndex> children(NodeIndex node) const {
        std::vector<NodeIndex> found = tree_.children(node);
        // A doc comment can hang off a node as a child. Left in, it could become the first child
        // and be taken for a declarator's name.
        std::erase_if(found, [this](NodeIndex child) {
            return tree_.kind_name(tree_.nodes[child]).starts_with("JSDoc");
        });
        return found;
    }
    [[nodiscard]] std::optional<NodeIndex> child(NodeIndex node, std::string_view kind) const {
        for (NodeIndex found : children(node)) {
            if (is(found, kind)) return found;
        }
        return std::nullopt;
    }
    [[nodiscard]] const typescript::SyntaxNode& node(NodeIndex index) const {
        return tree_.nodes[index];
    }
    [[nodiscard]] std::string_view slice(NodeIndex index) const {
        const typescript::SyntaxNode& n = node(index);
        // A start past the text would make substr throw, so such a range yields an empty view. An
        // end past the text is cut off by substr itself.
        if (n.start > text_.size() || n.end < n.start) return {};
        return text_.substr(n.start, n.end - n.start);
    }

private:
    const typescript::SyntaxTree& tree_;
    std::string_view text_;
};

// The identifier targets of a variable statement's declarators; destructuring is skipped.
std::vector<std::string> declared_names(const Walker& walker, NodeIndex statement) {
    std::vector<std::string> names;
    const std::optional<NodeIndex> list = walker.child(statement, "VariableDeclarationList");
    if (!list) return names;
    for (NodeIndex declaration : walker.children(*list)) {
        if (!walker.is(declaration, "VariableDeclaration")) continue;
        const std::vector<NodeIndex> parts = walker.children(declaration);
        // The target is the declarator's first child. In `const { a } = x` that child is a
        // pattern, not an identifier, so no name is added.
        if (!parts.empty() && walker.is(parts.front(), "Identifier")) {
            names.push_back(walker.node(parts.front()).text);
        }
    }
    return names;
}

} // namespace

std::string blank_source_range(std::string_view text) {
    std::string blank;
    blank.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '\n' || text[at] == '\r') {
            blank += text[at++];
            continue;
        }
        const auto decoded = tarvex_platform::text::decode_utf8(text, at);
        // A character of several bytes shrinks to one space: "é\n" has three bytes and becomes
        // two. Columns are kept in characters, byte offsets are not.
        blank += ' ';
        // The lower bound of 1 keeps the loop moving even if the decoder reports a length of 0.
        at += std::max<std::size_t>(decoded.length, 1);
    }
    return blank;
}

StrippedExports strip_handle_exports(const typescript::SyntaxTree& tree, std::string_view source) {
    StrippedExports result{.source = std::string(source), .removed = {}};
    // The mark stays in the result, but positions are counted behind it, so the edits add this
    // offset (0 or 3) again.
    const std::size_t offset = source.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    const std::string_view text = source.substr(offset);
    if (interop::collect_interop_factory_imports(tree).empty()) return result;
    std::set<std::string> handles;
    for (const interop::InteropHandleDecl& handle :
         interop::scan_parsed_module(tree, source).handles) {
        handles.insert(handle.binding);
    }
    if (handles.empty()) return result;

    const Walker walker(tree, text);
    std::vector<Edit> edits;
    // Node 0 is the root of the tree, so just the module's top-level statements are looked at.
    for (NodeIndex statement : walker.children(0)) {
        const typescript::SyntaxNode& node = walker.node(statement);
        if (walker.is(statement, "VariableStatement")) {
            const std::optional<NodeIndex> keyword = walker.child(statement, "ExportKeyword");
            const std::optional<NodeIndex> list =
                walker.child(statement, "VariableDeclarationList");
            if (!keyword || !list) continue;
            const std::vector<std::string> names = declared_names(walker, statement);
            if (std::ranges::none_of(names,
                                     [&](const std::string& n) { return handles.contains(n); })) {
                continue;
            }
            // The range runs from `export` up to the declaration list. In `export const hp = ...`
            // the seven characters "export " become spaces and `const` stays in its column.
            const std::size_t start = walker.node(*keyword).start;
            const std::size_t end = walker.node(*list).start;
            edits.push_back({start, end, blank_source_range(text.substr(start, end - start))});
            // One `export` serves the whole statement, so names that are no handles go too:
            // `export const a = 1, hp = createState(...)` reports both a and hp.
            result.removed.insert(result.removed.end(), names.begin(), names.end());
        } else if (walker.is(statement, "ExportAssignment")) {
            const std::vector<NodeIndex> parts = walker.children(statement);
            const std::string_view written = walker.slice(statement);
            // `export =` is the same node; the word after "export" tells them apart.
            const std::size_t word = written.find_first_not_of(" \t\r\n", 6);
            const bool is_default =
                word != std::string_view::npos && written.substr(word).starts_with("default");
            // Just a bare handle name counts. `export default createState(...)` ends in a call,
            // not an identifier, and is left alone.
            if (!is_default || parts.empty() || !walker.is(parts.back(), "Identifier") ||
                !handles.contains(walker.node(parts.back()).text)) {
                continue;
            }
            edits.push_back({node.start, node.end, blank_source_range(written)});
            result.removed.emplace_back("default");
        } else if (walker.is(statement, "ExportDeclaration")) {
            // In an export declaration a string literal is the module after `from`; the names
            // listed there belong to that module, not to local handles.
            if (walker.child(statement, "StringLiteral")) continue;
            const std::optional<NodeIndex> named = walker.child(statement, "NamedExports");
            if (!named) continue;
            std::vector<std::string> kept;
            std::vector<std::string> removed;
            for (NodeIndex specifier : walker.children(*named)) {
                const std::vector<NodeIndex> names = walker.children(specifier);
                // The first child is the local name and the last the exported one. For `hp as
                // health`, hp is looked up and health is reported; for plain `hp` both are the
                // same child.
                if (!names.empty() && handles.contains(walker.node(names.front()).text)) {
                    removed.push_back(walker.node(names.back()).text);
                } else {
                    kept.emplace_back(walker.slice(specifier));
                }
            }
            if (removed.empty()) continue;
            std::string replacement;
            if (!kept.empty()) {
                replacement = "export { ";
                for (std::size_t i = 0; i < kept.size(); ++i) {
                    if (i > 0) replacement += ", ";
                    replacement += kept[i];
                }
                replacement += " };";
            }
            const std::string_view written = walker.slice(statement);
            // A list written over three lines holds two line feeds. The rewritten list takes one
            // line and gets both appended, so the next statement stays on its line.
            replacement.append(static_cast<std::size_t>(std::ranges::count(written, '\n')), '\n');
            edits.push_back({node.start, node.end, std::move(replacement)});
            result.removed.insert(result.removed.end(), removed.begin(), removed.end());
        }
    }
    if (edits.empty()) return result;
    std::ranges::stable_sort(edits, {}, &Edit::start);
    // Working from the last edit to the first keeps the positions of the remaining edits valid,
    // whatever length the replacements have.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        result.source.replace(offset + edit->start, edit->end - edit->start, edit->replacement);
    }
    return result;
}

boost::asio::awaitable<std::string>
strip_interop_exports(std::shared_ptr<package_provider::PackageProvider> provider,
                      PackageRef package, std::string specifier, std::string source,
                      bool is_entry_module, std::shared_ptr<typescript::Tooling> tooling) {
    if (!is_entry_module || !provider || provider->is_home_instance(package) || !tooling) {
        co_return source;
    }
    // A cheap filter before the parse: the module must mention tarvex:core and at least one
    // factory name. A mention in a comment passes too, and the syntax tree then decides.
    const bool may_declare =
        source.find("tarvex:core") != std::string::npos &&
        std::ranges::any_of(std::array<std::string_view, 4>{"createState", "createEvent",
                                                            "createProcedure", "createDerived"},
                            [&source](std::string_view factory) {
                                return source.find(factory) != std::string::npos;
                            });
    if (!may_declare) co_return source;
    // The request gets its own copy of the source, since the text is still needed for the edits or
    // as the unchanged result.
    typescript::ParseRequest request{
        .file_name = specifier, .source = source, .media_type = std::nullopt};
    auto tree =
        co_await tarvex_jsrt::modules::parse_on_tooling(std::move(tooling), std::move(request));
    if (!tree || !tree->is_module) co_return source;
    StrippedExports stripped = strip_handle_exports(*tree, source);
    if (stripped.removed.empty()) co_return source;
    // Reached only when an export was really taken away, so a module without exported handles is
    // not recorded here.
    provider->record_package_code_import(package);
    std::string removed;
    for (const std::string& name : stripped.removed) {
        if (!removed.empty()) removed += ", ";
        removed += name;
    }
    logging::warn(kLog,
                  "tarvex: removed interop handle exports ({}) from the code-imported (non-home) "
                  "copy of tarvex://{}/{} — consume them via tarvex:state/{}/{} (or "
                  "tarvex:events/…, tarvex:procedures/…)",
                  removed, package.owner, package.name, package.owner, package.name);
    // A member of a local object is not moved implicitly, so without std::move the whole text
    // would be copied.
    co_return std::move(stripped.source);
}

} // namespace tarvex_script::module_loader
