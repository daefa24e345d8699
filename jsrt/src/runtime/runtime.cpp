/*
 * Creates a V8 isolate with its limits, loads and evaluates modules in it, and drives its event
 * loop one turn at a time. `create` builds isolate, watch and context, then `start` installs
 * globals, ops and extension modules before the runtime is handed out; later work goes through
 * module loads, evaluations and `poll`. Evaluations, classic scripts and poll turns run inside a
 * `ScriptRun`, and `stop_error` ends it, turning a limit stop into an error and lifting the
 * termination. V8's hooks reach the same state through the `RuntimeContext` tied to the isolate. A
 * runtime with a relay can be evaluated and polled on another thread under a `v8::Locker`, with
 * settle functions and module loading sent back to the owner.
 */
#include "runtime/runtime.hpp"

#include "convert/strings.hpp"
#include "event_loop/exceptions.hpp"
#include "polyfill/polyfill.hpp"
#include "runtime/capped_allocator.hpp"
#include "runtime/runtime_context.hpp"
#include "v8_process/host_info.hpp"
#include "v8_process/isolate_slots.hpp"
#include "v8_process/v8_platform.hpp"
#include "web/globals.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>
#include <libplatform/libplatform.h>
#include <v8.h>

#include <atomic>
#include <cassert>
#include <chrono>
#include <set>
#include <utility>

