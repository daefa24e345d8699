#pragma once

#include "error/error.hpp"
#include "json/record.hpp"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_script::script_runtime {

/// File name to text, in name order.
using SourceFiles = std::map<std::string, std::string>;

/// What the TypeScript compiler emitted for a package.
struct GeneratedDeclarations {
    /// Declaration file name (the source's path with a declaration extension, no leading "/")
    /// to its text.
    std::map<std::string, std::string> files;
    /// One text per compiler diagnostic, its message chain joined with "\n".
    std::vector<std::string> diagnostics;
    bool operator==(const GeneratedDeclarations&) const = default;
};

constexpr auto json_fields(tarvex_platform::json::Tag<GeneratedDeclarations>) {
    namespace json = tarvex_platform::json;
    return json::record("GeneratedDeclarations",
                        json::field("files", &GeneratedDeclarations::files),
                        json::field("diagnostics", &GeneratedDeclarations::diagnostics));
}

/// Emits declaration files for `sources` with `extra_files` added (an extra file replaces a
/// source of the same name), running TypeScript with its standard lib files in a runtime of its
/// own: no extensions, nothing granted, no imports, in a private temporary folder removed
/// afterwards. The compiler reads and writes only in memory. Type errors are diagnostics, not
/// failures. Blocks the calling thread (a worker of the blocking pool) until done; it needs no
/// loop of the caller's. Fails with the step that failed ("serialize dts generator input",
/// "construct dts generator runtime", "dts shim", "load typescript.js", "bind ts", "set dts
/// libs", "set dts input", "run dts driver", "parse dts driver output") and the cause.
[[nodiscard]] tarvex_platform::Result<GeneratedDeclarations>
generate_declarations(const SourceFiles& sources, const SourceFiles& extra_files);

/// The same generator kept between runs: its own thread holds one runtime with the compiler
/// loaded, the lib files set and the last run's parsed files, so a run after the first costs
/// only the compile. Runs are served one at a time, in order. A run that fails past its input
/// check drops the runtime; the next one starts a new one. The runtime and its folder go when
/// the generator does, after the run in progress.
class WarmDeclarationGenerator {
public:
    WarmDeclarationGenerator();
    ~WarmDeclarationGenerator();
    WarmDeclarationGenerator(const WarmDeclarationGenerator&) = delete;
    WarmDeclarationGenerator& operator=(const WarmDeclarationGenerator&) = delete;

    /// Starts the runtime in the background unless it is started; returns at once.
    void warm_up();
    /// As `generate_declarations`, on the kept runtime; blocks until this run is done.
    [[nodiscard]] tarvex_platform::Result<GeneratedDeclarations>
    generate(const SourceFiles& sources, const SourceFiles& extra_files);

private:
    struct Queue;
    void ensure_thread();

    std::shared_ptr<Queue> queue_;
    std::thread thread_;
    std::mutex thread_mutex_;
};

/// The program's kept generator, shared by whoever holds it; a new one once none does.
[[nodiscard]] std::shared_ptr<WarmDeclarationGenerator> shared_declaration_generator();

} // namespace tarvex_script::script_runtime
