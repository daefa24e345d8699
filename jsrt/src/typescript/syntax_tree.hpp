#pragma once

#include "typescript/diagnostic.hpp"
#include "typescript/media_type.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_jsrt::typescript {

/// A module's text to parse into a syntax tree.
struct ParseRequest {
    std::string file_name;
    /// UTF-8; a leading byte-order mark is dropped and positions count from after it.
    std::string source;
    /// Absent: taken from `file_name`. JavaScript and JSX parse too.
    std::optional<MediaType> media_type{};
};

enum class NodeFlag : std::uint32_t {
    None = 0,
    /// `import type`, `export type`, or a `type` name inside braces.
    TypeOnly = 1,
    /// One of its parent's type arguments: `T` in `f<T>(x)` or `Map<T>`.
    TypeArgument = 2,
};

/// One node of the compiler's syntax tree. Positions are byte offsets into the UTF-8 text
/// (after a byte-order mark): `start` is where the node's first token begins, leading
/// whitespace and comments skipped; `end` is one past its last byte.
struct SyntaxNode {
    std::uint16_t kind = 0;
    NodeFlag flags = NodeFlag::None;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    /// Index of the parent in `SyntaxTree::nodes`; -1 for the root.
    std::int32_t parent = -1;
    /// One past the index of the node's last descendant; the node's children follow it.
    std::uint32_t descendants_end = 0;
    /// The name of an identifier, the value of a literal (escapes resolved); else empty.
    std::string text;
};

/// A parsed module: nodes in pre-order, the root (`SourceFile`) first. A node's JSDoc blocks
/// come before its other children.
struct SyntaxTree {
    std::vector<SyntaxNode> nodes;
    /// Syntax errors; the tree is still complete, with the compiler's recovery nodes.
    std::vector<Diagnostic> diagnostics;
    /// True when the text has an import, an export or `import.meta`.
    bool is_module = false;
    /// Kind names by kind number, shared by every tree from one compiler.
    std::shared_ptr<const std::vector<std::string>> kind_names;

    /// The compiler's name of the node's kind: "ImportDeclaration", "Identifier"...
    [[nodiscard]] std::string_view kind_name(const SyntaxNode& node) const;
    /// Indexes of the direct children of `nodes[index]`, in source order.
    [[nodiscard]] std::vector<std::uint32_t> children(std::uint32_t index) const;
};

[[nodiscard]] constexpr bool has_flag(NodeFlag flags, NodeFlag flag) {
    return (static_cast<std::uint32_t>(flags) & static_cast<std::uint32_t>(flag)) != 0;
}

} // namespace tarvex_jsrt::typescript