namespace tarvex_jsrt::runtime {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

constexpr int kStackTraceFrames = 16;
// Specifier of the synthetic module through which `install_ops` exposes the native functions to
// script.
constexpr std::string_view kCoreOpsUrl = "ext:core/ops";

v8::ArrayBuffer::Allocator* array_buffer_allocator() {
    // Stateless and thread-safe; shared by every isolate for the life of the process.
    static const std::unique_ptr<v8::ArrayBuffer::Allocator> allocator(
        v8::ArrayBuffer::Allocator::NewDefaultAllocator());
    return allocator.get();
}

// V8 passes no user data here, so the runtime is found through the promise's isolate. Nothing is
// reported yet: `poll_turn` asks for unhandled rejections near the end of a turn, after promise
// jobs have had a chance to attach handlers.
void on_promise_reject(v8::PromiseRejectMessage message) {
    v8::Isolate* isolate = message.GetPromise()->GetIsolate();
    RuntimeContext::of(isolate).rejections.on_reject(isolate, message);
}

// Queues a description instead of failing at once, because V8 calls this in the middle of its own
// work. `poll_turn` later reports the first entry and clears the queue.
void on_uncaught_message(v8::Local<v8::Message> message, v8::Local<v8::Value> exception) {
    v8::Isolate* isolate = message->GetIsolate();
    RuntimeContext& runtime = RuntimeContext::of(isolate);
    v8::Local<v8::Context> context = runtime.context.Get(isolate);
    runtime.uncaught.push_back(event_loop::describe_exception(isolate, context, exception, message,
                                                              event_loop::UncaughtKind::Thrown));
}

std::size_t on_near_heap_limit(void* data, std::size_t current_limit, std::size_t) {
    auto* runtime = static_cast<RuntimeContext*>(data);
    // The stop must be noted along with the termination: `ScriptRun::end` cancels a termination
    // when a stop is pending, so without the note the isolate would go on refusing to run script.
    // If a time stop was noted earlier in the run, that reason stands.
    runtime->watch->note_stop(RunStop{.reason = StopReason::OutOfMemory});
    runtime->isolate->TerminateExecution();
    // Room for the terminated script to unwind; the run's end then reports the stop.
    return current_limit * 2;
}

// `capped` is null when the options set no array buffer limit.
v8::Isolate* new_isolate(const RuntimeOptions& options, v8::StartupData* snapshot,
                         const std::shared_ptr<v8::ArrayBuffer::Allocator>& capped) {
    v8::Isolate::CreateParams params;
    if (capped) {
        // The shared form makes the isolate a co-owner of its capped allocator. The raw form below
        // takes no ownership, which suits the process-wide allocator.
        params.array_buffer_allocator_shared = capped;
    } else {
        params.array_buffer_allocator = array_buffer_allocator();
    }
    params.snapshot_blob = snapshot;
    if (options.limits.heap_bytes) {
        // The zero leaves the initial heap size to V8; the option sets the maximum, and nearing it
        // triggers `on_near_heap_limit`.
        params.constraints.ConfigureDefaultsFromHeapSize(0, *options.limits.heap_bytes);
    }
    v8::Isolate* isolate = v8_process::new_isolate(params);
    // The allocator had to exist before the isolate could be created, so it learns its isolate
    // afterwards.
    if (capped) attach_capped_allocator(*capped, isolate);
    // The near-heap-limit callback raises the limit so a terminated script can unwind; this
    // lowers it again once the heap has shrunk.
    isolate->AutomaticallyRestoreInitialHeapLimit();
    v8_process::install_fatal_error_hooks(isolate);
    // Promise jobs now wait for an explicit `PerformMicrotaskCheckpoint`. The evaluation and poll
    // code makes these calls before ending its `ScriptRun`, so the jobs count against the run's
    // time limit.
    isolate->SetMicrotasksPolicy(v8::MicrotasksPolicy::kExplicit);
    isolate->SetCaptureStackTraceForUncaughtExceptions(true, kStackTraceFrames);
    // `Atomics.wait` throws instead of blocking the thread that has to keep the event loop moving.
    isolate->SetAllowAtomicsWait(false);
    isolate->SetPromiseRejectCallback(on_promise_reject);
    isolate->AddMessageListenerWithErrorLevel(on_uncaught_message, v8::Isolate::kMessageError);
    return isolate;
}

// A stopped script (a limit) leaves the isolate refusing to run anything until the
// termination is cancelled, which the run's end does once the stack is back in the host; the
// rest of the turn only learns that it must not run more.
std::optional<event_loop::ScriptError> termination_error(RuntimeContext& runtime) {
    if (!runtime.watch->stop_pending()) return std::nullopt;
    // This short text merely breaks off the turn; `poll` replaces it with the full reason from
    // `stop_error`.
    return event_loop::HostError{"script terminated"};
}

// Unlimited runs are never stopped for time; a far limit keeps the watch simple.
constexpr std::chrono::milliseconds kNoTimeLimit = std::chrono::hours(24 * 365);

// Looks a map up once per URL and remembers a miss as well. The first call for a URL without a map
// leaves an empty entry; the second finds `added` false and returns null without asking the loader
// or parsing again. The pointer refers into the cache entry, so it must not outlive it.
const event_loop::SourceMap* source_map_for(RuntimeContext& runtime, const std::string& url) {
    auto [entry, added] = runtime.source_maps.try_emplace(url);
    if (added && runtime.modules && runtime.modules->loader()) {
        if (std::optional<std::string> text = runtime.modules->loader()->source_map(url)) {
            if (auto parsed = event_loop::SourceMap::parse(*text))
                entry->second = std::move(*parsed);
        }
    }
    return entry->second ? &*entry->second : nullptr;
}

// Frames of transpiled modules point into generated code; their source maps lead back to the
// lines the author wrote.
event_loop::ScriptError with_source_positions(RuntimeContext& runtime,
                                              event_loop::ScriptError error) {
    // Host errors carry no script frames and pass through unchanged.
    auto* exception = std::get_if<event_loop::ScriptException>(&error);
    if (!exception) return error;
    for (event_loop::StackFrame& frame : exception->frames) {
        // A lookup needs file, line and column together; a frame lacking one of them stays as V8
        // gave it.
        if (!frame.file || !frame.line || !frame.column) continue;
        const event_loop::SourceMap* map = source_map_for(runtime, *frame.file);
        if (!map) continue;
        auto original = map->original(*frame.line, *frame.column);
        if (!original) continue;
        // A mapping may name no source. The frame then keeps its file name and still takes the
        // mapped line and column.
        if (!original->source.empty()) frame.file = original->source;
        frame.line = original->line;
        frame.column = original->column;
    }
    return error;
}

// Success passes straight through, so source maps are fetched and parsed for failures alone.
template <typename T>
std::expected<T, event_loop::ScriptError>
with_source_positions(RuntimeContext& runtime, std::expected<T, event_loop::ScriptError> result) {
    if (result) return result;
    return std::unexpected(with_source_positions(runtime, std::move(result.error())));
}

// V8 posts foreground tasks (finalization callbacks, GC steps) from any thread and leaves
// running them to the next poll: a task that may run now wakes the owner at once, a delayed
// one when it falls due.
v8_process::ForegroundTaskListener
wake_for_foreground_tasks(boost::asio::io_context& io, std::shared_ptr<event_loop::WakeSlot> wake) {
    // The listener keeps a reference to `io`, which must therefore outlive it; `~Runtime` clears
    // the listener before the isolate goes. The wake slot is shared, so it stays alive for timers
    // still pending after that.
    return [&io, wake = std::move(wake)](std::chrono::duration<double> delay) {
        if (delay <= delay.zero()) {
            wake->wake();
            return;
        }
        // Rounds up so the wake never comes before the task is due: on a nanosecond clock 1.5 ns
        // becomes 2 ns, while truncating to 1 ns could poll too early and find nothing to run.
        const auto due = std::chrono::ceil<std::chrono::steady_clock::duration>(delay);
        // The calling thread may be any of V8's, so the timer is created and started in a handler
        // of `io`. `due` is a duration, counted from the moment that handler runs.
        boost::asio::post(io, [&io, wake, due] {
            auto timer = std::make_shared<boost::asio::steady_timer>(io, due);
            // The handler's copy of `timer` keeps it alive; without it the timer would be
            // destroyed when the posted function returns, cancelling the wait. The error code is
            // ignored because a needless wake costs no more than an extra poll.
            timer->async_wait([timer, wake](const boost::system::error_code&) { wake->wake(); });
        });
    };
}

// Runs an answer's settle function on the owner for a turn polled on another thread; the
// settled value comes back held, as the owner's handles end with its call.
event_loop::OpSettlement settle_on_owner(v8::Isolate* isolate, HostRelay& relay,
                                         event_loop::SettleFunction& settle) {
    // Stands if the relay refuses the call, as it does for a stopped script: the answer is then a
    // rejection without a value.
    auto kind = event_loop::OpSettlement::Kind::Reject;
    v8::Global<v8::Value> value;
    relay.run(isolate, [&] {
        const event_loop::OpSettlement settled =
            settle(isolate, RuntimeContext::of(isolate).context.Get(isolate));
        kind = settled.kind;
        if (!settled.value.IsEmpty()) value.Reset(isolate, settled.value);
    });
    if (value.IsEmpty()) return {kind, {}};
    // The new local handle belongs to the polling thread's current handle scope, so the caller
    // must have one open.
    return {kind, value.Get(isolate)};
}

} // namespace

