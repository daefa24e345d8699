/*
 * Runs a session's scripts in V8 isolates: one main isolate for the user's modules and trusted
 * packages, and one for each sandboxed package. build_engine makes the main isolate, or defers it
 * to the first call into it, and hands sandboxed packages to loads that move on inside
 * poll_event_loop until finish_start reports the result. The shared ready set names the isolates
 * the next poll visits. A call waits for a package's running turn, runs timed inside an Entered
 * scope and ends in finish_call; a limit that stops it may unload the isolate, after which calls
 * into it are dropped.
 */
#include "engine.hpp"

#include "api_ops/op_frame.hpp"
#include "build_steps.hpp"
#include "convert/strings.hpp"
#include "exception_text.hpp"
#include "isolate_storage.hpp"
#include "logging/log.hpp"
#include "package_turns.hpp"
#include "process/free_heap.hpp"
#include "ready_set.hpp"
#include "runtime/op_state.hpp"
#include "script_limits.hpp"
#include "script_packages/package_lock.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/automation/registry_runner.hpp"
#include "settings/settings.hpp"
#include "text/ascii.hpp"
#include "typescript/tooling.hpp"

#include <boost/asio/execution/context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/query.hpp>
#include <fmt/format.h>
#include <v8.h>

#include <algorithm>
#include <deque>
#include <set>
#include <tuple>
#include <utility>

namespace tarvex_engine {

using tarvex_core::session::SharedLine;
using tarvex_core::session::runtime::CallbackArgument;
using tarvex_core::session::runtime::DispatchOutcome;
using tarvex_core::session::runtime::EventLoopPoll;
using tarvex_core::session::runtime::isolate_not_found;
using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::LinkModifiers;
using tarvex_core::session::runtime::NoScriptEngine;
using tarvex_core::session::runtime::package_not_running;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::ScriptCall;
using tarvex_core::session::runtime::ScriptCallEnd;
using tarvex_core::session::runtime::ScriptEngine;
using tarvex_core::session::runtime::ScriptEngineFactory;
using tarvex_core::session::runtime::ScriptSession;
using tarvex_core::session::runtime::SessionId;
using tarvex_platform::Result;
using tarvex_records::terminal_text::Color;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace automation = tarvex_core::session::runtime::automation;
namespace catalogue = tarvex_core::session::runtime::catalogue;
namespace registry = tarvex_core::session::registry;

namespace {

/// (owner, name), in ASCII lower case, of every package some build of one session loaded.
using BuiltPackageHistory = std::set<std::pair<std::string, std::string>>;

bool loaded_or_on_demand(const BuiltPackageHistory* history, std::string_view owner,
                         std::string_view name);
/// What became of `wanted`: those neither a loaded module set named nor an isolate of `live`
/// runs, with the reason `not_running` gives, and the version each of the others runs at.
registry::PackageBuildReport
package_build_report(const std::vector<std::string>& wanted, const LoadTallies& tallies,
                     const std::vector<tarvex_records::automations::IsolateId>& live,
                     const NotRunning& not_running);

namespace asio = boost::asio;
namespace jsrt = tarvex_jsrt;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
using tarvex_platform::Result;
using tarvex_records::automations::IsolateId;
constexpr logging::Target kLog{"tarvex_engine"};

constexpr std::string_view kBodyPrefix = "with (globalThis.__tarvex_user_api) {\n";
// The line feed keeps a body that ends in a `//` comment from swallowing the closing brace.
constexpr std::string_view kBodySuffix = "\n}";
constexpr std::string_view kUnknownError = "[unknown error]";
/// Poll errors kept for `format_exception`, which the run loop calls right after the poll.
constexpr std::size_t kReportedErrorsKept = 16;

std::string id_text(const IsolateId& isolate) {
    return tarvex_records::automations::isolate_id_display(isolate);
}

// Enters an isolate's main context for one engine operation; no script runs on entering.
struct Entered {
    // Members are made in declaration order and undone in reverse: the isolate is entered before
    // the first handle is made, and the TryCatch goes first, while context and isolate are still
    // entered. Local handles made during the operation end with this object, so none may be kept
    // past it.
    explicit Entered(jsrt::runtime::Runtime& runtime)
        : isolate(runtime.isolate()), isolate_scope(isolate), handles(isolate),
          context(runtime.context()), context_scope(context), try_catch(isolate) {}
    v8::Isolate* isolate;
    v8::Isolate::Scope isolate_scope;
    v8::HandleScope handles;
    v8::Local<v8::Context> context;
    v8::Context::Scope context_scope;
    v8::TryCatch try_catch;

    // Turns the caught value into text through its own toString, which can run script and throw in
    // turn. In that case, and when nothing was caught, the fixed unknown-error text is given. Call
    // it before `try_catch` is reset, since Reset drops the exception.
    [[nodiscard]] std::string thrown_text() {
        v8::Local<v8::String> text;
        if (try_catch.Exception().IsEmpty() ||
            !try_catch.Exception()->ToString(context).ToLocal(&text)) {
            return std::string(kUnknownError);
        }
        return jsrt::convert::utf8(isolate, text);
    }
};

v8::Local<v8::Value> string_or_undefined(v8::Isolate* isolate, std::string_view text) {
    v8::Local<v8::String> made;
    // A string V8 cannot make, such as one beyond its length limit, becomes undefined instead of
    // stopping the call.
    if (!jsrt::convert::make_string(isolate, text).ToLocal(&made)) return v8::Undefined(isolate);
    return made;
}

// What a call sees of its captures: each item at its position and, when named, under its name.
v8::Local<v8::Value>
matches_value(const Entered& entered,
              const std::shared_ptr<const std::vector<CallbackArgument>>& items) {
    // The captures ("get sword", unnamed) and ("sword", named "item") give an array with "get
    // sword" at 0, "sword" at 1 and "sword" again under `item`. A null list gives an empty array.
    // When two captures share a name, the name shows the later one and both keep their positions.
    v8::Local<v8::Array> array = v8::Array::New(entered.isolate);
    if (!items) return array;
    std::uint32_t position = 0;
    for (const auto& [value, name] : *items) {
        v8::Local<v8::Value> text = string_or_undefined(entered.isolate, value);
        std::ignore = array->Set(entered.context, position++, text);
        if (name)
            std::ignore =
                array->Set(entered.context, string_or_undefined(entered.isolate, *name), text);
    }
    return array;
}

// An unloaded package's templates would go on sending, and its scripts' automations on firing
// into nothing: they go with it.
void queue_automation_removals(const ScriptSession& session, const IsolateId& isolate) {
    // The removals are queued as actions for the run loop. A session without an automation
    // registry still gets its hotkeys removed below.
    if (automation::AutomationRegistry* registry =
            automation::find_registry(session.automations.get())) {
        for (RuntimeAction& removal : automation::registry_isolate_removals(*registry, isolate))
            session.script_actions.push_back(std::move(removal));
    }
    for (auto& [owner, name] : session.hotkeys.names_of(isolate)) {
        session.script_actions.push_back(action::RemoveHotkey{
            .creator = owner.creator, .name = SharedText(name), .isolate = owner.isolate});
    }
}

/// The depth of one delivery chain, held for one call into the isolate and given back when it
/// returns, before the microtasks run: a timer or promise job the call leaves behind starts a
/// chain of its own, at 0.
class CallDepthScope {
public:
    // Remembers the depth it replaces, so nested scopes unwind in order: with 0 stored, a call at
    // depth 2 sees 2 while it runs and leaves 0 behind.
    CallDepthScope(jsrt::runtime::Runtime& runtime, std::uint32_t depth)
        : state_(runtime.op_state()), previous_(exchange_depth(state_, depth)) {}
    ~CallDepthScope() { exchange_depth(state_, previous_); }
    CallDepthScope(const CallDepthScope&) = delete;
    CallDepthScope& operator=(const CallDepthScope&) = delete;

private:
    // The borrow ends on return, before the script runs, so an operation the script calls can
    // borrow the depth itself. If the state holds no CallDepth, nothing is stored and 0 is given.
    static std::uint32_t exchange_depth(jsrt::runtime::OpState& state, std::uint32_t depth) {
        auto held = state.borrow_mut<CallDepth>();
        if (!held) return 0;
        return std::exchange((*held)->value, depth);
    }

