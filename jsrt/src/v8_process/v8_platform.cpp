#include "v8_process/v8_platform.hpp"

#include "logging/log.hpp"

#include <libplatform/libplatform.h>
#include <v8.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>

namespace tarvex_jsrt::v8_process {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_jsrt::v8_process"};

// Import assertions and attributes let `import data from "./x.json" assert { type: "json" }`
// and its newer form `with { type: "json" }` (which TypeScript keeps as written) parse; the
// loader decides the module type from the source, so either is only accepted.
constexpr char kV8Flags[] = "--harmony-import-assertions --harmony-import-attributes";

std::mutex listeners_mutex;
std::unordered_map<v8::Isolate*, ForegroundTaskListener> listeners;

void notify_foreground_task(v8::Isolate* isolate, double delay_seconds) {
    ForegroundTaskListener listener;
    {
        std::lock_guard lock(listeners_mutex);
        auto found = listeners.find(isolate);
        if (found == listeners.end()) return;
        listener = found->second;
    }
    listener(std::chrono::duration<double>(delay_seconds));
}

// V8 queues foreground tasks and leaves running them to whoever pumps the isolate's queue;
// this runner tells the isolate's owner, so a task posted while its thread sleeps is run.
class WakingTaskRunner : public v8::TaskRunner {
public:
    WakingTaskRunner(std::shared_ptr<v8::TaskRunner> inner, v8::Isolate* isolate)
        : inner_(std::move(inner)), isolate_(isolate) {}

    void PostTask(std::unique_ptr<v8::Task> task) override {
        inner_->PostTask(std::move(task));
        notify_foreground_task(isolate_, 0);
    }
    void PostNonNestableTask(std::unique_ptr<v8::Task> task) override {
        inner_->PostNonNestableTask(std::move(task));
        notify_foreground_task(isolate_, 0);
    }
    void PostDelayedTask(std::unique_ptr<v8::Task> task, double delay_in_seconds) override {
        inner_->PostDelayedTask(std::move(task), delay_in_seconds);
        notify_foreground_task(isolate_, delay_in_seconds);
    }
    void PostNonNestableDelayedTask(std::unique_ptr<v8::Task> task,
                                    double delay_in_seconds) override {
        inner_->PostNonNestableDelayedTask(std::move(task), delay_in_seconds);
        notify_foreground_task(isolate_, delay_in_seconds);
    }
    void PostIdleTask(std::unique_ptr<v8::IdleTask> task) override {
        inner_->PostIdleTask(std::move(task));
    }
    bool IdleTasksEnabled() override { return inner_->IdleTasksEnabled(); }
    bool NonNestableTasksEnabled() const override { return inner_->NonNestableTasksEnabled(); }
    bool NonNestableDelayedTasksEnabled() const override {
        return inner_->NonNestableDelayedTasksEnabled();
    }

private:
    std::shared_ptr<v8::TaskRunner> inner_;
    v8::Isolate* isolate_;
};

// Two default platforms: one without worker threads for the foreground runners (made waking),
// the clock, tracing and the rest, and one whose workers take the background tasks, made when
// V8 first asks for them. A process that never makes an isolate starts none of them.
class WakingPlatform : public v8::Platform {
public:
    WakingPlatform() : front_(v8::platform::NewSingleThreadedDefaultPlatform()) {}

    // What pumps the foreground runners and is told of an isolate's end.
    v8::Platform& front() { return *front_; }

    v8::PageAllocator* GetPageAllocator() override { return front_->GetPageAllocator(); }
    v8::ZoneBackingAllocator* GetZoneBackingAllocator() override {
        return front_->GetZoneBackingAllocator();
    }
    void OnCriticalMemoryPressure() override { front_->OnCriticalMemoryPressure(); }
    bool OnCriticalMemoryPressure(size_t length) override {
        return front_->OnCriticalMemoryPressure(length);
    }
    int NumberOfWorkerThreads() override { return workers().NumberOfWorkerThreads(); }
    std::shared_ptr<v8::TaskRunner> GetForegroundTaskRunner(v8::Isolate* isolate) override {
        return std::make_shared<WakingTaskRunner>(front_->GetForegroundTaskRunner(isolate),
                                                  isolate);
    }
    void CallOnWorkerThread(std::unique_ptr<v8::Task> task) override {
        workers().CallOnWorkerThread(std::move(task));
    }
    void CallBlockingTaskOnWorkerThread(std::unique_ptr<v8::Task> task) override {
        workers().CallBlockingTaskOnWorkerThread(std::move(task));
    }
    void CallLowPriorityTaskOnWorkerThread(std::unique_ptr<v8::Task> task) override {
        workers().CallLowPriorityTaskOnWorkerThread(std::move(task));
    }
    void CallDelayedOnWorkerThread(std::unique_ptr<v8::Task> task,
                                   double delay_in_seconds) override {
        workers().CallDelayedOnWorkerThread(std::move(task), delay_in_seconds);
    }
    bool IdleTasksEnabled(v8::Isolate* isolate) override {
        return front_->IdleTasksEnabled(isolate);
    }
    std::unique_ptr<v8::JobHandle> PostJob(v8::TaskPriority priority,
                                           std::unique_ptr<v8::JobTask> job_task) override {
        return workers().PostJob(priority, std::move(job_task));
    }
    double MonotonicallyIncreasingTime() override { return front_->MonotonicallyIncreasingTime(); }
    double CurrentClockTimeMillis() override { return front_->CurrentClockTimeMillis(); }
    StackTracePrinter GetStackTracePrinter() override { return front_->GetStackTracePrinter(); }
    v8::TracingController* GetTracingController() override {
        return front_->GetTracingController();
    }
    void DumpWithoutCrashing() override { front_->DumpWithoutCrashing(); }

private:
    v8::Platform& workers() {
        std::call_once(workers_made_, [this] { workers_ = v8::platform::NewDefaultPlatform(); });
        return *workers_;
    }