OpState& op_state_of(v8::Isolate* isolate) { return RuntimeContext::of(isolate).op_state; }

Runtime::Runtime(v8::Isolate* isolate, std::unique_ptr<RunWatch> watch,
                 std::unique_ptr<RuntimeContext> context)
    : isolate_(isolate), watch_(std::move(watch)), context_(std::move(context)) {}

// Teardown order matters: calls from the other thread end first, then the watchdog's sampling,
// then the hooks, which still see a complete context, and the isolate goes last.
Runtime::~Runtime() {
    if (context_->relay) {
        context_->relay->stop();
        // The isolate may have been given up to the evaluating thread. This waits until that
        // thread releases it, since what follows needs exclusive use.
        hold_isolate();
    }
    // The watchdog calls `RequestInterrupt` from its own thread, so it must let go of the isolate
    // before disposal.
    watch_->unwatch();
    for (auto& hook : context_->teardown_hooks)
        hook();
    v8_process::clear_foreground_task_listener(isolate_);
    {
        // Op state and context hold V8 handles, which are released with the isolate entered. The
        // block closes before `dispose_isolate`, because V8 does not allow disposing of an isolate
        // that is still entered.
        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handles(isolate_);
        // Op state first: its values (function tables, registries) may refer to the rest.
        context_->op_state.clear();
        context_.reset();
    }
    isolate_->SetData(v8_process::kRuntimeContextSlot, nullptr);
    // The locker's destructor uses the isolate, so it has to run before disposal.
    held_.reset();
    v8_process::dispose_isolate(isolate_);
}