    jsrt::runtime::OpState& state_;
    std::uint32_t previous_;
};

/// One isolate of the engine. Members go in reverse order, the runtime last, so every handle
/// into the isolate is released while it still exists.
struct EngineIsolate {
    tarvex_script::script_runtime::ScriptRuntime runtime;
    // Bodies by the index add_script returned. Entries are only appended, so an index stays valid
    // for as long as the isolate lives.
    std::vector<v8::Global<v8::Script>> compiled;
    CallbackTable callbacks;
    jsrt::event_loop::Waker waker;
    // Tells this isolate from an earlier one with the same id: widget and link callbacks carry the
    // instance they were made in, and a mismatch drops the call.
    std::uint64_t instance = 0;
    /// A sandboxed package's: its event-loop turns run on a thread of its own. Goes first, so
    /// the isolate is this thread's again before anything else of it is released.
    std::unique_ptr<PackageTurns> turns = {};

    jsrt::runtime::Runtime& worker() { return *runtime.worker; }
    const jsrt::runtime::Runtime& worker() const { return *runtime.worker; }
};

/// What the session's main isolate is made from. A session whose main isolate has no modules,
/// packages or inspector to start keeps this instead of the isolate until the first call into
/// it: an isolate and the script host's start cost megabytes an idle session never uses.
struct MainIsolateStart {
    // The session and the io_context are references, unlike the copied configuration, so both must
    // outlive a deferred start. build_engine passes the session its engine tables hold, not its
    // own argument.
    const ScriptSession& session;
    asio::io_context& io;
    EngineConfig config;
    EngineSharedHandles shared;
    std::filesystem::path server_folder;
    std::shared_ptr<tarvex_script::package_provider::PackageProvider> provider;
    tarvex_records::settings::ScriptLimits limits;
    // An address here rules out deferral: a debugger needs a running isolate to attach to.
    std::optional<asio::ip::tcp::endpoint> inspector;
};

Result<std::unique_ptr<EngineIsolate>>
start_main_isolate(const MainIsolateStart& start, const std::shared_ptr<ReadySet>& ready,
                   const std::shared_ptr<ParentSlot>& parent);

class SessionScriptEngine final : public ScriptEngine {
public:
    // `session_` refers to what `tables_` holds, so `tables_` has to stay declared before it:
    // members are initialised in declaration order, whatever the order written here.
    SessionScriptEngine(EngineTables tables, std::shared_ptr<ReadySet> ready,
                        std::shared_ptr<ParentSlot> parent,
                        tarvex_records::settings::ScriptLimits limits)
        : tables_(std::move(tables)), session_(*tables_.session), ready_(std::move(ready)),
          parent_(std::move(parent)), limits_(limits) {}

    ~SessionScriptEngine() override {
        // Loads and isolates go in the destructor's body, while the tables, the ready set and the
        // other members are still there.
        loads_.reset();
        isolates_.clear();
        logging::info(kLog, "Dropping script engine");
    }

    /// Marks the package isolates' folders live for every build of this server while the
    /// engine lives.
    void hold_isolate_folders(const std::filesystem::path& server_folder,
                              const std::vector<IsolateId>& live) {
        folders_ = hold_live_isolate_folders(server_folder, live);
    }

    // Replaces an isolate that already has this id, so an id has at most one entry. The id goes
    // into the ready set at once, which gives the new isolate its first turn although nothing has
    // woken it yet.
    void add_isolate(IsolateId id, std::unique_ptr<EngineIsolate> isolate) {
        std::erase_if(isolates_, [&](const auto& entry) { return entry.first == id; });
        logging::info(kLog, "session {} isolate {} is instance {}", session_.id, id_text(id),
                      isolate->instance);
        isolates_.emplace_back(id, std::move(isolate));
        ready_->insert(id);
    }

    EventLoopPoll poll_event_loop() override;
    std::string format_exception(const Error& error) override;
    bool has_listeners(std::string_view name) const override;
    std::vector<RuntimeAction> raise_event(std::string_view name, std::string payload) override;
    void set_current_line(const SharedLine& line) override { *tables_.current_line = line; }
    void set_capture(const IsolateId& isolate, bool captured) override;
    bool capture(const IsolateId& isolate) const override;
    std::optional<std::string> send_refusal(const IsolateId& isolate) const override;
    Result<std::uint64_t> add_script(const IsolateId& isolate, std::string_view body) override;
    Result<std::uint64_t> add_typescript(const IsolateId& isolate, std::string_view body) override;

    /// The process's TypeScript tooling, which strips the types of TypeScript bodies.
    void use_tooling(std::shared_ptr<jsrt::typescript::Tooling> tooling) {
        tooling_ = std::move(tooling);
    }
    Result<ScriptCallEnd> run_compiled_body(const ScriptCall& call) override;
    Result<ScriptCallEnd> call_function(const ScriptCall& call) override;
    DispatchOutcome call_widget_callback(const IsolateId& isolate, std::uint64_t callback,
                                         std::uint64_t instance,
                                         std::span<const std::string> args) override;
    DispatchOutcome call_link_callback(const IsolateId& isolate, std::uint64_t instance,
                                       std::uint64_t callback, LinkModifiers modifiers) override;
    // The isolates themselves stay. With `turns` gone, a package's later polls and calls take the
    // same path as the main isolate's, on the session's thread.
    void cancel_work() override {
        for (auto& [id, isolate] : isolates_) {
            // The turn's thread ends first: the ops' table is then this thread's alone.
            isolate->turns.reset();
            isolate->worker().cancel_pending_ops();
        }
        if (loads_) loads_->cancel();
    }
    // Loading packages count as well as running isolates, so a caller waiting for cancelled work
    // to drain waits for both.
    bool has_work_in_flight() const override {
        if (loads_ && loads_->has_work_in_flight()) return true;
        return std::ranges::any_of(isolates_, [](const auto& entry) {
            return entry.second->worker().op_work_in_flight() > 0;
        });
    }

    bool loading() const override { return loads_ != nullptr; }
    // With no load in progress the action is handed straight back for the caller to carry out.
    // During a load it is kept and nothing is returned; finish_start queues the kept actions in
    // the order they came.
    std::optional<RuntimeAction> after_loading(RuntimeAction action) override {
        if (!loads_) return action;
        after_loading_.push_back(std::move(action));
        return std::nullopt;
    }

    /// What the build tells once its last package has loaded or failed.
    struct StartEnd {
        LoadTallies main_tallies;
        std::shared_ptr<PackageLists> main_lists;
        std::filesystem::path server_folder;
        // Null for a build made by build_session_engine; the builds of one factory point at the
        // set they share.
        BuiltPackageHistory* history = nullptr;
        std::function<void(const PackageLoaded&)> on_built;
        /// The enabled lock entries' specifiers, before any was held back.
        std::vector<std::string> wanted;
        /// Why the main isolate's packages held back or failed are not running.
        NotRunning not_running;
        std::function<void(registry::PackageBuildReport)> on_packages_built;
    };
    /// Loads the sandboxed packages between the run loop's turns, then ends the start.
    void load_packages(std::unique_ptr<SandboxedLoads> loads, StartEnd end) {
        // Both members are set before the wake asks the run loop for a step: step_loads needs
        // `loads_`, and it may end the start in the same step, which needs `start_end_`.
        loads_ = std::move(loads);
        start_end_ = std::move(end);
        parent_->wake();
    }
    /// Leaves the main isolate to be made from `start` by the first call into it.
    void defer_main(std::unique_ptr<MainIsolateStart> start) { main_start_ = std::move(start); }
    /// Ends the start at once: there are no packages to load.
    void end_start(StartEnd end) {
        start_end_ = std::move(end);
        finish_start();
    }

