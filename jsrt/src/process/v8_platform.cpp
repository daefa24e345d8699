#include "process/v8_platform.hpp"

#include "logging/log.hpp"

#include <libplatform/libplatform.h>
#include <v8.h>

#include <cassert>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace tarvex_jsrt::process {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_jsrt::process"};

// Import assertions and attributes let `import data from "./x.json" assert { type: "json" }`
// and its newer form `with { type: "json" }` (which TypeScript keeps as written) parse; the
// loader decides the module type from the source, so either is only accepted.
constexpr char kV8Flags[] = "--harmony-import-assertions --harmony-import-attributes";

std::unique_ptr<v8::Platform>& platform_slot() {
    // Lives until the process ends: isolates on any thread may use it.
    static std::unique_ptr<v8::Platform> platform;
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

void initialize_v8_platform() {
    static std::once_flag once;
    std::call_once(once, [] {
        v8::V8::SetFlagsFromString(kV8Flags);
        platform_slot() = v8::platform::NewDefaultPlatform();
        v8::V8::InitializeICU();
        v8::V8::InitializePlatform(platform_slot().get());
        v8::V8::Initialize();
        logging::info(kLog, "v8 {} initialised", v8::V8::GetVersion());
    });
}

v8::Platform& v8_platform() {
    assert(platform_slot() && "initialize_v8_platform must run first");
    return *platform_slot();
}

void install_fatal_error_hooks(v8::Isolate* isolate) {
    isolate->SetFatalErrorHandler(on_fatal_error);
    isolate->SetOOMErrorHandler(on_out_of_memory);
}

} // namespace tarvex_jsrt::process