Result<std::unique_ptr<Runtime>> Runtime::create(RuntimeOptions options) {
    // Only the user's own runtime and the declaration generator may run with every permission.
    assert((options.permissions || may_run_unrestricted(options.role)) &&
           "this kind of runtime needs a permission set");
    assert(options.io && "a runtime needs its thread's io_context");
    v8_process::initialize_v8_platform();
    // Every isolate of the process starts from the polyfilled snapshot (V8 cannot mix
    // snapshots among live isolates), so scripts find the built-ins this engine lacks.
    auto snapshot = polyfill::polyfilled_snapshot();
    if (!snapshot) {
        return std::unexpected(std::move(snapshot.error()).context("cannot start a runtime"));
    }
    // Shared by two parties: the capped allocator sets it past its cap, and `RunWatch` reads it as
    // an out-of-memory stop.
    auto watch_flag = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<v8::ArrayBuffer::Allocator> capped;
    if (options.limits.external_bytes) {
        capped = make_capped_allocator(*options.limits.external_bytes, watch_flag);
    }
    v8::Isolate* isolate = new_isolate(options, *snapshot, capped);
    // A missing limit becomes 365 days. With a callback limit of 2 s and no top-level limit,
    // callbacks stop after about 2 s while module evaluation is in effect untimed.
    auto watch = std::make_unique<RunWatch>(
        isolate, options.limits.callback_time.value_or(kNoTimeLimit),
        options.limits.top_level_time.value_or(kNoTimeLimit), std::move(watch_flag));
    // Without a time limit the watchdog never samples this runtime. Memory stops still work, as
    // they are noted by the heap callback or the allocator's flag.
    if (options.limits.callback_time || options.limits.top_level_time) watch->watch();
    std::unique_ptr<Runtime> runtime;
    {
        v8::Isolate::Scope isolate_scope(isolate);
        v8::HandleScope handles(isolate);
        v8::Local<v8::Context> context = v8::Context::New(isolate);
        auto internals = std::make_unique<RuntimeContext>(isolate, context, *options.io,
                                                          std::make_shared<event_loop::WakeSlot>());
        // A borrowed pointer: the `Runtime` built below owns the watch.
        internals->watch = watch.get();
        // The promise and message hooks were installed in `new_isolate` and look the context up
        // through the isolate, so the slot is filled before any script can run.
        isolate->SetData(v8_process::kRuntimeContextSlot, internals.get());
        isolate->AddNearHeapLimitCallback(on_near_heap_limit, internals.get());
        v8_process::set_foreground_task_listener(
            isolate, wake_for_foreground_tasks(*options.io, internals->wake));
        runtime.reset(new Runtime(isolate, std::move(watch), std::move(internals)));
    }
    // `runtime` already owns the isolate here, so when `start` fails its destructor does the whole
    // cleanup.
    auto started = runtime->start(options);
    if (!started) return std::unexpected(std::move(started.error()));
    return runtime;
}

Result<void> Runtime::start(RuntimeOptions& options) {
    RuntimeContext& internals = *context_;
    internals.role = options.role;
    internals.permissions = std::move(options.permissions);
    internals.console = std::move(options.console);
    internals.webstorage_dir = std::move(options.webstorage_dir);
    internals.cache_dir = std::move(options.cache_dir);
    // Copied now, because `options.bootstrap` is moved into the op state further down.
    internals.location = options.bootstrap.location;
    internals.timer_limit = options.limits.live_timers;
    internals.timer_slice = options.timer_slice;
    internals.storage_quota = options.limits.storage_bytes;
    // A non-null relay marks a runtime that may evaluate elsewhere; the `*_elsewhere` methods test
    // or assert it.
    if (options.evaluates_elsewhere) internals.relay = std::make_shared<HostRelay>();

    v8::Isolate::Scope isolate_scope(isolate_);
    v8::HandleScope handles(isolate_);
    v8::Local<v8::Context> context = internals.context.Get(isolate_);
    v8::Context::Scope context_scope(context);

    internals.modules = std::make_unique<modules::ModuleMap>(
        isolate_, context, internals.io, internals.wake, std::move(options.loader));
    internals.modules->install_callbacks();
    web::install_globals(context);

    internals.op_state.put(v8_process::host_info());
    internals.op_state.put(std::move(options.bootstrap));
    // Done in separate passes over all extensions: state, then ops, then modules, then entry
    // modules. An entry module can thus import a module of an extension listed after its own, and
    // the ops it calls find their state in place.
    for (const Extension& extension : options.extensions) {
        if (extension.initialise_state) extension.initialise_state(internals.op_state);
    }
    if (auto installed = install_ops(options.extensions); !installed) return installed;
    for (const Extension& extension : options.extensions) {
        for (const ExtensionModule& module : extension.modules) {
            internals.modules->add_extension_module(module.specifier, module.source);
        }
    }
    for (const Extension& extension : options.extensions) {
        if (extension.entry_module.empty()) continue;
        auto evaluated = evaluate_entry_module(extension.entry_module);
        if (!evaluated) {
            return std::unexpected(
                std::move(evaluated.error())
                    .context(fmt::format("cannot start extension {}", extension.name)));
        }
    }
    return {};
}

