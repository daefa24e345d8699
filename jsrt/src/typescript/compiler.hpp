#pragma once

#include "error/error.hpp"
#include "typescript/media_type.hpp"
#include "typescript/syntax_tree.hpp"
#include "typescript/transpile.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace v8 {
class Isolate;
}

namespace tarvex_jsrt::typescript {

/// The TypeScript version built into the program; transpile cache keys carry it.
inline constexpr std::string_view kTypescriptVersion = "5.6.3";

/// What became of the compiler's V8 code cache when the compiler loaded.
enum class CodeCacheUse {
    /// No cache file: compiled from source, then a cache was written.
    Absent,
    /// The file was damaged or made for another engine or compiler: ignored and rewritten.
    Invalid,
    /// V8 refused the cache: ignored and rewritten.
    Rejected,
    /// Compiled from the cache.
    Accepted,
};

/// The TypeScript compiler, running in an isolate of its own. Not thread-safe: the thread that
/// loads it is the only one that may use or destroy it (`terminate` excepted). Its isolate's
/// stack limit is set from that thread's stack, so a thread with a large stack gives the
/// compiler room for deeply nested code.
class Compiler {
public:
    /// Loads the compiler, compiling it from the code cache in `code_cache_file` when that holds
    /// a usable one, and writing a fresh cache there when it does not (a failed write is logged,
    /// not fatal). Fails when the compiler script cannot run.
    [[nodiscard]] static tarvex_platform::Result<std::unique_ptr<Compiler>>
    load(const std::filesystem::path& code_cache_file);

    ~Compiler();
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    /// Transpiles `request` as `type` (which must need transpiling). Fails with the syntax
    /// errors, formatted one per line, when the text has any.
    [[nodiscard]] tarvex_platform::Result<TranspiledModule>
    transpile(const TranspileRequest& request, MediaType type);

    /// The text of `request` with interop handle names written into their factory calls
    /// (`export const hp = createState()` runs as `createState("hp")`), or nothing when no call
    /// needs one or the text does not parse as a module. `transpile` does this itself.
    [[nodiscard]] tarvex_platform::Result<std::optional<std::string>>
    inject_handle_names(const TranspileRequest& request, MediaType type);

    /// Parses `request` as `type`. Syntax errors are part of the tree, not a failure.
    [[nodiscard]] tarvex_platform::Result<SyntaxTree> parse(const ParseRequest& request,
                                                            MediaType type);

    [[nodiscard]] CodeCacheUse code_cache_use() const;

    /// Transpiles and parses a small sample, so the one-time set-up of the compiler's paths is
    /// done before a caller waits on it (the first transpile after a load costs several times a
    /// later one). `load` does this itself when it writes a code cache.
    void warm_up();

    /// Stops the script running now, if any, so the call in progress fails. Any thread may call
    /// it while the compiler lives.
    void terminate();

private:
    struct State;
    explicit Compiler(std::unique_ptr<State> state);

    std::unique_ptr<State> state_;
};

/// Whether `source` may declare interop handles: it mentions "tarvex:core" and a handle
/// factory. Cheap; only such texts are worth parsing for handle names.
[[nodiscard]] bool may_declare_handles(std::string_view source);

/// A source map as a `data:` URL, for a `sourceMappingURL` comment or a script's origin.
[[nodiscard]] std::string source_map_data_url(std::string_view map);

/// `text` without a leading UTF-8 byte-order mark.
[[nodiscard]] std::string_view without_byte_order_mark(std::string_view text);

} // namespace tarvex_jsrt::typescript
