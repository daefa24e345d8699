#pragma once

#include "typescript/media_type.hpp"

#include <optional>
#include <string>

namespace tarvex_jsrt::typescript {

/// Where a transpiled module's source map goes.
enum class SourceMapMode { None, Inline, Separate };

/// A module to rewrite into JavaScript an engine without type syntax or JSX can run. First the
/// interop handles it declares get their names: a top-level `const hp = createState()` whose
/// factory is imported from "tarvex:core" runs as `createState("hp")`. Then: target
/// ES2022, ES module syntax kept, comments kept, JSX through the automatic runtime imported
/// from "tarvex:widgets/jsx-runtime" (a file's `@jsxImportSource` pragma may name another).
struct TranspileRequest {
    /// URL or path; named as the map's one source and in diagnostics.
    std::string file_name;
    /// UTF-8; a leading byte-order mark is dropped.
    std::string source;
    /// Absent: taken from `file_name`. JSON comes back unchanged; so does JavaScript, unless it
    /// declares interop handles whose names must be written into their factory calls.
    std::optional<MediaType> media_type{};
    SourceMapMode source_maps = SourceMapMode::Separate;
};

struct TranspiledModule {
    /// JavaScript without a `sourceMappingURL` comment, unless the map is inline.
    std::string code;
    /// Source map JSON (version 3) when asked for separately, else empty. Its one source is
    /// the request's file name, its `sourcesContent` the text that was compiled; it has no
    /// `file` or `sourceRoot`.
    std::string source_map;
    /// True when the answer came from the transpile cache and the compiler did not run.
    bool from_cache = false;
};

} // namespace tarvex_jsrt::typescript
