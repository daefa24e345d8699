#pragma once

#include "error/error.hpp"
#include "script_runtime/module_set.hpp"
#include "script_runtime/script_runtime.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_engine {

/// The specifier of every runtime's generated main module; no such file exists.
inline constexpr std::string_view kModuleSetUrl = "file:///tarvex-modules.js";
/// How long a module set may take to load and settle, runaway top-level code included.
inline constexpr std::chrono::milliseconds kModuleSetDeadline{60'000};

/// One `import '<specifier>';` per user module, then per package, joined by line feeds; in the
/// single-quoted literal backslash and quote are escaped and CR and LF written as \r and \n.
[[nodiscard]] std::string module_set_text(const tarvex_script::script_runtime::ModuleSet& set);

using ModuleSetEntries = std::vector<tarvex_script::script_runtime::ModuleSetEntry>;

class ModuleSetWatchdog;
struct EvaluationElsewhere;

/// A module set's load and evaluation in `runtime`, moved on one step at a time on the
/// runtime's thread, so other work of that thread goes on between the steps. The runtime must
/// outlive it.
class ModuleSetLoad {
public:
    /// Starts loading; `wake` is called, on any thread, when the next step has something to do
    /// (the deadline passing included).
    ModuleSetLoad(tarvex_script::script_runtime::ScriptRuntime& runtime,
                  tarvex_script::script_runtime::ModuleSet set, std::chrono::milliseconds deadline,
                  tarvex_jsrt::event_loop::Waker wake);
    ModuleSetLoad(const ModuleSetLoad&) = delete;
    ModuleSetLoad& operator=(const ModuleSetLoad&) = delete;
    ~ModuleSetLoad();

    /// Polls the runtime as its work needs, evaluating the modules once they are loaded: the
    /// outcome once the evaluation settled or the load failed, nothing while it waits for a
    /// wake. Fails as `load_package_module_set` does.
    [[nodiscard]] std::optional<tarvex_platform::Result<ModuleSetEntries>> step();
    [[nodiscard]] std::chrono::steady_clock::time_point deadline() const { return until_; }
    /// Ends a top level still running on its own thread (a reload drops the load): the
    /// runtime is the owner's again when it returns, and the load never ends.
    void stop_elsewhere();

private:
    // A runtime that evaluates elsewhere runs its top level on a thread of its own while the
    // owner serves its native calls between the owner's other work.
    enum class Stage { Loading, Elsewhere, Evaluating, Dropped };
    [[nodiscard]] std::optional<tarvex_platform::Result<ModuleSetEntries>> advance();
    [[nodiscard]] std::optional<tarvex_platform::Result<ModuleSetEntries>>
    evaluated(std::expected<tarvex_jsrt::modules::EvaluationId,
                            tarvex_jsrt::event_loop::ScriptError>
                  evaluation);
    void start_elsewhere(tarvex_jsrt::modules::ModuleId module);
    [[nodiscard]] bool past_deadline() const;

    tarvex_script::script_runtime::ScriptRuntime& runtime_;
    tarvex_script::script_runtime::ModuleSet set_;
    std::chrono::milliseconds limit_;
    std::chrono::steady_clock::time_point until_;
    tarvex_jsrt::event_loop::Waker wake_;
    std::optional<tarvex_platform::Result<ModuleSetEntries>> failed_at_start_;
    std::unique_ptr<ModuleSetWatchdog> watchdog_;
    std::shared_ptr<EvaluationElsewhere> elsewhere_;
    Stage stage_ = Stage::Loading;
    tarvex_jsrt::modules::LoadId load_{};
    tarvex_jsrt::modules::EvaluationId evaluation_{};
};

/// Loads the module set into `runtime` as its main module and evaluates it, running `io` (the
/// runtime's loop) meanwhile; completes once the evaluation has settled, leaving timers and other
/// work in the runtime. Nothing when both lists are empty. Fails with "failed to load tarvex
/// module set" or "failed to evaluate tarvex module set" over the cause (a top-level await that
/// cannot settle, and code still running at `deadline`, which is then terminated, among them),
/// or with an event-loop error as it is. Effects of modules that ran before a failure stay.
[[nodiscard]] tarvex_platform::Result<std::vector<tarvex_script::script_runtime::ModuleSetEntry>>
load_package_module_set(tarvex_script::script_runtime::ScriptRuntime& runtime,
                        boost::asio::io_context& io,
                        const tarvex_script::script_runtime::ModuleSet& set,
                        std::chrono::milliseconds deadline = kModuleSetDeadline);

} // namespace tarvex_engine
