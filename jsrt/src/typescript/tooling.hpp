#pragma once

#include "error/error.hpp"
#include "typescript/compiler.hpp"
#include "typescript/syntax_tree.hpp"
#include "typescript/transpile.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>

namespace tarvex_jsrt::typescript {

struct ToolingOptions {
    /// Holds the compiler's code cache and the transpile cache; created when missing.
    std::filesystem::path cache_folder;
};

/// Counters since the tooling started; each is read on its own, not as one snapshot.
struct ToolingStatistics {
    /// Transpiles and parses the compiler ran.
    std::uint64_t compiler_runs = 0;
    /// Transpiles answered from the cache.
    std::uint64_t cache_hits = 0;
    /// What the compiler made of its code cache; absent until it has loaded.
    std::optional<CodeCacheUse> code_cache;
};

using TranspileCallback = std::move_only_function<void(tarvex_platform::Result<TranspiledModule>)>;
using ParseCallback = std::move_only_function<void(tarvex_platform::Result<SyntaxTree>)>;

/// The process's TypeScript tooling: one compiler isolate on its own thread (named
/// "typescript", with a large stack) serving requests from any thread in order. The compiler
/// loads only when a request needs it, as its isolate holds tens of megabytes: transpile cache
/// hits and modules needing no rewrite never load it. Transpiled modules are cached on disk by
/// a hash of everything they depend on.
///
/// Every method is safe to call from any thread while the object lives. Callbacks run on the
/// tooling thread and must not block it for long; an exception escaping one is logged and
/// dropped. The queue has no bound: callers are the program's own sessions, each awaiting its
/// answers. Destroying the object stops the compiler mid-script if need be and fails every
/// request not yet answered with "the typescript tooling stopped".
class Tooling {
public:
    /// Starts the tooling thread. Fails only when the thread cannot be created.
    [[nodiscard]] static tarvex_platform::Result<std::unique_ptr<Tooling>>
    start(ToolingOptions options);

    ~Tooling();
    Tooling(const Tooling&) = delete;
    Tooling& operator=(const Tooling&) = delete;

    /// Transpiles `request` (see `TranspileRequest`) and hands the result to `done`.
    /// Fails with "cannot transpile <file>" and, below it, each syntax error as
    /// "<file>:<line>:<column> - error TS<code>: <message>", one per line.
    void transpile(TranspileRequest request, TranspileCallback done);
    [[nodiscard]] std::future<tarvex_platform::Result<TranspiledModule>>
    transpile(TranspileRequest request);

    /// Builds, in the order of the requests, the polyfilled snapshot every isolate of the
    /// process starts from, so the first runtime to need it finds it ready instead of building
    /// it on its own thread. Without this it is built by the first isolate made.
    void prepare_snapshot();

    /// Parses `request` into a syntax tree with UTF-8 byte positions; never cached.
    void parse(ParseRequest request, ParseCallback done);
    [[nodiscard]] std::future<tarvex_platform::Result<SyntaxTree>> parse(ParseRequest request);

    [[nodiscard]] ToolingStatistics statistics() const;

    struct Shared;

private:
    explicit Tooling(std::unique_ptr<Shared> shared);

    // The queue and counters; the tooling thread borrows them until the destructor joins it.
    std::unique_ptr<Shared> shared_;
};

} // namespace tarvex_jsrt::typescript
