#pragma once

#include "error/error.hpp"
#include "event_loop/script_error.hpp"
#include "event_loop/waker.hpp"
#include "handles/shared_handle.hpp"
#include "modules/module_map.hpp"
#include "runtime/extension.hpp"
#include "runtime/op_state.hpp"
#include "runtime/permissions.hpp"
#include "runtime/run_watch.hpp"
#include "web/console.hpp"

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace v8 {
class Context;
class Isolate;
class Locker;
class Value;
template <typename T> class Local;
} // namespace v8

namespace tarvex_jsrt::runtime {

struct RuntimeContext;

/// What the host tells a runtime's scripts about their start, kept in its op state so the
/// extensions' ops can read it.
struct BootstrapInfo {
    /// The URL scripts read as `location`; absent: they have none.
    std::optional<std::string> location;
    /// Whether a debugger server was started for the runtime.
    bool inspector_attached = false;
};

struct RuntimeOptions {
    RuntimeRole role = RuntimeRole::UserMain;
    /// Absent: everything is granted. Only `may_run_unrestricted` roles may leave it absent.
    std::optional<PermissionSet> permissions = {};
    std::vector<Extension> extensions = {};
    /// The owning thread's loop: timers and deferred loads run on it. Must outlive the runtime.
    boost::asio::io_context* io = nullptr;
    /// Resolves and loads modules; null refuses every import.
    std::shared_ptr<modules::ModuleLoader> loader = {};
    /// Folder of the `localStorage` database (created when missing); absent: no `localStorage`.
    std::optional<std::filesystem::path> webstorage_dir = {};
    /// Folder kept for the Cache API's storage; absent: the runtime has none.
    std::optional<std::filesystem::path> cache_dir = {};
    /// Receives `console` output; empty drops it.
    web::ConsoleSink console = {};
    /// Memory, time, timer and storage limits; a runaway or memory-hungry script is stopped
    /// and the runtime goes on (`take_stop` says why).
    RuntimeLimits limits = {};
    /// The global `location` and whether an inspector is attached; see `BootstrapInfo`.
    BootstrapInfo bootstrap = {};
    /// How long one poll may go on running due timers (each with its promise jobs); the timers
    /// still due then wait for the next poll and the waker is told at once. The owner's own
    /// work (input, sockets) goes between. Absent: a poll runs every due timer.
    std::optional<std::chrono::microseconds> timer_slice = {};
    /// Whether the owner may evaluate the runtime's modules on another thread
    /// (`relay_calls_from`): its native functions then run on the owner whatever thread calls
    /// them.
    bool evaluates_elsewhere = false;
};

/// What a poll found.
enum class PollState {
    Pending, ///< timers, async ops, loads or imports are outstanding; the waker will be told
    Ready,   ///< nothing is left to do
};

/// One JavaScript runtime: an isolate, its context, its op state, module map, timers and
/// globals. Lives on the thread that created it, which alone may call it; several runtimes may
/// share a thread (each call enters its isolate). Script runs only inside these calls, never
/// from an Asio handler.
class Runtime {
public:
    /// Builds a runtime: globals, op state initialisers in extension order, then each
    /// extension's entry module, evaluated in extension order. A failure leaves nothing behind.
    [[nodiscard]] static tarvex_platform::Result<std::unique_ptr<Runtime>>
    create(RuntimeOptions options);

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    /// Drops every handle, timer, module and op state value, then disposes the isolate.
    ~Runtime();

    [[nodiscard]] v8::Isolate* isolate() const { return isolate_; }
    /// The main context; the caller holds a handle scope.
    [[nodiscard]] v8::Local<v8::Context> context() const;
    [[nodiscard]] OpState& op_state();
    [[nodiscard]] RuntimeRole role() const;
    /// Null when everything is granted.
    [[nodiscard]] const PermissionSet* permissions() const;
    /// The Cache API's folder from the options.
    [[nodiscard]] const std::optional<std::filesystem::path>& cache_dir() const;

    /// Starts loading the main module (at most one per runtime) from `code` when given, else
    /// through the loader. The graph loads on later polls; see `module_load_outcome`.
    [[nodiscard]] tarvex_platform::Result<modules::LoadId>
    load_main_module(std::string url, std::optional<std::string> code);
    /// Like `load_main_module` for any number of other modules.
    [[nodiscard]] tarvex_platform::Result<modules::LoadId>
    load_side_module(std::string url, std::optional<std::string> code);
    /// The loaded (linked) module, or the load failure; nothing while loading.
    [[nodiscard]] std::optional<modules::LoadOutcome> module_load_outcome(modules::LoadId id) const;
    /// Evaluates a loaded module, then runs a microtask checkpoint.
    [[nodiscard]] std::expected<modules::EvaluationId, event_loop::ScriptError>
    evaluate_module(modules::ModuleId id);
    /// The settled evaluation, or nothing while top-level await is pending.
    [[nodiscard]] std::optional<modules::EvaluationOutcome>
    evaluation_outcome(modules::EvaluationId id) const;

    /// Runs a classic script named `name` (empty: no origin) and returns its completion value
    /// as text (ToString), after a microtask checkpoint.
    [[nodiscard]] std::expected<std::string, event_loop::ScriptError>
    execute_script(std::string_view name, std::string_view source);