// Turns each declared op into a JavaScript function and exports them all from one synthetic
// module. The handles in `exports` are local, so the caller must have a handle scope open and the
// context entered, as `start` does.
Result<void> Runtime::install_ops(const std::vector<Extension>& extensions) {
    v8::Local<v8::Context> context = context_->context.Get(isolate_);
    std::vector<std::pair<std::string, v8::Local<v8::Value>>> exports;
    std::set<std::string, std::less<>> names;
    for (const Extension& extension : extensions) {
        for (const OpDecl& op : extension.ops) {
            // Op names share one namespace across extensions: if two of them declare `read`, the
            // second insert fails and so does the start of the runtime.
            if (!names.insert(op.name).second) {
                return std::unexpected(Error(fmt::format("op {} is declared twice (extension {})",
                                                         op.name, extension.name)));
            }
            const HostCallback host = host_callback(isolate_, op.callback);
            // The empty signature accepts any receiver, so script can call an op as a plain
            // function; `kThrow` makes `new` on it throw.
            v8::Local<v8::FunctionTemplate> function_template = v8::FunctionTemplate::New(
                isolate_, host.callback, host.data, v8::Local<v8::Signature>(), op.length,
                v8::ConstructorBehavior::kThrow);
            v8::Local<v8::Function> function =
                function_template->GetFunction(context).ToLocalChecked();
            function->SetName(convert::small_string(isolate_, op.name));
            exports.emplace_back(op.name, function);
        }
    }
    context_->modules->add_synthetic_module(std::string(kCoreOpsUrl), exports);
    return {};
}

// Loads, evaluates and checks a module within one call, without polling the event loop in between.
// Any failure becomes an error that names the specifier.
Result<void> Runtime::evaluate_entry_module(const std::string& specifier) {
    auto load = context_->modules->load_root(specifier, std::nullopt, modules::RootKind::Side);
    if (!load) return std::unexpected(std::move(load.error()));
    // Extension modules are in memory: their graph is linked (or failed) at once.
    std::optional<modules::LoadOutcome> loaded = context_->modules->load_outcome(*load);
    assert(loaded && "an extension module graph did not load synchronously");
    // Two layers: the outer optional says whether the load has finished, the inner expected
    // whether it succeeded.
    if (!*loaded) {
        return std::unexpected(
            Error(fmt::format("cannot load {}: {}", specifier, display_text(loaded->error()))));
    }
    auto evaluation = evaluate_module(**loaded);
    if (!evaluation) {
        return std::unexpected(Error(
            fmt::format("cannot evaluate {}: {}", specifier, display_text(evaluation.error()))));
    }
    // The single microtask checkpoint in `evaluate_module` is all that moves a top-level await
    // forward. `await Promise.resolve()` has settled by now, whereas an await on a timer has not
    // and is reported as an error below.
    std::optional<modules::EvaluationOutcome> outcome = evaluation_outcome(*evaluation);
    if (!outcome) {
        return std::unexpected(
            Error(fmt::format("cannot evaluate {}: top-level await did not settle", specifier)));
    }
    if (!*outcome) {
        return std::unexpected(Error(
            fmt::format("cannot evaluate {}: {}", specifier, display_text(outcome->error()))));
    }
    return {};
}

v8::Local<v8::Context> Runtime::context() const { return context_->context.Get(isolate_); }

OpState& Runtime::op_state() { return context_->op_state; }

RuntimeRole Runtime::role() const { return context_->role; }

// Null means the runtime has no permission set, which `create` asserts is allowed for its role.
const PermissionSet* Runtime::permissions() const {
    return context_->permissions ? &*context_->permissions : nullptr;
}

const std::optional<std::filesystem::path>& Runtime::cache_dir() const {
    return context_->cache_dir;
}

// Returns an id at once. The load advances in `poll_turn`, and `module_load_outcome` gives the
// result.
Result<modules::LoadId> Runtime::load_main_module(std::string url,
                                                  std::optional<std::string> code) {
    v8::Isolate::Scope isolate_scope(isolate_);
    v8::HandleScope handles(isolate_);
    return context_->modules->load_root(std::move(url), std::move(code), modules::RootKind::Main);
}

