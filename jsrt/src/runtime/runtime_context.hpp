#pragma once

#include "event_loop/pending_ops.hpp"
#include "event_loop/rejection_tracker.hpp"
#include "event_loop/script_error.hpp"
#include "event_loop/source_map.hpp"
#include "event_loop/timer_queue.hpp"
#include "event_loop/waker.hpp"
#include "handles/shared_handle.hpp"
#include "handles/wrapper.hpp"
#include "modules/module_map.hpp"
#include "runtime/host_relay.hpp"
#include "runtime/op_state.hpp"
#include "runtime/permissions.hpp"
#include "runtime/run_watch.hpp"
#include "web/blob_urls.hpp"
#include "web/broadcast_channel.hpp"
#include "web/console.hpp"
#include "web/local_storage.hpp"

#include <boost/asio/io_context.hpp>
#include <v8-context.h>
#include <v8-persistent-handle.h>
#include <v8-script.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarvex_jsrt::runtime {

/// Everything one runtime owns besides its isolate, reachable from V8 callbacks through the
/// isolate's data slot. Internal to jsrt. Members are destroyed in reverse order, all before
/// the isolate is disposed, since most hold V8 handles.
struct RuntimeContext {
    RuntimeContext(v8::Isolate* isolate, v8::Local<v8::Context> context,
                   boost::asio::io_context& io, std::shared_ptr<event_loop::WakeSlot> wake);

    /// The runtime of `isolate`; the isolate must belong to a runtime.
    static RuntimeContext& of(v8::Isolate* isolate);

    v8::Isolate* isolate;
    boost::asio::io_context& io;
    std::shared_ptr<event_loop::WakeSlot> wake;
    RuntimeRole role = RuntimeRole::UserMain;
    std::optional<PermissionSet> permissions;
    web::ConsoleSink console;
    std::optional<std::filesystem::path> webstorage_dir;
    std::optional<std::filesystem::path> cache_dir;
    /// What scripts read as `location`; absent: no such global.
    std::optional<std::string> location;

    v8::Global<v8::Context> context;
    OpState op_state;
    handles::WrapperRegistry wrappers;
    handles::SharedHandleTable shared_handles;
    event_loop::TimerQueue timers;
    /// Promises of async ops awaiting their answers; dropping it cancels the ops.
    event_loop::PendingOps pending_ops;
    event_loop::RejectionTracker rejections;
    /// Exceptions that escaped with no catcher (microtasks), in order, until the next poll.
    std::vector<event_loop::ScriptException> uncaught;
    std::unique_ptr<modules::ModuleMap> modules;
    /// Compiled classic scripts, by position.
    std::vector<v8::Global<v8::UnboundScript>> scripts;
    /// Opened on first use, so runtimes that never touch storage never open the file.
    std::optional<web::LocalStorage> local_storage;
    /// Messages between the runtime's `BroadcastChannel` objects.
    web::BroadcastBus broadcasts;
    /// What `URL.createObjectURL` made and has not been revoked.
    web::BlobUrls blob_urls;
    /// Times the runtime's runs and holds what stopped one; owned by the `Runtime`.
    RunWatch* watch = nullptr;
    /// The latest stop of a run the runtime made itself, until `Runtime::take_stop`.
    std::optional<RunStop> last_stop;
    /// Timers alive at once; absent: no limit.
    std::optional<std::uint32_t> timer_limit;
    /// How long one poll runs due timers; absent: until none is due.
    std::optional<std::chrono::microseconds> timer_slice;
    /// Bytes `localStorage` may hold; absent: no quota.
    std::optional<std::size_t> storage_quota;
    /// Parsed source maps by module URL; empty for URLs that have none (or a broken one).
    std::unordered_map<std::string, std::optional<event_loop::SourceMap>> source_maps;
    /// Run first when the runtime goes, in order: attachments that hold on to the isolate (a
    /// debugger) let go of it before anything else is dropped, whoever else still owns them.
    std::vector<std::function<void()>> teardown_hooks;
    /// Set for a runtime whose top-level code may run on another thread: its native calls
    /// come back to the owner through it.
    std::shared_ptr<HostRelay> relay;
};

} // namespace tarvex_jsrt::runtime