    /// One turn of the event loop: released handles, foreground platform tasks, answers of
    /// async ops (their promises settle), due timers, waiting `BroadcastChannel` messages, module
    /// loads and dynamic imports, with a microtask checkpoint after each callback, then the
    /// unhandled-rejection check. Due timers run for at most `RuntimeOptions::timer_slice`. The
    /// first script error ends the turn (the runtime stays usable; `waker` is woken when work
    /// remains). `waker` is kept until the next poll.
    [[nodiscard]] std::expected<PollState, event_loop::ScriptError>
    poll(const event_loop::Waker& waker);

    /// Stops every async op still waiting, ahead of dropping the runtime: later answers are
    /// refused and their promises never settle. The work they started ends on the loop soon
    /// after, once it sees the cancellation (`op_work_in_flight`).
    void cancel_pending_ops();
    /// Async op work this runtime started that is still running on the loop.
    [[nodiscard]] std::size_t op_work_in_flight() const;

    /// Why the latest poll, evaluation or classic script run was stopped (a limit of
    /// `RuntimeOptions::limits`), once; nothing when none was since the last call.
    [[nodiscard]] std::optional<RunStop> take_stop();

    /// A handle to `value` that any thread may hold and drop.
    [[nodiscard]] handles::SharedHandle share(v8::Local<v8::Value> value);
    /// The value behind `handle`, or empty when it belongs to another runtime.
    [[nodiscard]] v8::Local<v8::Value> shared_value(const handles::SharedHandle& handle) const;

    /// Another thread is about to evaluate in this runtime (`evaluates_elsewhere` only): the
    /// owner lets go of the isolate, and until `stop_relaying` the native calls made on
    /// `evaluating` wait for `serve_relayed_calls`; `wake` says one waits. The other thread
    /// evaluates with `evaluate_elsewhere` and must be done before `stop_relaying` returns
    /// control to the owner's `hold_isolate`.
    void relay_calls_from(std::thread::id evaluating, const event_loop::Waker& wake);
    /// The evaluating thread's `evaluate_module`, taking the isolate for it; a relay already
    /// stopped refuses it ("script terminated") before any script runs. A termination the owner
    /// asks for once this has seen the relay open reaches the script.
    [[nodiscard]] std::expected<modules::EvaluationId, event_loop::ScriptError>
    evaluate_elsewhere(modules::ModuleId id);
    /// Runs the relayed calls waiting, for about `slice`; true when any ran. Owner only.
    bool serve_relayed_calls(std::chrono::microseconds slice);
    /// Refuses relayed calls from now on: one waiting, and any later, stop the script instead.
    void stop_relaying();
    /// The owner takes the isolate back once the other thread let go of it, and keeps it for
    /// the runtime's life: once two threads have run an isolate, V8 wants it locked at every
    /// entry.
    void hold_isolate();
    /// Whether the runtime was built to evaluate on another thread.
    [[nodiscard]] bool evaluates_elsewhere() const;
    /// The relaying thread's `poll` (see `relay_calls_from`), taking the isolate for it; a relay
    /// already stopped refuses it ("script terminated") before any script runs. The owner must
    /// have let go of the isolate (`release_isolate`). Native calls, settle functions and module
    /// loads of the turn run on the owner, as `serve_relayed_calls` serves them.
    [[nodiscard]] std::expected<PollState, event_loop::ScriptError>
    poll_elsewhere(const event_loop::Waker& waker);
    /// The owner lets go of the isolate it holds (`hold_isolate`) so that the relaying thread
    /// may take it; owner only.
    void release_isolate();

    /// Internal to jsrt.
    [[nodiscard]] RuntimeContext& internals() { return *context_; }

private:
    Runtime(v8::Isolate* isolate, std::unique_ptr<RunWatch> watch,
            std::unique_ptr<RuntimeContext> context);
    [[nodiscard]] std::expected<PollState, event_loop::ScriptError>
    poll_turn(const event_loop::Waker& waker);
    // The stop of a run this class made, as the error the caller reports.
    [[nodiscard]] std::optional<event_loop::ScriptError> stop_error(ScriptRun& run);
    tarvex_platform::Result<void> start(RuntimeOptions& options);
    tarvex_platform::Result<void> install_ops(const std::vector<Extension>& extensions);
    tarvex_platform::Result<void> evaluate_entry_module(const std::string& specifier);
    [[nodiscard]] std::optional<event_loop::ScriptError> run_due_timers();
    [[nodiscard]] bool has_pending_work() const;
    // Whether this thread runs the runtime's script for its owner (see `relay_calls_from`).
    [[nodiscard]] bool is_polled_elsewhere() const;

    v8::Isolate* isolate_;
    /// Outlives the isolate: an interrupt it asked for may be pending until disposal.
    std::unique_ptr<RunWatch> watch_;
    std::unique_ptr<RuntimeContext> context_;
    /// The owner's lock of an isolate another thread has evaluated in.
    std::unique_ptr<v8::Locker> held_;
};

/// The op state of the runtime that owns `isolate`.
[[nodiscard]] OpState& op_state_of(v8::Isolate* isolate);

} // namespace tarvex_jsrt::runtime
