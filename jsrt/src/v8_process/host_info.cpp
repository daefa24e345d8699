/*
 * Asks V8 and the kernel once, on the first call, and hands out copies of the kept result; if
 * uname fails, the architecture is "unknown" and the target "unknown-unknown-linux-gnu".
 */
#include "v8_process/host_info.hpp"

#include <sys/utsname.h>
#include <v8.h>

namespace tarvex_jsrt::v8_process {
namespace {

std::string machine_name() {
    utsname names{};
    if (uname(&names) != 0) return "unknown";
    return names.machine;
}

} // namespace

HostInfo host_info() {
    static const HostInfo info = [] {
        std::string architecture = machine_name();
        return HostInfo{.v8_version = v8::V8::GetVersion(),
                        .os = "linux",
                        .architecture = architecture,
                        .target = architecture + "-unknown-linux-gnu"};
    }();
    return info;
}

} // namespace tarvex_jsrt::v8_process
