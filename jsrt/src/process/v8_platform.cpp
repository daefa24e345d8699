#include "process/v8_platform.hpp"

#include <libplatform/libplatform.h>
#include <v8.h>

#include <memory>
#include <mutex>

namespace tarvex_jsrt::process {

void initialize_v8_platform() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The platform lives until the process ends: isolates on any thread may use it.
        static std::unique_ptr<v8::Platform> platform = v8::platform::NewDefaultPlatform();
        v8::V8::InitializeICU();
        v8::V8::InitializePlatform(platform.get());
        v8::V8::Initialize();
    });
}

} // namespace tarvex_jsrt::process