    std::unique_ptr<v8::Platform> front_;
    std::once_flag workers_made_;
    // Ends before the front: its end joins the worker threads.
    std::unique_ptr<v8::Platform> workers_;
};

// V8 and its platform for the whole process, made by the first `initialize_v8_platform`. Every
// static that keeps an isolate starts V8 before it makes one, so it is made after this and gone
// before it; its end then takes V8 down in the order V8 needs: no isolate left, V8 disposed, then
// the platform, whose end joins the worker threads. Left to the order of static destructors,
// V8 was never disposed and kept pointing at the waking platform, freed while workers ran.
class ProcessPlatform {
public:
    ProcessPlatform() : state_(new State) {
        v8::V8::SetFlagsFromString(kV8Flags);
        v8::V8::InitializeICU();
        v8::V8::InitializePlatform(&state_->waking);
        v8::V8::Initialize();
        logging::info(kLog, "v8 {} initialised", v8::V8::GetVersion());
    }
    ProcessPlatform(const ProcessPlatform&) = delete;
    ProcessPlatform& operator=(const ProcessPlatform&) = delete;

    ~ProcessPlatform() {
        const int live = state_->live_isolates.load();
        if (live != 0) {
            // An isolate nobody disposed may still have workers on its heap: V8 and the
            // platform stay up for the rest of the exit, which ends those threads.
            logging::warn(kLog, "{} script isolates still live at exit; v8 is left running", live);
            return;
        }
        v8::V8::Dispose();
        v8::V8::DisposePlatform();
        delete state_;
    }

    v8::Platform& platform() { return state_->waking.front(); }
    void isolate_made() { state_->live_isolates.fetch_add(1); }
    int live_isolates() const { return state_->live_isolates.load(); }
    void isolate_disposed() { state_->live_isolates.fetch_sub(1); }

private:
    struct State {
        WakingPlatform waking;
        std::atomic<int> live_isolates{0};
    };
    // Left running, the state stays where the leak check finds it: this object is static.
    State* state_;
};

ProcessPlatform& process_platform() {
    static ProcessPlatform platform;
    return platform;
}

std::string current_thread_text() {
    std::ostringstream text;
    text << std::this_thread::get_id();
    return text.str();
}

[[noreturn]] void report_and_abort(const char* location, const char* message) {
    logging::error(kLog, "v8 fatal error on thread {} in {}: {}", current_thread_text(),
                   location ? location : "[unknown location]", message ? message : "");
    logging::flush();
    std::abort();
}

void on_fatal_error(const char* location, const char* message) {
    report_and_abort(location, message);
}

void on_out_of_memory(const char* location, bool is_heap_oom) {
    report_and_abort(location,
                     is_heap_oom ? "javascript heap out of memory" : "process out of memory");
}

} // namespace

std::string_view v8_flags() { return kV8Flags; }

void initialize_v8_platform() { (void)process_platform(); }

v8::Platform& v8_platform() { return process_platform().platform(); }

v8::Isolate* new_isolate(const v8::Isolate::CreateParams& params) {
    ProcessPlatform& platform = process_platform();
    v8::Isolate* isolate = v8::Isolate::New(params);
    platform.isolate_made();
    return isolate;
}

void dispose_isolate(v8::Isolate* isolate) {
    ProcessPlatform& platform = process_platform();
    v8::platform::NotifyIsolateShutdown(&platform.platform(), isolate);
    isolate->Dispose();
    platform.isolate_disposed();
}

int live_isolates() { return process_platform().live_isolates(); }

void set_foreground_task_listener(v8::Isolate* isolate, ForegroundTaskListener listener) {
    std::lock_guard lock(listeners_mutex);
    listeners[isolate] = std::move(listener);
}

void clear_foreground_task_listener(v8::Isolate* isolate) {
    ForegroundTaskListener dropped; // destroyed unlocked
    std::lock_guard lock(listeners_mutex);
    auto found = listeners.find(isolate);
    if (found == listeners.end()) return;
    dropped = std::move(found->second);
    listeners.erase(found);
}

void install_fatal_error_hooks(v8::Isolate* isolate) {
    isolate->SetFatalErrorHandler(on_fatal_error);
    isolate->SetOOMErrorHandler(on_out_of_memory);
}

} // namespace tarvex_jsrt::v8_process