Result<modules::LoadId> Runtime::load_side_module(std::string url,
                                                  std::optional<std::string> code) {
    v8::Isolate::Scope isolate_scope(isolate_);
    v8::HandleScope handles(isolate_);
    return context_->modules->load_root(std::move(url), std::move(code), modules::RootKind::Side);
}

// Empty while the load is still under way; a failed load has its frames mapped back to the
// authored source.
std::optional<modules::LoadOutcome> Runtime::module_load_outcome(modules::LoadId id) const {
    std::optional<modules::LoadOutcome> outcome = context_->modules->load_outcome(id);
    if (!outcome) return outcome;
    return with_source_positions(*context_, std::move(*outcome));
}

// Ends `run` and reports why it was stopped, if it was. A nested run yields nothing here, so the
// stop stays pending for the outermost run, the one place where the termination may be cancelled.
std::optional<event_loop::ScriptError> Runtime::stop_error(ScriptRun& run) {
    std::optional<RunStop> stop = run.end();
    if (!stop) return std::nullopt;
    event_loop::ScriptError error = event_loop::HostError{stop_text(*stop)};
    // Kept so the host can fetch the structured reason with `take_stop`; a later stop overwrites
    // one not yet taken.
    context_->last_stop = std::move(stop);
    return error;
}

std::optional<RunStop> Runtime::take_stop() { return std::exchange(context_->last_stop, {}); }

// Starts an evaluation and drains promise jobs once. An id does not mean the module has finished:
// with a top-level await, `evaluation_outcome` stays empty until a later poll settles it.
std::expected<modules::EvaluationId, event_loop::ScriptError>
Runtime::evaluate_module(modules::ModuleId id) {
    v8::Isolate::Scope isolate_scope(isolate_);
    v8::HandleScope handles(isolate_);
    v8::Context::Scope context_scope(context());
    ScriptRun run(*this, RunKind::TopLevel);
    auto evaluation = context_->modules->evaluate(id);
    isolate_->PerformMicrotaskCheckpoint();
    // Checked before `evaluation` is looked at: a terminated module may have a result of its own,
    // but the limit is the real cause.
    if (auto stopped = stop_error(run)) return std::unexpected(std::move(*stopped));
    return with_source_positions(*context_, std::move(evaluation));
}

std::optional<modules::EvaluationOutcome>
Runtime::evaluation_outcome(modules::EvaluationId id) const {
    v8::Isolate::Scope isolate_scope(isolate_);
    std::optional<modules::EvaluationOutcome> outcome = context_->modules->evaluation_outcome(id);
    // Unsettled and successful outcomes go back as they are; a failure still needs its positions
    // mapped.
    if (!outcome || *outcome) return outcome;
    return modules::EvaluationOutcome(
        std::unexpected(with_source_positions(*context_, std::move(outcome->error()))));
}

// Runs a classic script and returns its completion value as text.
std::expected<std::string, event_loop::ScriptError>
Runtime::execute_script(std::string_view name, std::string_view source) {
    v8::Isolate::Scope isolate_scope(isolate_);
    v8::HandleScope handles(isolate_);
    v8::Local<v8::Context> context = this->context();
    v8::Context::Scope context_scope(context);
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::String> code;
    if (!convert::make_string(isolate_, source).ToLocal(&code)) {
        // V8 caps the length of a string, so a huge source yields no handle. This returns before
        // the run starts, leaving nothing to end.
        return std::unexpected(event_loop::HostError{"script source is too large"});
    }
    ScriptRun run(*this, RunKind::TopLevel);
    v8::Local<v8::Script> script;
    v8::Local<v8::Value> completion;
    bool ran = false;
    if (name.empty()) {
        ran = v8::Script::Compile(context, code).ToLocal(&script);
    } else {
        v8::ScriptOrigin origin(isolate_, convert::small_string(isolate_, name));
        ran = v8::Script::Compile(context, code, &origin).ToLocal(&script);
    }
    ran = ran && script->Run(context).ToLocal(&completion);
    // After a throw the checkpoint is skipped, and jobs already queued wait for the next one.
    if (ran) isolate_->PerformMicrotaskCheckpoint();
    // A terminated script also leaves `ran` false, so the stop is ruled out before `try_catch` is
    // read as an ordinary exception.
    if (auto stopped = stop_error(run)) return std::unexpected(std::move(*stopped));
    if (!ran) {
        return std::unexpected(with_source_positions(
            *context_, event_loop::describe_caught(isolate_, context, try_catch)));
    }
    return event_loop::exception_to_text(isolate_, context, completion);
}

