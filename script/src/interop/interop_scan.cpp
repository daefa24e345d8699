/*
 * Finds the interop handles a module declares at its top level by calling imported factories, and
 * warns about exports that would not match them. `scan_interop_declarations` parses the text and
 * hands the tree to `scan_parsed_module`, which first learns the local names of the factories and
 * then collects the handles. The later passes complete that same list in place, each walking the
 * top-level statements again where it needs them. Duplicates are dropped last, so a handle that is
 * dropped has still been checked for warnings. The work is purely syntactic: names are matched as
 * text and no types are resolved.
 */
#include "interop/interop_scan.hpp"

#include "modules/transpile_load.hpp"
#include "text/ascii.hpp"
#include "typescript/compiler.hpp"
#include "typescript/diagnostic.hpp"
#include "typescript/media_type.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

namespace tarvex_script::interop {
namespace {

namespace typescript = tarvex_jsrt::typescript;
using tarvex_platform::text::to_ascii_lowercase;
using typescript::NodeFlag;
using typescript::SyntaxNode;
using typescript::SyntaxTree;
using NodeIndex = std::uint32_t;

constexpr std::string_view kCoreModule = "tarvex:core";

struct Factory {
    std::string_view name;
    InteropHandleKind kind;
};
// A derived value is filed as a state, so a `createDerived` and a `createState` handle of the same
// name count as duplicates.
constexpr std::array<Factory, 4> kFactories = {{
    {"createState", InteropHandleKind::State},
    {"createEvent", InteropHandleKind::Event},
    {"createProcedure", InteropHandleKind::Procedure},
    {"createDerived", InteropHandleKind::State},
}};

// A parsed module seen through the few shapes the scan reads: kinds by the compiler's names,
// children without their JSDoc blocks, node texts and source slices.
class Module {
public:
    // Keeps a reference and a view, so the tree and the source must both outlive the module. The
    // source may be empty when a caller reads kinds and node texts but no slices.
    Module(const SyntaxTree& tree, std::string_view source) : tree_(tree), source_(source) {}

    [[nodiscard]] bool is(NodeIndex node, std::string_view kind) const {
        return tree_.kind_name(tree_.nodes[node]) == kind;
    }
    [[nodiscard]] const SyntaxNode& node(NodeIndex index) const { return tree_.nodes[index]; }
    [[nodiscard]] const std::string& text(NodeIndex node) const { return tree_.nodes[node].text; }
    [[nodiscard]] std::string_view source() const { return source_; }
    // Node offsets index `source_` directly, so it must be the text the tree was parsed from,
    // without its byte-order mark. The start is checked because `substr` throws beyond the end; an
    // end beyond the text is merely cut off.
    [[nodiscard]] std::string_view slice(NodeIndex index) const {
        const SyntaxNode& n = node(index);
        if (n.start > source_.size() || n.end < n.start) return {};
        return source_.substr(n.start, n.end - n.start);
    }

