#pragma once

#include "typescript/syntax_tree.hpp"

#include <boost/asio/awaitable.hpp>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_script::interop {

/// What a handle factory of "tarvex:core" declares: `createState` and `createDerived` a state,
/// `createEvent` an event, `createProcedure` a procedure.
enum class InteropHandleKind : std::uint8_t { State, Event, Procedure };

/// One interop handle a module declares at its top level.
struct InteropHandleDecl {
    /// The call's string first argument, else the variable's name.
    std::string name;
    /// The variable the declaration assigns.
    std::string binding;
    /// X of an exported `type X = typeof <binding>`.
    std::optional<std::string> type_alias = {};
    /// The call's first type argument as written, or the whole top-level interface or type alias
    /// it names.
    std::optional<std::string> payload_type = {};
    /// The payload type's name when that declaration is exported.
    std::optional<std::string> payload_type_export = {};
    /// The documentation comment ("/**...*/") leading the declaring statement.
    std::optional<std::string> doc = {};
    /// Exported under its own binding.
    bool exported = false;
    InteropHandleKind kind = InteropHandleKind::State;

    bool operator==(const InteropHandleDecl&) const = default;
};

struct InteropScan {
    /// In source order; of two with the same kind and ASCII-lower-case name the first stays.
    std::vector<InteropHandleDecl> handles;
    /// Each lower-case name declared again for the same kind, once, in the order met.
    std::vector<std::string> duplicates;
    /// How the handles are exported, when a code-imported copy or a consumer would trip on it.
    std::vector<std::string> warnings;

    bool operator==(const InteropScan&) const = default;
};

/// A module text that does not parse.
struct InteropParseFailure {
    std::string specifier;
    /// The parser's diagnostics, one per line.
    std::string message;
    std::string source;
};

/// Local names under which the factories are imported as values from "tarvex:core" (exactly
/// that text), by named imports only; a later import of one local name wins.
using FactoryImports = std::unordered_map<std::string, InteropHandleKind>;

[[nodiscard]] FactoryImports
collect_interop_factory_imports(const tarvex_jsrt::typescript::SyntaxTree& tree);

/// The handles declared by the top-level `const`/`let`/`var` statements of a parsed module whose
/// initialiser is a direct call of an imported factory, with their export diagnostics. A script,
/// or a module importing no factory, declares nothing. `source` is the parsed text (a leading
/// byte-order mark is skipped, as the parser did).
[[nodiscard]] InteropScan scan_parsed_module(const tarvex_jsrt::typescript::SyntaxTree& tree,
                                             std::string_view source);

/// Parses `source` on the tooling thread, as the dialect `specifier` names (TypeScript when its
/// extension names none), and scans it. Fails only when the text does not parse (or the tooling
/// cannot answer).
[[nodiscard]] boost::asio::awaitable<std::expected<InteropScan, InteropParseFailure>>
scan_interop_declarations(std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling,
                          std::string specifier, std::string source);

} // namespace tarvex_script::interop