// Fires due timers one by one, draining promise jobs after each so they run before the next timer.
// The first failure ends the loop; timers still due stay queued, and `poll_turn` asks for another
// poll. The caller provides the handle scope, the entered context and the run.
std::optional<event_loop::ScriptError> Runtime::run_due_timers() {
    v8::Local<v8::Context> context = this->context();
    const auto began = std::chrono::steady_clock::now();
    // The slice is compared after a timer has run, so even a zero slice lets one fire per call.
    // With a 5 ms slice and three due timers of 3 ms each, the second ends at 6 ms and the third
    // waits for the next poll.
    const std::optional<std::chrono::microseconds> slice = context_->timer_slice;
    while (auto due = context_->timers.take_next_due(isolate_)) {
        v8::TryCatch try_catch(isolate_);
        v8::MaybeLocal<v8::Value> result =
            due->callback->Call(context, v8::Undefined(isolate_),
                                static_cast<int>(due->arguments.size()), due->arguments.data());
        if (result.IsEmpty()) {
            // An empty result means either a thrown exception or a termination; the latter has no
            // ordinary exception to describe, so it is tested first.
            if (auto terminated = termination_error(*context_)) return terminated;
            return event_loop::describe_caught(isolate_, context, try_catch);
        }
        isolate_->PerformMicrotaskCheckpoint();
        // The promise jobs may have been terminated too, even though the callback itself returned
        // normally.
        if (auto terminated = termination_error(*context_)) return terminated;
        // The rest waits for the next poll, which the waker asks for now.
        if (slice && context_->timers.has_due() &&
            std::chrono::steady_clock::now() - began >= *slice) {
            context_->wake->wake();
            break;
        }
    }
    return std::nullopt;
}

void Runtime::relay_calls_from(std::thread::id evaluating, const event_loop::Waker& wake) {
    assert(context_->relay && "this runtime does not evaluate elsewhere");
    // The relay starts before the isolate is given up, since the evaluating thread can enter and
    // make calls as soon as the locker is gone.
    context_->relay->start(evaluating, wake);
    held_.reset();
}

std::expected<modules::EvaluationId, event_loop::ScriptError>
Runtime::evaluate_elsewhere(modules::ModuleId id) {
    assert(context_->relay && "this runtime does not evaluate elsewhere");
    // Blocks until the owner has given up the isolate, through `relay_calls_from` or
    // `release_isolate`.
    v8::Locker locker(isolate_);
    // A termination asked for before this thread held the isolate is dropped as it takes it
    // (V8 starts each thread's interrupts afresh): the stop that came with it is seen here.
    if (!context_->relay->admits_this_thread()) {
        return std::unexpected(event_loop::HostError{"script terminated"});
    }
    return evaluate_module(id);
}

bool Runtime::serve_relayed_calls(std::chrono::microseconds slice) {
    return context_->relay && context_->relay->serve(isolate_, slice);
}

void Runtime::stop_relaying() {
    if (context_->relay) context_->relay->stop();
}

bool Runtime::evaluates_elsewhere() const { return context_->relay != nullptr; }

// Waits while another thread has the isolate; does nothing if this runtime already holds it.
void Runtime::hold_isolate() {
    if (!held_) held_ = std::make_unique<v8::Locker>(isolate_);
}

void Runtime::cancel_pending_ops() { context_->pending_ops.cancel_all(); }

std::size_t Runtime::op_work_in_flight() const { return context_->pending_ops.work_in_flight(); }

bool Runtime::has_pending_work() const {
    // These queues can be read from either thread; the module map below belongs to the owner and
    // may need a relayed call.
    if (!context_->timers.empty() || !context_->pending_ops.empty() ||
        !context_->broadcasts.empty()) {
        return true;
    }
    if (!is_polled_elsewhere()) return context_->modules->has_pending_work();
    // Refused (a stopped script): counted as pending, so the owner polls once more.
    bool loads = true;
    context_->relay->run(isolate_,
                         [this, &loads] { loads = context_->modules->has_pending_work(); });
    return loads;
}

// Tells whether the calling thread is the one being relayed, whereas `evaluates_elsewhere` tells
// whether the runtime has a relay at all.
bool Runtime::is_polled_elsewhere() const {
    return context_->relay && context_->relay->relays_this_thread();
}