    /// Whether one of the isolates is the package's or its provider fetched the package.
    [[nodiscard]] bool loads_package(std::string_view owner, std::string_view name,
                                     std::string_view version) const;
    /// Adds every package an isolate is or its provider fetched, at any version.
    void note_loaded_packages(BuiltPackageHistory& history) const;

private:
    // Null for an unknown or unloaded id and also for a main isolate that is still deferred.
    // `isolates_` holds its isolates by unique_ptr, so the pointer survives growth of the vector,
    // but not an erase by on_stop or add_isolate.
    [[nodiscard]] EngineIsolate* find(const IsolateId& id) const {
        for (const auto& [key, isolate] : isolates_)
            if (key == id) return isolate.get();
        return nullptr;
    }
    /// As `find`, making a deferred main isolate first when the call is into it.
    [[nodiscard]] EngineIsolate* find_or_start(const IsolateId& id);
    /// The call's end; the promise jobs it queued run now, or for a package whose turns run on
    /// its own thread, in its next turn there.
    ScriptCallEnd finish_call(const EngineIsolate& isolate, Entered& entered,
                              v8::MaybeLocal<v8::Value> result);
    Result<ScriptCallEnd> call_with_matches(EngineIsolate& isolate, const ScriptCall& call,
                                            v8::Local<v8::Function> function, Entered& entered);
    const ParsedEventName& parsed_event_name(std::string_view name);
    /// A call into an isolate that is not there: nothing when the engine unloaded it (its
    /// automations may still fire), else the error.
    [[nodiscard]] Result<ScriptCallEnd> missing_isolate(const IsolateId& id) const;
    [[nodiscard]] bool was_unloaded(const IsolateId& id) const {
        return std::find(unloaded_.begin(), unloaded_.end(), id) != unloaded_.end();
    }
    /// Runs `body` as one timed run of `isolate`; when a limit stopped it, reports the stop and
    /// gives `stopped` instead (the isolate may be unloaded by then).
    template <typename Outcome, typename Body>
    Outcome run_timed(const IsolateId& id, EngineIsolate& isolate, Outcome stopped, Body&& body);
    void on_stop(const IsolateId& id, const jsrt::runtime::RunStop& stop);

    EngineTables tables_;
    const ScriptSession& session_;
    std::shared_ptr<ReadySet> ready_;
    std::shared_ptr<ParentSlot> parent_;
    std::vector<std::pair<IsolateId, std::unique_ptr<EngineIsolate>>> isolates_;
    // The full text of a polled error with the script error behind it, oldest first;
    // format_exception looks an error up by that text.
    std::deque<std::pair<std::string, jsrt::event_loop::ScriptError>> reported_;
    // Qualified event names already split, keyed by the name as raised. Map nodes do not move, so
    // a reference from parsed_event_name stays good while more names are added. `std::less<>`
    // allows a lookup by string_view without making a string.
    std::map<std::string, ParsedEventName, std::less<>> event_names_;
    LiveFoldersHold folders_;
    tarvex_records::settings::ScriptLimits limits_;
    std::shared_ptr<jsrt::typescript::Tooling> tooling_;
    /// Package isolates a limit unloaded.
    std::vector<IsolateId> unloaded_;
    // Present from the moment the engine is handed its packages, or told there are none, until
    // finish_start takes it.
    std::optional<StartEnd> start_end_;
    // Null once the main isolate was made or its start failed. While it is set, the capture flag
    // lives in `main_capture_`.
    std::unique_ptr<MainIsolateStart> main_start_;
    /// The deferred main isolate's capture flag, which its operation state takes when made.
    bool main_capture_ = false;
    std::unique_ptr<SandboxedLoads> loads_;
    std::vector<RuntimeAction> after_loading_;