    // Callers read children by position, such as the callee first or the initialiser last. A
    // documentation block among them would shift those positions, so it is taken out here.
    [[nodiscard]] std::vector<NodeIndex> children(NodeIndex node) const {
        std::vector<NodeIndex> found = tree_.children(node);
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
    // Sees the `export` modifier on the statement itself. A name exported through a separate
    // `export { ... }` list is found by `export_spellings`.
    [[nodiscard]] bool is_exported(NodeIndex statement) const {
        return child(statement, "ExportKeyword").has_value();
    }
    // Node 0 is the root, so the tree must hold at least one node; the public functions check this
    // before they get here.
    [[nodiscard]] std::vector<NodeIndex> statements() const {
        std::vector<NodeIndex> found = children(0);
        std::erase_if(found, [this](NodeIndex child) { return is(child, "EndOfFileToken"); });
        return found;
    }

private:
    const SyntaxTree& tree_;
    std::string_view source_;
};

// White space, line breaks and comments as the compiler skips them between tokens.
enum class TriviaKind { Space, LineBreak, Comment };
struct Trivia {
    TriviaKind kind;
    std::size_t end;
};

// Returns the one piece of trivia starting at `at`, or nothing at a token or the end of the text.
// `at` may equal the size but not exceed it, as `substr` would throw.
std::optional<Trivia> trivia_at(std::string_view text, std::size_t at) {
    struct Wide {
        std::string_view bytes;
        TriviaKind kind;
    };
    constexpr std::array<Wide, 4> kWide = {{{"\xC2\xA0", TriviaKind::Space},
                                            {"\xEF\xBB\xBF", TriviaKind::Space},
                                            {"\xE2\x80\xA8", TriviaKind::LineBreak},
                                            {"\xE2\x80\xA9", TriviaKind::LineBreak}}};
    const std::string_view rest = text.substr(at);
    if (rest.empty()) return std::nullopt;
    // A carriage return followed by a line feed comes back as two breaks, which is harmless
    // because callers ask whether there was a break, not how many.
    if (rest[0] == '\n' || rest[0] == '\r') return Trivia{TriviaKind::LineBreak, at + 1};
    if (std::string_view(" \t\v\f").find(rest[0]) != std::string_view::npos) {
        return Trivia{TriviaKind::Space, at + 1};
    }
    for (const Wide& wide : kWide) {
        if (rest.starts_with(wide.bytes)) return Trivia{wide.kind, at + wide.bytes.size()};
    }
    if (rest.starts_with("//")) {
        // The comment stops before its line feed, so the break is reported as the next piece.
        // `last_leading_comment` relies on that to notice that a new line has begun.
        return Trivia{TriviaKind::Comment, std::min(text.find('\n', at), text.size())};
    }
    if (rest.starts_with("/*")) {
        const std::size_t close = text.find("*/", at + 2);
        // An unclosed comment runs to the end of the text. Adding 2 to `npos` would wrap round to
        // a position near the start.
        return Trivia{TriviaKind::Comment,
                      close == std::string_view::npos ? text.size() : close + 2};
    }
    return std::nullopt;
}

// Each piece ends beyond where it began, so the loop moves forward until it meets a token or the
// end.
std::size_t skip_trivia(std::string_view text, std::size_t at) {
    while (auto trivia = trivia_at(text, at))
        at = trivia->end;
    return at;
}

// The last comment that leads a statement, as the compiler attaches comments: scanning from the
// end of the previous statement, those before the first line break still belong to it.
std::optional<std::string_view> last_leading_comment(std::string_view text, std::size_t from,
                                                     std::size_t to) {
    // At the start of the file there is no previous statement to own a comment, so the first one
    // leads even without a line break before it.
    bool leading = from == 0;
    // `trivia_at` does not know a `#!` line and would stop the scan there, so the scan starts at
    // the line's end instead.
    if (from == 0 && text.starts_with("#!")) from = std::min(text.find('\n'), to);
    std::optional<std::string_view> last;
    for (std::size_t at = from; at < to;) {
        const std::optional<Trivia> trivia = trivia_at(text, at);
        if (!trivia) break;
        if (trivia->kind == TriviaKind::LineBreak) leading = true;
        if (trivia->kind == TriviaKind::Comment && leading) {
            last = text.substr(at, trivia->end - at);
        }
        at = trivia->end;
    }
    return last;
}

std::optional<std::string> doc_comment(std::string_view comment) {
    if (!comment.starts_with("/*")) return std::nullopt;
    std::string_view inner = comment.substr(2);
    if (inner.ends_with("*/")) inner.remove_suffix(2);
    if (!inner.starts_with('*')) return std::nullopt;
    return "/*" + std::string(inner) + "*/";
}

// A handle factory call assigned to a plain identifier at the top level.
struct Declarator {
    std::string binding;
    NodeIndex call;
    InteropHandleKind kind;
};

struct CallParts {
    std::vector<NodeIndex> type_arguments;
    std::vector<NodeIndex> arguments;
};

// Child 0 is the callee, so reading starts at 1. Type arguments and ordinary arguments are
// siblings, told apart by a flag: `createEvent<Ping>("ping")` yields `Ping` in the first list and
// "ping" in the second. The `?.` token is skipped so that it does not pass for the first argument.
CallParts call_parts(const Module& module, NodeIndex call) {
    CallParts parts;
    const std::vector<NodeIndex> children = module.children(call);
    for (std::size_t i = 1; i < children.size(); ++i) {
        const NodeIndex child = children[i];
        if (module.is(child, "QuestionDotToken")) continue;
        if (has_flag(module.node(child).flags, NodeFlag::TypeArgument)) {
            parts.type_arguments.push_back(child);
        } else {
            parts.arguments.push_back(child);
        }
    }
    return parts;
}

// Matches `name = factory(...)`, with or without a type annotation, since it looks at the first
// and last child. Destructuring, a missing initialiser, a call wrapped in another expression and a
// callee such as `ns.createState` all give nothing. The callee is looked up by its local name, so
// a factory imported under another name is recognised.
std::optional<Declarator> handle_declarator(const Module& module, NodeIndex declaration,
                                            const FactoryImports& factories) {
    const std::vector<NodeIndex> parts = module.children(declaration);
    if (parts.size() < 2 || !module.is(parts.front(), "Identifier") ||
        !module.is(parts.back(), "CallExpression")) {
        return std::nullopt;
    }
    const NodeIndex call = parts.back();
    const std::vector<NodeIndex> call_children = module.children(call);
    if (call_children.empty() || !module.is(call_children.front(), "Identifier")) {
        return std::nullopt;
    }
    const auto factory = factories.find(module.text(call_children.front()));
    if (factory == factories.end()) return std::nullopt;
    return Declarator{.binding = module.text(parts.front()), .call = call, .kind = factory->second};
}

std::vector<NodeIndex> declarations_of(const Module& module, NodeIndex statement) {
    const std::optional<NodeIndex> list = module.child(statement, "VariableDeclarationList");
    if (!list) return {};
    std::vector<NodeIndex> found = module.children(*list);
    std::erase_if(found, [&module](NodeIndex n) { return !module.is(n, "VariableDeclaration"); });
    return found;
}

// For `const ping = createEvent<Ping>("app.ping")` the binding is ping, the name app.ping and the
// payload type Ping. A first argument that is not a string literal leaves the binding as the name.
InteropHandleDecl handle_of(const Module& module, const Declarator& declarator,
                            std::optional<std::string> doc, bool exported) {
    const CallParts parts = call_parts(module, declarator.call);
    InteropHandleDecl handle{.name = declarator.binding,
                             .binding = declarator.binding,
                             .doc = std::move(doc),
                             .exported = exported,
                             .kind = declarator.kind};
    if (!parts.arguments.empty() && module.is(parts.arguments.front(), "StringLiteral")) {
        handle.name = module.text(parts.arguments.front());
    }
    if (!parts.type_arguments.empty()) {
        handle.payload_type = std::string(module.slice(parts.type_arguments.front()));
    }
    return handle;
}

std::vector<InteropHandleDecl> collect_handles(const Module& module,
                                               const FactoryImports& factories) {
    std::vector<InteropHandleDecl> handles;
    std::size_t previous_end = 0;
    for (const NodeIndex statement : module.statements()) {
        const std::size_t full_start = previous_end;
        // Moved on for every statement, before the kind is tested. Otherwise the comment search
        // for a later handle would start too early and pick up text from the statements between.
        previous_end = module.node(statement).end;
        if (!module.is(statement, "VariableStatement")) continue;
        const bool exported = module.is_exported(statement);
        std::optional<std::string> doc;
        if (auto comment =
                last_leading_comment(module.source(), full_start, module.node(statement).start)) {
            doc = doc_comment(*comment);
        }
        // All handles of one statement share its documentation comment and its `export` modifier.
        for (const NodeIndex declaration : declarations_of(module, statement)) {
            if (auto declarator = handle_declarator(module, declaration, factories)) {
                handles.push_back(handle_of(module, *declarator, doc, exported));
            }
        }
    }
    return handles;
}

// The name a top-level declaration (interface, type alias) declares.
std::optional<std::string> declared_name(const Module& module, NodeIndex statement) {
    const std::optional<NodeIndex> name = module.child(statement, "Identifier");
    if (!name) return std::nullopt;
    return module.text(*name);
}

// Ties `export type PingEvent = typeof ping` to the handle whose binding is ping. A query on a
// dotted name does not start with an identifier and is skipped. If several aliases name one
// handle, the last one stays.
void note_type_aliases(const Module& module, std::vector<InteropHandleDecl>& handles) {
    for (const NodeIndex statement : module.statements()) {
        if (!module.is(statement, "TypeAliasDeclaration") || !module.is_exported(statement)) {
            continue;
        }
        const std::vector<NodeIndex> parts = module.children(statement);
        if (parts.empty() || !module.is(parts.back(), "TypeQuery")) continue;
        const std::vector<NodeIndex> query = module.children(parts.back());
        if (query.empty() || !module.is(query.front(), "Identifier")) continue;
        const auto handle =
            std::ranges::find(handles, module.text(query.front()), &InteropHandleDecl::binding);
        if (handle != handles.end()) handle->type_alias = declared_name(module, statement);
    }
}

// Tells a bare ASCII name from a composed type: `Ping` may name a declaration in this module,
// while `Ping[]` or an object type stays as written.
bool is_simple_identifier(std::string_view text) {
    const auto is_start = [](char c) {
        return c == '$' || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    };
    const auto is_part = [&is_start](char c) { return is_start(c) || (c >= '0' && c <= '9'); };
    return !text.empty() && is_start(text.front()) && std::ranges::all_of(text, is_part);
}

// Replaces a payload type that is just a name with the source text of the first top-level
// interface or type alias so named. A name without such a declaration, for example an imported or
// built-in type, is left alone.
void expand_payload_types(const Module& module, std::vector<InteropHandleDecl>& handles) {
    for (InteropHandleDecl& handle : handles) {
        if (!handle.payload_type || !is_simple_identifier(*handle.payload_type)) continue;
        for (const NodeIndex statement : module.statements()) {
            const bool is_type = module.is(statement, "InterfaceDeclaration") ||
                                 module.is(statement, "TypeAliasDeclaration");
            if (!is_type || declared_name(module, statement) != handle.payload_type) continue;
            // The name has to be saved before the next line overwrites it with the whole
            // declaration.
            if (module.is_exported(statement)) handle.payload_type_export = handle.payload_type;
            handle.payload_type = std::string(module.slice(statement));
            break;
        }
    }
}

// (local binding, exported name) of every `export default <identifier>` and every
// `export { ... }` without a module to re-export from, in module order.
std::vector<std::pair<std::string, std::string>> export_spellings(const Module& module) {
    std::vector<std::pair<std::string, std::string>> spellings;
    for (const NodeIndex statement : module.statements()) {
        const std::vector<NodeIndex> parts = module.children(statement);
        if (module.is(statement, "ExportAssignment")) {
            // `export =` is the same node; only the keyword after "export" tells them apart.
            constexpr std::size_t kExportLength = std::string_view("export").size();
            const std::size_t keyword =
                skip_trivia(module.source(), std::min(module.node(statement).start + kExportLength,
                                                      module.source().size()));
            const bool is_default = module.source().substr(keyword).starts_with("default");
            if (is_default && !parts.empty() && module.is(parts.back(), "Identifier")) {
                spellings.emplace_back(module.text(parts.back()), "default");
            }
            continue;
        }
        // With a module string the list names bindings of that other module, so a handle here with
        // the same name must not be matched.
        if (!module.is(statement, "ExportDeclaration") ||
            module.child(statement, "StringLiteral")) {
            continue;
        }
        const std::optional<NodeIndex> named = module.child(statement, "NamedExports");
        if (!named) continue;
        for (const NodeIndex specifier : module.children(*named)) {
            const std::vector<NodeIndex> names = module.children(specifier);
            if (names.empty()) continue;
            // A specifier `ping` has one child, which serves as both local and exported name;
            // `ping as pong` has two and gives (ping, pong).
            spellings.emplace_back(module.text(names.front()), module.text(names.back()));
        }
    }
    return spellings;
}

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Gathers the names each handle is exported under, from its own `export` modifier and from the
// separate spellings. No name means nothing to check, two or more give a warning, and a single one
// is compared with the handle's name.
void check_export_spellings(const Module& module, std::vector<InteropHandleDecl>& handles,
                            std::vector<std::string>& warnings) {
    const auto spellings = export_spellings(module);
    for (InteropHandleDecl& handle : handles) {
        std::vector<std::string> names;
        if (handle.exported) names.push_back(handle.binding);
        for (const auto& [local, exported] : spellings) {
            if (local == handle.binding) names.push_back(exported);
        }
        if (names.size() >= 2) {
            warnings.push_back(fmt::format("interop handle {} is exported under more than one "
                                           "name ({}) — one export spelling per handle",
                                           in_quotes(handle.name), fmt::join(names, ", ")));
            continue;
        }
        if (names.size() != 1) continue;
        // Case is ignored for ASCII letters, so a handle named "Ping" may be exported as ping. A
        // mismatch adds a warning and leaves the `exported` flag as it was.
        if (to_ascii_lowercase(names.front()) != to_ascii_lowercase(handle.name)) {
            warnings.push_back(fmt::format(
                "interop handle {} is exported as {} — the export spelling must match the "
                "handle's name (rename the binding, or pass the name explicitly to pin the "
                "identity)",
                in_quotes(handle.name), in_quotes(names.front())));
        } else if (names.front() == handle.binding) {
            // Reached for `const ping = createEvent(); export { ping }`, where the statement has
            // no `export` of its own. A binding p exported as ping for a handle named "ping"
            // passes the check too, but stays false because the flag stands for export under the
            // binding itself.
            handle.exported = true;
        }
    }
}

// Looks for exported statements that mix handles with other variables. `export const ping =
// createEvent(), limit = 3` has two identifiers and one handle, so it gives a warning. If both
// were handles the counts would be equal and nothing would be reported.
void check_co_declared_exports(const Module& module, const std::vector<InteropHandleDecl>& handles,
                               std::vector<std::string>& warnings) {
    std::set<std::string, std::less<>> exported_bindings;
    for (const InteropHandleDecl& handle : handles) {
        if (handle.exported) exported_bindings.insert(handle.binding);
    }
    for (const NodeIndex statement : module.statements()) {
        if (!module.is(statement, "VariableStatement") || !module.is_exported(statement)) continue;
        const std::vector<NodeIndex> declarations = declarations_of(module, statement);
        // A single declaration has nothing to be mixed with.
        if (declarations.size() < 2) continue;
        std::size_t identifiers = 0;
        std::vector<std::string> handle_names;
        for (const NodeIndex declaration : declarations) {
            const std::vector<NodeIndex> parts = module.children(declaration);
            if (parts.empty() || !module.is(parts.front(), "Identifier")) continue;
            ++identifiers;
            const std::string& name = module.text(parts.front());
            if (exported_bindings.contains(name)) handle_names.push_back(in_quotes(name));
        }
        if (handle_names.empty() || handle_names.size() == identifiers) continue;
        warnings.push_back(fmt::format(
            "interop handle(s) {} are co-declared with non-handle exports in one `export const` "
            "statement — declare handles in their own statement (a code-imported copy loses the "
            "whole statement's export-ness)",
            fmt::join(handle_names, ", ")));
    }
}

// Handles clash when kind and lower-case name both agree: a state and an event may both be called
// ping, but of the events "Ping" and "ping" the second goes. `duplicates` holds names without
// their kind, so a name repeated for two kinds is still listed once.
void drop_duplicates(InteropScan& scan) {
    std::set<std::pair<InteropHandleKind, std::string>> seen;
    std::vector<InteropHandleDecl> kept;
    for (InteropHandleDecl& handle : scan.handles) {
        std::string lowered = to_ascii_lowercase(handle.name);
        // The set takes its own copy of `lowered`, which can therefore still be searched for and
        // moved below.
        if (seen.emplace(handle.kind, lowered).second) {
            kept.push_back(std::move(handle));
            continue;
        }
        if (std::ranges::find(scan.duplicates, lowered) == scan.duplicates.end()) {
            scan.duplicates.push_back(std::move(lowered));
        }
    }
    // Until this point the old list still holds the moved-from handles, so it is replaced as a
    // whole.
    scan.handles = std::move(kept);
}

// A result of JavaScript is believed when the path really ends in one of the three extensions. The
// query and fragment are cut off first, so `app.js?v=1` still counts as JavaScript.
typescript::MediaType scan_media_type(std::string_view specifier) {
    const typescript::MediaType type = typescript::media_type_from_name(specifier);
    if (type != typescript::MediaType::JavaScript) return type;
    const std::string_view path = specifier.substr(0, specifier.find_first_of("?#"));
    for (const std::string_view extension : {".js", ".mjs", ".cjs"}) {
        if (path.ends_with(extension)) return type;
    }
    // A name that says no dialect is read in the widest one.
    return typescript::MediaType::TypeScript;
}

} // namespace

// For `import { createState as s }` the first name is the imported one and the last the local one,
// giving s as a state. Default and namespace imports have no named list and add nothing. Type-only
// imports are excluded both for the whole clause and for a single specifier, as they bring in no
// value to call.
FactoryImports collect_interop_factory_imports(const SyntaxTree& tree) {
    FactoryImports factories;
    if (tree.nodes.empty()) return factories;
    const Module module(tree, {});
    for (const NodeIndex statement : module.statements()) {
        if (!module.is(statement, "ImportDeclaration")) continue;
        const std::optional<NodeIndex> from = module.child(statement, "StringLiteral");
        const std::optional<NodeIndex> clause = module.child(statement, "ImportClause");
        if (!from || module.text(*from) != kCoreModule || !clause ||
            has_flag(module.node(*clause).flags, NodeFlag::TypeOnly)) {
            continue;
        }
        const std::optional<NodeIndex> named = module.child(*clause, "NamedImports");
        if (!named) continue;
        for (const NodeIndex specifier : module.children(*named)) {
            const std::vector<NodeIndex> names = module.children(specifier);
            if (names.empty() || has_flag(module.node(specifier).flags, NodeFlag::TypeOnly)) {
                continue;
            }
            const auto factory =
                std::ranges::find(kFactories, module.text(names.front()), &Factory::name);
            if (factory != kFactories.end()) {
                factories.insert_or_assign(module.text(names.back()), factory->kind);
            }
        }
    }
    return factories;
}

InteropScan scan_parsed_module(const SyntaxTree& tree, std::string_view source) {
    source = typescript::without_byte_order_mark(source);
    // The passes below start from node 0, so an empty tree has to leave here.
    if (!tree.is_module || tree.nodes.empty()) return {};
    const FactoryImports factories = collect_interop_factory_imports(tree);
    // Without an imported factory no call could match, so the remaining passes are skipped.
    if (factories.empty()) return {};
    const Module module(tree, source);
    InteropScan scan;
    scan.handles = collect_handles(module, factories);
    note_type_aliases(module, scan.handles);
    expand_payload_types(module, scan.handles);
    check_export_spellings(module, scan.handles, scan.warnings);
    check_co_declared_exports(module, scan.handles, scan.warnings);
    drop_duplicates(scan);
    return scan;
}

// The parameters are taken by value so that they live in the coroutine while it is suspended.
// `specifier` and `source` are not moved into the request because a failure reports both and the
// scan reads the source again.
boost::asio::awaitable<std::expected<InteropScan, InteropParseFailure>>
scan_interop_declarations(std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling,
                          std::string specifier, std::string source) {
    // Built apart from the co_await: g++ 12 destroys temporaries of an awaited call twice.
    typescript::ParseRequest request{
        .file_name = specifier, .source = source, .media_type = scan_media_type(specifier)};
    auto tree =
        co_await tarvex_jsrt::modules::parse_on_tooling(std::move(tooling), std::move(request));
    if (!tree) {
        co_return std::unexpected(InteropParseFailure{.specifier = std::move(specifier),
                                                      .message = tree.error().full_text(),
                                                      .source = std::move(source)});
    }
    // The parser can return a tree together with diagnostics. Such a tree counts as a failure and
    // is not scanned, so a broken module never yields a partial list of handles.
    if (!tree->diagnostics.empty()) {
        co_return std::unexpected(
            InteropParseFailure{.specifier = std::move(specifier),
                                .message = typescript::format_diagnostics(tree->diagnostics),
                                .source = std::move(source)});
    }
    co_return scan_parsed_module(*tree, source);
}

} // namespace tarvex_script::interop