std::expected<PollState, event_loop::ScriptError>
Runtime::poll_elsewhere(const event_loop::Waker& waker) {
    assert(context_->relay && "this runtime does not evaluate elsewhere");
    // Held for this one poll, so between polls the owner can take the isolate.
    v8::Locker locker(isolate_);
    if (!context_->relay->admits_this_thread()) {
        return std::unexpected(event_loop::HostError{"script terminated"});
    }
    return poll(waker);
}

void Runtime::release_isolate() { held_.reset(); }

std::expected<PollState, event_loop::ScriptError> Runtime::poll(const event_loop::Waker& waker) {
    // Set before any work, so a wake raised during the turn reaches this poll's waker.
    context_->wake->set(waker);
    v8::Isolate::Scope isolate_scope(isolate_);
    v8::HandleScope handles(isolate_);
    v8::Context::Scope context_scope(context());
    // One turn is one run: callbacks, timers and promise jobs share its time.
    ScriptRun run(*this, RunKind::Callback);
    auto turn = poll_turn(waker);
    // A stop outranks whatever the turn returned. That result is dropped, so the wake below makes
    // sure remaining work gets another poll.
    if (auto stopped = stop_error(run)) {
        if (has_pending_work()) context_->wake->wake();
        return std::unexpected(std::move(*stopped));
    }
    return turn;
}

// The body of one poll: platform tasks, op answers, timers, broadcasts, then module loads. Once a
// step fails the later ones are skipped, but pending work is still counted at the end.
std::expected<PollState, event_loop::ScriptError> Runtime::poll_turn(const event_loop::Waker&) {
    RuntimeContext& internals = *context_;
    v8::Local<v8::Context> context = this->context();
    const bool elsewhere = is_polled_elsewhere();

    internals.shared_handles.release_dropped();
    // Each call runs at most one foreground task and returns false when none is ready, so the
    // empty loop drains the queue.
    while (v8::platform::PumpMessageLoop(&v8_process::v8_platform(), isolate_)) {
    }
    isolate_->PerformMicrotaskCheckpoint();
    // Settle functions are host code, like the runtime's native functions: they run on the owner.
    event_loop::SettleRunner on_owner;
    // On the owner's own thread `on_owner` stays empty, as no relaying is needed.
    if (elsewhere) {
        on_owner = [this](event_loop::SettleFunction& settle) {
            return settle_on_owner(isolate_, *context_->relay, settle);
        };
    }
    internals.pending_ops.settle_delivered(isolate_, context, on_owner);

    std::optional<event_loop::ScriptError> failure = termination_error(internals);
    if (!failure) failure = run_due_timers();
    if (!failure) {
        internals.broadcasts.deliver(isolate_, context);
        failure = termination_error(internals);
    }
    if (!failure) {
        // The loader and the loads' answers belong to the owner's thread.
        if (elsewhere) {
            internals.relay->run(isolate_, [&internals] { internals.modules->progress(); });
        } else {
            internals.modules->progress();
        }
        // Progress on loads can settle promises, such as those of dynamic imports; their jobs run
        // in this turn.
        isolate_->PerformMicrotaskCheckpoint();
    }
    if (!failure) failure = termination_error(internals);
    // One error is reported per turn: of three uncaught messages the first is returned and the
    // other two are dropped by the `clear` below, which also runs when an earlier step failed.
    if (!failure && !internals.uncaught.empty()) failure = internals.uncaught.front();
    internals.uncaught.clear();
    if (!failure) {
        if (auto rejection = internals.rejections.take_unhandled(isolate_, context)) {
            failure = std::move(*rejection);
        }
    }
    // Counted before the failure is returned, because a failed turn must still ask for the poll
    // its remaining work needs.
    const bool pending = has_pending_work();
    if (failure) {
        // Work left behind by the failed turn (more due timers) needs another poll.
        if (pending) internals.wake->wake();
        return std::unexpected(with_source_positions(internals, std::move(*failure)));
    }
    return pending ? PollState::Pending : PollState::Ready;
}

handles::SharedHandle Runtime::share(v8::Local<v8::Value> value) {
    return context_->shared_handles.share(isolate_, value);
}

// Gives an empty handle when `handle` yields no value, so callers must check before use.
v8::Local<v8::Value> Runtime::shared_value(const handles::SharedHandle& handle) const {
    v8::Local<v8::Value> value;
    if (!context_->shared_handles.get(isolate_, handle).ToLocal(&value)) return {};
    return value;
}

} // namespace tarvex_jsrt::runtime