    [[nodiscard]] bool is_loading(const IsolateId& id) const {
        return loads_ && loads_->is_loading(id);
    }
    /// Moves the packages' loads on when one woke; whether any moved.
    [[nodiscard]] bool step_loads();
    /// One poll of the isolate: a turn of its event loop, or for a package whose turns run on
    /// its own thread, the start of one, its native calls served for a while and its outcome
    /// once it ended (none while it runs).
    [[nodiscard]] PackageTurns::Stepped poll_isolate(const IsolateId& id, EngineIsolate& isolate);
    /// The session thread's calls into a package wait for its running turn to end, serving
    /// it meanwhile: a callback never runs inside a turn. The turn's outcome comes with the
    /// next poll.
    void wait_for_turn(const IsolateId& id, EngineIsolate& isolate) {
        if (!isolate.turns || isolate.turns->idle()) return;
        isolate.turns->finish();
        // The poll visits only ids in the ready set; without this the finished turn's outcome
        // would wait for some other wake.
        ready_->insert(id);
    }
    void finish_start();
};

bool SessionScriptEngine::step_loads() {
    // take_wake clears the flag, so a poll with no new wake does no load work. The step comes
    // before the poll takes the ready set, so a package added here gets its first turn in the same
    // poll.
    if (!loads_ || !loads_->take_wake()) return false;
    const SandboxedLoads::Stepped stepped = loads_->step([this](IsolateId id, BuiltIsolate built) {
        auto isolate = std::make_unique<EngineIsolate>(EngineIsolate{
            .runtime = std::move(built.runtime),
            .compiled = {},
            .callbacks = std::move(built.callbacks),
            .waker = make_isolate_waker(ready_, parent_, id),
            .instance = built.instance,
        });
        // Taken from the isolate on the heap, since `built.runtime` was moved from above.
        jsrt::runtime::Runtime& worker = isolate->worker();
        if (worker.evaluates_elsewhere()) {
            // A wake of its own: a turn's end or a call to serve is no work for a next turn.
            isolate->turns =
                std::make_unique<PackageTurns>(worker, make_isolate_waker(ready_, parent_, id));
        }
        // The id is moved last, after the wakers have been made from it.
        add_isolate(std::move(id), std::move(isolate));
        // Its top-level code may have queued actions: the run loop takes them next turn.
        parent_->wake();
    });
    // The start is ended after `step` has returned, not from its callback, because finish_start
    // destroys `loads_`, the object that is stepping.
    if (stepped.done) finish_start();
    return stepped.progressed || stepped.done;
}

// Ends the build's start once: at once when there are no packages to load, else when the last one
// has loaded or failed. The order counts: tallies and reasons are collected while `loads_` still
// exists, then come the messages, the kept actions, the folder clean-up and, after those, the two
// callbacks.
void SessionScriptEngine::finish_start() {
    if (!start_end_) return;
    StartEnd end = std::move(*start_end_);
    // Cleared before anything else is done, so a second call returns at the check above.
    start_end_.reset();
    LoadTallies tallies = std::move(end.main_tallies);
    std::vector<std::shared_ptr<PackageLists>> notice_lists{end.main_lists};
    std::vector<IsolateId> live;
    NotRunning not_running = std::move(end.not_running);
    if (loads_) {
        LoadTallies packages = loads_->tallies();
        // The packages' counts are added to the main isolate's, so one summary covers both.
        // `loaded_versions` stays the main isolate's alone: package_build_report takes a sandboxed
        // package's version from its isolate id.
        tallies.script_modules += packages.script_modules;
        std::ranges::move(packages.package_labels, std::back_inserter(tallies.package_labels));
        tallies.loaded_packages.merge(packages.loaded_packages);
        std::ranges::move(loads_->notice_lists(), std::back_inserter(notice_lists));
        live = loads_->live();
        // try_emplace keeps a reason the main build already gave for the same package.
        for (const auto& [key, text] : loads_->reasons())
            not_running.try_emplace(key, text);
        // From here `loading()` is false and after_loading hands actions straight back.
        loads_.reset();
    }
    echo_load_summary(session_, tallies);
    echo_provider_notices(session_, notice_lists);
    // The kept actions follow the load summary, and the exchange leaves the member empty.
    for (RuntimeAction& action : std::exchange(after_loading_, {}))
        session_.script_actions.push_back(std::move(action));
    // The hold comes before the clean-up and covers the same isolates, so the folders of packages
    // now running are marked before folders are removed.
    hold_isolate_folders(end.server_folder, live);
    clean_isolate_folders(session_.home, session_.server_name.view(), end.server_folder, live);
    // The history must be written before on_built asks. Say this build is the first to load a
    // package, at version 1.2.0: asked about 1.1.0, loads_package says no, and so does
    // loaded_or_on_demand, because the package is now in the history. Noted later, the old version
    // would pass as imported on demand.
    if (end.history) note_loaded_packages(*end.history);
    if (end.on_built) {
        // The predicate borrows this engine and the history, so it may be used only while both
        // exist.
        end.on_built([this, history = end.history](std::string_view owner, std::string_view name,
                                                   std::string_view version) {
            return loads_package(owner, name, version) || loaded_or_on_demand(history, owner, name);
        });
    }
    if (end.on_packages_built) {
        end.on_packages_built(package_build_report(end.wanted, tallies, live, not_running));
    }
    // Building the packages' isolates (sources, compiles, snapshots) freed far more than the
    // running packages keep; the heaps would hold it resident for the session's whole life.
    if (!live.empty()) tarvex_platform::process::return_free_heap_pages();
}

bool SessionScriptEngine::loads_package(std::string_view owner, std::string_view name,
                                        std::string_view version) const {
    using tarvex_platform::text::equals_ignoring_ascii_case;
    // Owner and name of an isolate's own id match without regard to ASCII case, but the version
    // must be equal character for character: 1.2 is not 1.2.0. A trusted package has no isolate of
    // its own and is found through the provider of the isolate that loaded it.
    for (const auto& [id, isolate] : isolates_) {
        if (const auto* own = std::get_if<IsolateId::Package>(&id.value)) {
            if (equals_ignoring_ascii_case(own->owner.view(), owner) &&
                equals_ignoring_ascii_case(own->name.view(), name) &&
                own->version.view() == version) {
                return true;
            }
        }
        const auto& provider = isolate->runtime.package_provider;
        if (provider && provider->package_at_version({std::string(owner), std::string(name)},
                                                     version) != nullptr) {
            return true;
        }
    }
    return false;
}

// Names are stored in lower case because loaded_or_on_demand looks them up that way: `Tools/Map`
// becomes (tools, map). Entries are only added, so a package one build loaded is still known when
// a later build leaves it out.
void SessionScriptEngine::note_loaded_packages(BuiltPackageHistory& history) const {
    using tarvex_platform::text::to_ascii_lowercase;
    for (const auto& [id, isolate] : isolates_) {
        if (const auto* own = std::get_if<IsolateId::Package>(&id.value)) {
            history.emplace(to_ascii_lowercase(own->owner.view()),
                            to_ascii_lowercase(own->name.view()));
        }
        if (const auto& provider = isolate->runtime.package_provider) {
            for (const auto& package : provider->provided_package_refs())
                history.emplace(to_ascii_lowercase(package.owner),
                                to_ascii_lowercase(package.name));
        }
    }
}

Result<ScriptCallEnd> SessionScriptEngine::missing_isolate(const IsolateId& id) const {
    // A package still loading has none of its calls yet: what its top-level code subscribed to
    // reaches it only once it runs.
    if (was_unloaded(id) || is_loading(id)) return ScriptCallEnd{};
    return std::unexpected(isolate_not_found(id));
}

template <typename Outcome, typename Body>
Outcome SessionScriptEngine::run_timed(const IsolateId& id, EngineIsolate& isolate, Outcome stopped,
                                       Body&& body) {
    jsrt::runtime::ScriptRun run(isolate.worker(), jsrt::runtime::RunKind::Callback);
    // The body's scopes have closed by the time it returns, so on_stop below finds the isolate no
    // longer entered by it. Once on_stop has run, `isolate` may be gone and must not be used by
    // the caller either.
    Outcome outcome = body();
    if (auto stop = run.end()) {
        // The stop takes precedence over what the body returned, which is then dropped.
        on_stop(id, *stop);
        return stopped;
    }
    return outcome;
}

// Lets report_script_stop tell the user and judge the stop. When the isolate may not go on, it is
// destroyed, remembered as unloaded, and its automations and hotkeys are queued for removal.
void SessionScriptEngine::on_stop(const IsolateId& id, const jsrt::runtime::RunStop& stop) {
    if (report_script_stop(session_, id, stop, limits_) == StopVerdict::KeepRunning) return;
    // `id` is read again after this erase, so a caller must not pass a reference to the key stored
    // in `isolates_`.
    std::erase_if(isolates_, [&](const auto& entry) { return entry.first == id; });
    // Calls already on their way to this isolate now end quietly in missing_isolate instead of
    // failing as calls to an unknown one.
    unloaded_.push_back(id);
    logging::info(kLog, "session {} unloaded isolate {}", session_.id, id_text(id));
    queue_automation_removals(session_, id);
}

PackageTurns::Stepped SessionScriptEngine::poll_isolate(const IsolateId& id,
                                                        EngineIsolate& isolate) {
    if (!isolate.turns) {
        // The wake is cleared before the poll, not after it: one that arrives while the poll runs
        // then stays set and leads to another turn, where clearing it afterwards would lose it.
        isolate.waker.take();
        return {.served = false, .ended = isolate.worker().poll(isolate.waker)};
    }
    PackageTurns& turns = *isolate.turns;
    // A turn is started only when none is running. A poll that finds one under way just serves its
    // native calls for a slice, and `ended` stays empty until that turn is over.
    if (turns.idle()) {
        isolate.waker.take();
        turns.start(isolate.waker);
    }
    PackageTurns::Stepped stepped = turns.step(kTurnServeSlice);
    // What woke the isolate while the turn ran is the next turn's work.
    if (stepped.ended && isolate.waker.is_woken()) {
        ready_->insert(id);
        parent_->wake();
    }
    return stepped;
}

// Moves the package loads on, then gives each woken isolate one poll, within a time slice. Actions
// that script queued are not returned from here; a Ready state tells the run loop that something
// may have happened.
EventLoopPoll SessionScriptEngine::poll_event_loop() {
    EventLoopPoll result;
    if (step_loads()) result.state = EventLoopPoll::State::Ready;
    // Takes the whole set, so an id inserted while the loop below runs is left for the next poll.
    std::vector<IsolateId> woken = ready_->take();
    const auto began = std::chrono::steady_clock::now();
    for (auto it = woken.begin(); it != woken.end(); ++it) {
        // The first isolate is exempt from the time check, so a poll with woken isolates always
        // gets to one. The current id goes back with the rest: when A, B and C are woken and A
        // uses up the slice, B and C are first in the next poll.
        if (it != woken.begin() && std::chrono::steady_clock::now() - began >= kEnginePollSlice) {
            ready_->put_back_first(
                {std::make_move_iterator(it), std::make_move_iterator(woken.end())});
            parent_->wake();
            // The loop's other work goes first; an error found so far is still reported.
            if (!result.error) result.state = EventLoopPoll::State::Pending;
            break;
        }
        const IsolateId& id = *it;
        EngineIsolate* isolate = find(id);
        // An id can outlast its isolate, for instance when a limit unloaded the isolate after it
        // was woken.
        if (!isolate) continue;
        PackageTurns::Stepped stepped = poll_isolate(id, *isolate);
        // What the served calls queued goes to the run loop now, not when the turn ends.
        if (stepped.served) result.state = EventLoopPoll::State::Ready;
        // The package's turn is still running on its own thread; a later poll brings its outcome.
        if (!stepped.ended) continue;
        TurnOutcome& polled = *stepped.ended;
        if (polled) {
            if (*polled == jsrt::runtime::PollState::Ready)
                result.state = EventLoopPoll::State::Ready;
            continue;
        }
        result.state = EventLoopPoll::State::Ready;
        // A run stopped by a limit also arrives as a failed poll, so the stop is looked for before
        // the failure is taken for an error of the script. on_stop may destroy the isolate, and
        // the loop does not touch it again.
        if (auto stop = isolate->worker().take_stop()) {
            on_stop(id, *stop);
            continue;
        }
        Error error(jsrt::event_loop::display_text(polled.error()));
        // One poll returns one error, the first it meets. An error from another isolate in the
        // same poll is logged here and not kept for format_exception.
        if (result.error) {
            logging::warn(kLog, "Error in script engine event loop of {}: {}", id_text(id),
                          error.full_text());
            continue;
        }
        // The text is taken as the key before `error` is moved into the result, so
        // format_exception can match the error it is given. With 16 kept, a seventeenth pushes out
        // the oldest.
        reported_.emplace_back(error.full_text(), std::move(polled.error()));
        if (reported_.size() > kReportedErrorsKept) reported_.pop_front();
        result.error = std::move(error);
    }
    return result;
}

std::string SessionScriptEngine::format_exception(const Error& error) {
    const std::string key = error.full_text();
    // Searches from the newest, so when two errors share a text the latest exception is formatted.
    // An error that was never kept, or has been pushed out, gives its short text.
    for (auto it = reported_.rbegin(); it != reported_.rend(); ++it)
        if (it->first == key) return format_js_exception(it->second);
    return error.short_text();
}

bool SessionScriptEngine::has_listeners(std::string_view name) const {
    // Names are folded here as in raise_event, so both find the same subscribers. An entry whose
    // list has become empty counts as no listener.
    auto found = tables_.event_subscribers->find(catalogue::catalogue_fold(name));
    return found != tables_.event_subscribers->end() && !found->second.empty();
}

const ParsedEventName& SessionScriptEngine::parsed_event_name(std::string_view name) {
    // Each distinct name is split once and then served from the map, since events are raised far
    // more often than new names appear.
    auto found = event_names_.find(name);
    if (found != event_names_.end()) return found->second;
    return event_names_.emplace(std::string(name), parse_event_name(name)).first->second;
}

std::vector<RuntimeAction> SessionScriptEngine::raise_event(std::string_view name,
                                                            std::string payload) {
    // Only a qualified name has a producer to record: `map:moved` is observed under `map`, a plain
    // `moved` is not. This comes before the subscriber lookup, so an event nobody listens to still
    // reaches the catalogue.
    if (name.find(':') != std::string_view::npos) {
        const ParsedEventName& parsed = parsed_event_name(name);
        catalogue::catalogue_observe(session_.catalogue, parsed.producer_key,
                                     catalogue::CatalogueKind::Event, parsed.name, parsed.name_key,
                                     SharedText(parsed.producer), payload);
    }
    std::vector<RuntimeAction> deliveries;
    auto found = tables_.event_subscribers->find(catalogue::catalogue_fold(name));
    if (found == tables_.event_subscribers->end()) return deliveries;
    // No script runs here; each subscriber gets an action of its own with its own copy of the
    // fields. In the form matches_value gives them, the event name stands at 0 and under `event`,
    // the payload at 1 and under `payload`.
    for (const EventSubscriber& subscriber : found->second) {
        auto fields = std::make_shared<std::vector<CallbackArgument>>();
        fields->emplace_back(std::string(name), "event");
        fields->emplace_back(payload, "payload");
        deliveries.emplace_back(action::RunScriptCallback{
            .payload = std::move(fields),
            .isolate = subscriber.isolate,
            .callback_id = subscriber.callback_index,
            .captured = nullptr,
            .depth = 0,
            .lease = subscriber.lease,
        });
    }
    return deliveries;
}

EngineIsolate* SessionScriptEngine::find_or_start(const IsolateId& id) {
    if (EngineIsolate* found = find(id)) return found;
    // The default IsolateId is the main isolate, the only one that can be deferred.
    if (!main_start_ || id != IsolateId{}) return nullptr;
    // Taken out before the attempt, so a failed start is not tried again: the user sees the
    // failure once and later calls find no isolate. It must also be null before set_capture below,
    // which would otherwise store the flag in `main_capture_` again and not in the new isolate.
    const std::unique_ptr<MainIsolateStart> start = std::move(main_start_);
    auto made = start_main_isolate(*start, ready_, parent_);
    if (!made) {
        const Error failure("Failed to create JS runtime", std::move(made.error()));
        logging::warn(kLog, "session {}: scripts not started: {}", session_.id,
                      failure.full_text());
        session_.output.echo(failure.full_text(), Color::Warn{});
        return nullptr;
    }
    add_isolate(IsolateId{}, std::move(*made));
    EngineIsolate* main = find(id);
    set_capture(id, main_capture_);
    return main;
}

void SessionScriptEngine::set_capture(const IsolateId& id, bool captured) {
    // A deferred main isolate is not started for the sake of this flag; find_or_start hands it
    // over when the isolate is made.
    if (main_start_ && id == IsolateId{}) {
        main_capture_ = captured;
        return;
    }
    EngineIsolate* isolate = find(id);
    if (!isolate) return;
    auto flag = isolate->worker().op_state().borrow_mut<Capture>();
    if (flag) (*flag)->value = captured;
}

bool SessionScriptEngine::capture(const IsolateId& id) const {
    // The same split as in set_capture, so a flag set before the isolate exists is read back. An
    // isolate that is absent or holds no Capture state answers false.
    if (main_start_ && id == IsolateId{}) return main_capture_;
    EngineIsolate* isolate = find(id);
    if (!isolate) return false;
    auto flag = isolate->worker().op_state().borrow<Capture>();
    return flag && (*flag)->value;
}

// No text means the isolate may send. Otherwise the text tells whether it is not running or lacks
// the Send grant.
std::optional<std::string> SessionScriptEngine::send_refusal(const IsolateId& id) const {
    EngineIsolate* isolate = find(id);
    if (!isolate) return package_not_running(id);
    if (auto granted = api_ops::check_grant(isolate->worker().op_state(), api_ops::Grant::Send);
        !granted) {
        return granted.error().text();
    }
    return std::nullopt;
}

Result<std::uint64_t> SessionScriptEngine::add_script(const IsolateId& id, std::string_view body) {
    EngineIsolate* isolate = find_or_start(id);
    if (!isolate) return std::unexpected(isolate_not_found(id));
    // A package's turn may be using the isolate on its own thread, so it has to end before this
    // thread enters the isolate.
    wait_for_turn(id, *isolate);
    std::string source;
    source.reserve(kBodyPrefix.size() + body.size() + kBodySuffix.size());
    source.append(kBodyPrefix).append(body).append(kBodySuffix);

    // Compiling needs the context entered, and a syntax error ends in this scope's TryCatch, where
    // the code below reads it.
    Entered entered(isolate->worker());
    v8::Local<v8::String> text;
    v8::Local<v8::UnboundScript> unbound;
    if (jsrt::convert::make_string(entered.isolate, source).ToLocal(&text)) {
        v8::ScriptCompiler::Source with_text(text);
        if (v8::ScriptCompiler::CompileUnboundScript(entered.isolate, &with_text)
                .ToLocal(&unbound)) {
            // Binding ties the body to the context just entered, but does not run it. The position
            // in `compiled` is the script's index: the first body gets 0.
            isolate->compiled.emplace_back(entered.isolate, unbound->BindToCurrentContext());
            return isolate->compiled.size() - 1;
        }
    }
    // Reached when the source string could not be made or the compile failed; the former may leave
    // no message to read a place from.
    v8::Local<v8::Message> message = entered.try_catch.Message();
    if (message.IsEmpty()) return std::unexpected(Error("Failed to compile script: unknown error"));
    std::string resource = "[unknown script]";
    v8::Local<v8::Value> name = message->GetScriptResourceName();
    if (!name.IsEmpty() && !name->IsUndefined()) {
        v8::Local<v8::String> name_text;
        resource = name->ToString(entered.context).ToLocal(&name_text)
                       ? jsrt::convert::utf8(entered.isolate, name_text)
                       : std::string();
    }
    // The line counts the prefix's own line. A line V8 does not know becomes 0.
    const int line = std::max(message->GetLineNumber(entered.context).FromMaybe(0), 0);
    return std::unexpected(Error(
        fmt::format("Failed to compile script: {}:{} {}", resource, line, entered.thrown_text())));
}

// Strips the types, then compiles the resulting JavaScript as add_script does, so bodies of both
// kinds share one run of indexes and run_compiled_body needs no distinction. The wait for the
// tooling blocks the calling thread, and a failure there ends the call before an isolate is looked
// up or started.
Result<std::uint64_t> SessionScriptEngine::add_typescript(const IsolateId& id,
                                                          std::string_view body) {
    if (!tooling_) {
        return std::unexpected(Error("Failed to compile script: TypeScript needs the tooling"));
    }
    // The body alone is stripped, so the tooling's messages name the body's own lines.
    auto stripped = tooling_
                        ->transpile(jsrt::typescript::TranspileRequest{
                            .file_name = "script body",
                            .source = std::string(body),
                            .media_type = jsrt::typescript::MediaType::TypeScript,
                            .source_maps = jsrt::typescript::SourceMapMode::None})
                        .get();
    if (!stripped) {
        return std::unexpected(
            Error(fmt::format("Failed to compile script: {}", stripped.error().full_text())));
    }
    return add_script(id, stripped->code);
}

// Expects the call to be over and its depth scope closed, with `entered` still in place. The
// outcome is read first, then the promise jobs run or are left to the next turn, and the result is
// built last from what was read; `value` survives the jobs because its handle belongs to
// `entered`.
ScriptCallEnd SessionScriptEngine::finish_call(const EngineIsolate& isolate, Entered& entered,
                                               v8::MaybeLocal<v8::Value> result) {
    v8::Local<v8::Value> value;
    const bool returned = result.ToLocal(&value);
    const bool threw = entered.try_catch.HasCaught();
    std::string thrown = threw ? entered.thrown_text() : std::string();
    // Reset comes after the text was taken and before the promise jobs run, so that nothing of the
    // call's exception is left in the TryCatch for them.
    entered.try_catch.Reset();
    // A chain of promise jobs that never ends would hold the session's thread: a package's
    // run in its next turn, which the wake asks for.
    if (isolate.turns) {
        isolate.waker.wake();
    } else {
        entered.isolate->PerformMicrotaskCheckpoint();
    }
    // No value without a caught exception also counts as a throw, with empty text.
    if (threw || !returned) return {ScriptCallEnd::Threw{std::move(thrown)}};
    // Only a string result is passed on: a body whose last value is "north" ends as ReturnedText,
    // one that ends in 5 or undefined has the plain end.
    if (value->IsString()) {
        return {ScriptCallEnd::ReturnedText{
            jsrt::convert::utf8(entered.isolate, value.As<v8::String>())}};
    }
    return {};
}

Result<ScriptCallEnd> SessionScriptEngine::run_compiled_body(const ScriptCall& call) {
    EngineIsolate* isolate = find_or_start(call.isolate);
    if (!isolate) return missing_isolate(call.isolate);
    // Checked before the wait and before the isolate is marked ready, so a bad index disturbs
    // nothing.
    if (call.index >= isolate->compiled.size())
        return std::unexpected(Error(fmt::format("Script {} not found", call.index)));
    wait_for_turn(call.isolate, *isolate);
    // The run may leave timers, promises or operations behind, so the isolate gets a poll
    // afterwards even when nothing wakes it.
    ready_->insert(call.isolate);
    return run_timed(call.isolate, *isolate, Result<ScriptCallEnd>(ScriptCallEnd{}), [&] {
        Entered entered(isolate->worker());
        v8::Local<v8::Script> script = isolate->compiled[call.index].Get(entered.isolate);
        // `matches` is one global that each compiled body's run overwrites. A timer that reads it
        // later sees the captures of the latest run, so a body that needs its own must copy them
        // first.
        std::ignore = entered.context->Global()->Set(
            entered.context, string_or_undefined(entered.isolate, "matches"),
            matches_value(entered, call.matches));
        v8::MaybeLocal<v8::Value> result;
        {
            // The inner block ends the depth before finish_call, so promise jobs do not run at
            // this call's depth.
            const CallDepthScope depth(isolate->worker(), call.depth);
            result = script->Run(entered.context);
        }
        return Result<ScriptCallEnd>(finish_call(*isolate, entered, result));
    });
}

Result<ScriptCallEnd> SessionScriptEngine::call_function(const ScriptCall& call) {
    EngineIsolate* isolate = find_or_start(call.isolate);
    if (!isolate) return missing_isolate(call.isolate);
    wait_for_turn(call.isolate, *isolate);
    return run_timed(
        call.isolate, *isolate, Result<ScriptCallEnd>(ScriptCallEnd{}),
        [&]() -> Result<ScriptCallEnd> {
            Entered entered(isolate->worker());
            v8::Local<v8::Function> function;
            // The lookup needs the entered isolate, hence its place inside the timed run. A
            // missing function is an error here, whereas widget and link callbacks drop it
            // quietly.
            if (!isolate->callbacks->get(entered.isolate, call.index).ToLocal(&function))
                return std::unexpected(Error(fmt::format("Function {} not found", call.index)));
            ready_->insert(call.isolate);
            // A function gets its captures as its one argument, so unlike the `matches` global
            // they stay its own when another call follows.
            v8::Local<v8::Value> argument = matches_value(entered, call.matches);
            v8::MaybeLocal<v8::Value> result;
            {
                const CallDepthScope depth(isolate->worker(), call.depth);
                result =
                    function->Call(entered.context, v8::Undefined(entered.isolate), 1, &argument);
            }
            return finish_call(*isolate, entered, result);
        });
}

DispatchOutcome SessionScriptEngine::call_widget_callback(const IsolateId& id,
                                                          std::uint64_t callback,
                                                          std::uint64_t instance,
                                                          std::span<const std::string> args) {
    EngineIsolate* isolate = find_or_start(id);
    if (!isolate) {
        // A widget can outlast the isolate it calls into. If a limit unloaded that isolate the
        // callback is dropped without a word; another missing id is an error.
        if (was_unloaded(id)) return {};
        return {DispatchOutcome::Error{isolate_not_found(id)}};
    }
    // Callback numbers mean something only within the instance that gave them out. If instance 4
    // made callback 7 and instance 5 now runs, 7 may be a different function or none, so the call
    // is dropped.
    if (isolate->instance != instance) {
        logging::warn(kLog,
                      "Dropping widget callback into {}: minted by isolate instance {}, live "
                      "instance is {} (widget outlived an engine rebuild)",
                      id_text(id), instance, isolate->instance);
        return {};
    }
    wait_for_turn(id, *isolate);
    ready_->insert(id);
    return run_timed(id, *isolate, DispatchOutcome{}, [&]() -> DispatchOutcome {
        Entered entered(isolate->worker());
        v8::Local<v8::Function> function;
        // A callback that is no longer in the table is not an error: there is simply nothing to
        // run.
        if (!isolate->callbacks->get(entered.isolate, callback).ToLocal(&function)) return {};
        std::vector<v8::Local<v8::Value>> arguments;
        arguments.reserve(args.size());
        for (const std::string& arg : args)
            arguments.push_back(string_or_undefined(entered.isolate, arg));
        // Call is evaluated first, as an argument of finish_call. The callback's return value is
        // not used; only the text of a throw goes back, to be echoed.
        ScriptCallEnd end =
            finish_call(*isolate, entered,
                        function->Call(entered.context, v8::Undefined(entered.isolate),
                                       static_cast<int>(arguments.size()), arguments.data()));
        if (auto* threw = std::get_if<ScriptCallEnd::Threw>(&end.value))
            return {DispatchOutcome::Echo{SharedText(std::move(threw->text))}};
        return {};
    });
}

// Takes `instance` before `callback`, the reverse of call_widget_callback; both are plain 64-bit
// numbers, so the compiler does not notice a swap.
DispatchOutcome SessionScriptEngine::call_link_callback(const IsolateId& id, std::uint64_t instance,
                                                        std::uint64_t callback,
                                                        LinkModifiers modifiers) {
    EngineIsolate* isolate = find_or_start(id);
    if (!isolate) {
        logging::warn(kLog,
                      "Dropping link callback into {}: the isolate no longer exists (the line "
                      "outlived its package)",
                      id_text(id));
        return {};
    }
    if (isolate->instance != instance) {
        logging::warn(kLog,
                      "Dropping link callback into {}: minted by isolate instance {}, live "
                      "instance is {} (the line outlived an engine rebuild)",
                      id_text(id), instance, isolate->instance);
        return {};
    }
    wait_for_turn(id, *isolate);
    ready_->insert(id);
    return run_timed(id, *isolate, DispatchOutcome{}, [&]() -> DispatchOutcome {
        Entered entered(isolate->worker());
        v8::Local<v8::Function> function;
        {
            // The borrow of the operation state ends with this block, before the function is
            // called: an operation the callback uses could otherwise meet a borrow still held
            // here.
            auto links = isolate->worker().op_state().borrow<LinkCallbacks>();
            if (!links || !(*links)->ring.get(entered.isolate, callback).ToLocal(&function))
                return {};
        }
        // The callback's one argument is a plain object made for this call, with the booleans
        // `shift`, `ctrl` and `alt`.
        v8::Local<v8::Object> event = v8::Object::New(entered.isolate);
        std::ignore = event->Set(entered.context, string_or_undefined(entered.isolate, "shift"),
                                 v8::Boolean::New(entered.isolate, modifiers.shift));
        std::ignore = event->Set(entered.context, string_or_undefined(entered.isolate, "ctrl"),
                                 v8::Boolean::New(entered.isolate, modifiers.ctrl));
        std::ignore = event->Set(entered.context, string_or_undefined(entered.isolate, "alt"),
                                 v8::Boolean::New(entered.isolate, modifiers.alt));
        v8::Local<v8::Value> argument = event;
        ScriptCallEnd end = finish_call(
            *isolate, entered,
            function->Call(entered.context, v8::Undefined(entered.isolate), 1, &argument));
        if (auto* threw = std::get_if<ScriptCallEnd::Threw>(&end.value))
            return {DispatchOutcome::Echo{SharedText(std::move(threw->text))}};
        return {};
    });
}

asio::io_context& io_of(const ScriptSession& session) {
    // The cast holds only if the session's executor comes from an io_context; an executor of
    // another context would make it undefined behaviour.
    return static_cast<asio::io_context&>(asio::query(session.executor, asio::execution::context));
}

std::optional<asio::ip::tcp::endpoint>
inspector_address(const tarvex_records::settings::Settings& settings) {
    // An address from the environment wins and needs no setting. Without one, the inspector
    // depends on the user's advanced scripting setting.
    if (auto address = tarvex_script::script_runtime::inspector_address_from_environment())
        return address;
    if (!settings.advanced_scripting_features) return std::nullopt;
    // Loopback keeps the inspector reachable from this machine only, and port 0 lets the system
    // choose a free port, so two sessions do not collide.
    return asio::ip::tcp::endpoint(asio::ip::address_v4::loopback(), 0);
}

void record_inspector(SessionId session, const std::optional<asio::ip::tcp::endpoint>& address) {
    // Without an address the session's entry is removed, so one left by an earlier build does not
    // point at an inspector that is gone.
    if (!address) {
        registry::inspector_registry_remove(session);
        return;
    }
    const std::string text = tarvex_script::script_runtime::address_text(*address);
    logging::info(kLog,
                  "Script inspector for session {} listening at {} -- debug with: "
                  "tarvex_inspector {}",
                  session, text, text);
    registry::inspector_registry_insert(session, *address);
}

// Sorts each wanted specifier into running, with its version, or left out, with a reason. With `a`
// live at 1.2.0, `b` held back and a third specifier that does not parse, `a` is listed with
// 1.2.0, `b` with its stored reason and the third with an empty one.
registry::PackageBuildReport package_build_report(const std::vector<std::string>& wanted,
                                                  const LoadTallies& tallies,
                                                  const std::vector<IsolateId>& live,
                                                  const NotRunning& not_running) {
    std::map<PackageKey, std::string> running = tallies.loaded_versions;
    std::set<PackageKey> loaded = tallies.loaded_packages;
    for (const IsolateId& id : live) {
        if (const auto* own = std::get_if<IsolateId::Package>(&id.value)) {
            const PackageKey key = package_key(own->owner.view(), own->name.view());
            loaded.insert(key);
            // The version in a live isolate's id replaces one the main isolate's tally gave for
            // the same package.
            running.insert_or_assign(key, own->version.str());
        }
    }
    registry::PackageBuildReport report;
    for (const std::string& specifier : wanted) {
        const auto parsed = parse_specifier(specifier);
        const std::optional<PackageKey> key =
            parsed ? std::optional(package_key(parsed->owner, parsed->name)) : std::nullopt;
        if (key && loaded.contains(*key)) {
            // A package that is loaded but has no known version is not reported as left out; it
            // gets no running entry either.
            if (auto version = running.find(*key); version != running.end())
                report.running.insert_or_assign(specifier, version->second);
            continue;
        }
        // Looks up a reason only for a specifier that parsed, since the reasons are filed by
        // package key.
        const auto reason = key ? not_running.find(*key) : not_running.end();
        report.left_out.push_back(
            {.specifier = specifier,
             .reason = reason == not_running.end() ? std::string() : reason->second});
    }
    return report;
}

// A package no build of the session loaded was only ever imported on demand by running scripts:
// whether the new ones will is not known when a build ends, so it counts as loaded, and its
// widgets stay for its scripts to replace, as the user's own do. Without a history every
// package a build left out counts as not loaded.
bool loaded_or_on_demand(const BuiltPackageHistory* history, std::string_view owner,
                         std::string_view name) {
    using tarvex_platform::text::to_ascii_lowercase;
    // With a history, a package in it was loaded by some build and answers false, and one not in
    // it answers true. A null history answers false.
    return history && !history->contains({to_ascii_lowercase(owner), to_ascii_lowercase(name)});
}

Result<std::unique_ptr<EngineIsolate>>
start_main_isolate(const MainIsolateStart& start, const std::shared_ptr<ReadySet>& ready,
                   const std::shared_ptr<ParentSlot>& parent) {
    // The main isolate gets all grants. The callback table and the instance number come from the
    // same extensions, and both have to end up in the EngineIsolate below for callbacks to be
    // found and matched.
    IsolateExtensions extensions =
        build_script_extensions(start.shared, IsolateId{}, all_grants(), start.server_folder);
    auto runtime = tarvex_script::script_runtime::build_script_runtime({
        .extensions = std::move(extensions.extensions),
        .data_dir = start.server_folder,
        .inspector_address = start.inspector,
        .async_runtime = borrowed_io(start.io),
        .package_provider = start.provider,
        .https_imports = true,
        .import_mode = tarvex_records::script_packages::ImportMode::Any,
        .role = jsrt::runtime::RuntimeRole::UserMain,
        .start_inspector = start.config.start_inspector,
        .console = console_sink(id_text(IsolateId{})),
        .limits = user_runtime_limits(start.limits),
        .timer_slice = kIsolateTimerSlice,
        .tooling = start.config.tooling,
    });
    if (!runtime) return std::unexpected(std::move(runtime.error()));
    // Records the runtime's address, not the requested one, which may have asked for port 0.
    record_inspector(start.session.id, runtime->inspector_address);
    // `turns` is left null, so the main isolate is polled on the session's thread.
    return std::make_unique<EngineIsolate>(EngineIsolate{
        .runtime = std::move(*runtime),
        .compiled = {},
        .callbacks = std::move(extensions.callbacks),
        .waker = make_isolate_waker(ready, parent, IsolateId{}),
        .instance = extensions.instance,
    });
}

// Makes an engine in a fixed order: folder and server modules, shared tables, main packages, the
// main isolate or its deferral, then the engine object and the start of the sandboxed loads. A
// missing home, a bad server path or a runtime that cannot be made fails the build; modules that
// do not load are reported and the engine still comes up.
Result<std::unique_ptr<ScriptEngine>> build_engine(const ScriptSession& session,
                                                   std::function<void()> wake,
                                                   const EngineConfig& program_config,
                                                   BuiltPackageHistory* history) {
    if (session.home.empty()) return std::unexpected(Error("no home folder for the script engine"));
    // Secret parameters count as set when this session's server holds them.
    EngineConfig config = program_config;
    // Built from the program's configuration and stored in the copy, so the lookup for this server
    // does not leak into other sessions' builds.
    config.has_secret =
        session_secret_lookup(session.home, session.server_name.view(), program_config);
    auto server_folder =
        tarvex_records::script_packages::home_path_join(session.home, session.server_name.view());
    if (!server_folder) return std::unexpected(std::move(server_folder.error()));

    auto ready = std::make_shared<ReadySet>();
    auto parent = std::make_shared<ParentSlot>();
    // Wakers fire on whatever thread finished the work (the tooling's, an op's); the run loop's
    // wake-up belongs to the runtime thread.
    parent->set(
        [wake = std::move(wake), executor = session.executor] { asio::post(executor, wake); });
    asio::io_context& io = io_of(session);
    ServerModules modules =
        load_server_modules(session.home, session.server_name.view(), io, config.tooling);
    // Copied before make_main_packages removes held-back packages from `modules`; the report has
    // to cover those as well.
    std::vector<std::string> wanted = modules.trusted_packages;
    wanted.insert(wanted.end(), modules.sandboxed_packages.begin(),
                  modules.sandboxed_packages.end());
    EngineTables tables = make_engine_tables(session);
    const tarvex_records::settings::Settings settings =
        tarvex_records::settings::settings_load(session.home);
    const tarvex_records::settings::ScriptLimits& limits = settings.script_limits;
    // Holds references, among them one to the local `config`. Whatever lives on after this
    // function must copy what it needs, as MainIsolateStart does with the configuration.
    BuildContext build{
        .session = *tables.session,
        .io = io,
        .config = config,
        .provider_factory = session_provider_factory(session, config),
        .server_folder = *server_folder,
        .shared = engine_shared_handles(tables, config),
        .declaring = admit_declared_handles(session.catalogue, modules.typings_packages),
        .limits = limits,
    };

    NotRunning not_running;
    // Runs before the deferral check and the module load, which then see only the trusted packages
    // that can run.
    IsolatePackages main_packages = make_main_packages(build, modules, not_running);
    auto main_start = std::make_unique<MainIsolateStart>(MainIsolateStart{
        .session = build.session,
        .io = build.io,
        .config = config,
        .shared = build.shared,
        .server_folder = *server_folder,
        .provider = main_packages.provider,
        .limits = limits,
        .inspector = inspector_address(settings),
    });
    LoadTallies tallies;
    std::unique_ptr<EngineIsolate> main;
    // Without a server folder the runtime cannot be made: that is shown at the start, as before.
    std::error_code no_folder;
    // Deferral needs all of this at once: no modules, no trusted packages, no inspector address or
    // inspector start asked for, and an existing server folder. One user module is enough to make
    // the isolate now.
    if (modules.modules.empty() && modules.trusted_packages.empty() && !main_start->inspector &&
        !config.start_inspector && std::filesystem::is_directory(*server_folder, no_folder)) {
        // No isolate means no inspector, so the session's old entry goes.
        record_inspector(session.id, std::nullopt);
    } else {
        auto made = start_main_isolate(*main_start, ready, parent);
        if (!made) {
            return std::unexpected(Error("Failed to create JS runtime", std::move(made.error())));
        }
        main = std::move(*made);
        auto loaded = load_package_module_set(
            main->runtime, build.io,
            {.module_specifiers = modules.modules, .package_specifiers = modules.trusted_packages},
            config.module_set_deadline);
        if (loaded) {
            logging::info(kLog, "Loaded {} module(s) into main for session {}", loaded->size(),
                          session.id);
            collect_loaded_package_labels(*loaded, tallies);
        } else if (auto stop = main->runtime.worker->take_stop()) {
            std::ignore = report_script_stop(session, IsolateId{}, *stop, limits);
        } else {
            const std::string failure =
                "[packages] failed to load modules \u2014 " + loaded.error().full_text();
            engine_report_not_running(session, failure);
            // The set failed as a whole, so each trusted package gets the same text. try_emplace
            // leaves alone a reason stored earlier for a package that was held back.
            for (const std::string& specifier : modules.trusted_packages) {
                if (auto parsed = parse_specifier(specifier))
                    not_running.try_emplace(package_key(parsed->owner, parsed->name), failure);
            }
        }
        if (main_packages.provider) {
            warn_package_code_import(session, *main_packages.provider, *tables.home_isolates,
                                     IsolateId{}, build.declaring);
        }
    }
    // The tables given here are the ones the shared handles were made from, so the engine sees the
    // subscribers its isolates' operations add.
    auto engine = std::make_unique<SessionScriptEngine>(tables, ready, parent, limits);
    engine->use_tooling(config.tooling);
    if (main) {
        engine->add_isolate(IsolateId{}, std::move(main));
    } else {
        // The first call that goes through find_or_start makes the isolate.
        engine->defer_main(std::move(main_start));
    }

    SessionScriptEngine::StartEnd end{
        .main_tallies = std::move(tallies),
        .main_lists = main_packages.lists,
        .server_folder = *server_folder,
        .history = history,
        .on_built = config.on_built,
        .wanted = std::move(wanted),
        .not_running = std::move(not_running),
        .on_packages_built = config.on_packages_built,
    };
    // With nothing to load the start ends here, inside the build. The echo prints one line per
    // package, so it says nothing when the list is empty.
    if (modules.sandboxed_packages.empty() || !build.provider_factory) {
        echo_no_package_backend(session, modules.sandboxed_packages);
        engine->end_start(std::move(end));
    } else {
        // The session connects and takes commands while the packages load.
        engine->load_packages(std::make_unique<SandboxedLoads>(build, modules.sandboxed_packages,
                                                               [parent] { parent->wake(); }),
                              std::move(end));
    }
    return engine;
}

} // namespace

// Without a history the build cannot tell a package imported on demand from one that was dropped,
// and a failure is returned to the caller instead of being shown.
Result<std::unique_ptr<ScriptEngine>> build_session_engine(const ScriptSession& session,
                                                           std::function<void()> wake,
                                                           const EngineConfig& program_config) {
    return build_engine(session, std::move(wake), program_config, nullptr);
}

ScriptEngineFactory script_engine_factory(EngineConfig config) {
    // One factory per session: its builds share the history.
    return [config = std::move(config), history = std::make_shared<BuiltPackageHistory>()](
               const ScriptSession& session,
               std::function<void()> wake) -> std::unique_ptr<ScriptEngine> {
        // The history outlives single engines: a rebuild gets a new engine but the same set, which
        // is how a package loaded by the first build and dropped by the second is recognised.
        auto built = build_engine(session, std::move(wake), config, history.get());
        if (built) return std::move(*built);
        logging::warn(kLog, "session {}: scripts not started: {}", session.id,
                      built.error().full_text());
        session.output.echo(built.error().full_text(), Color::Warn{});
        // on_built is told even though no engine came up. Nothing is loaded, so the version is
        // ignored and the history decides: packages an earlier build loaded answer false, others
        // count as imported on demand.
        if (config.on_built) {
            config.on_built([history = history.get()](std::string_view owner, std::string_view name,
                                                      std::string_view) {
                return loaded_or_on_demand(history, owner, name);
            });
        }
        // The caller gets a working object rather than null, so a session whose scripts failed to
        // start goes on without them.
        return std::make_unique<NoScriptEngine>();
    };
}

} // namespace tarvex_engine
