#pragma once

#include <string>

namespace tarvex_jsrt::v8_process {

/// What the runtime reports about itself to scripts and to package resolution: always the real
/// engine and the real machine, never a pretended one.
struct HostInfo {
    std::string v8_version;   ///< e.g. "10.2.154.26-node.37"
    std::string os;           ///< "linux"
    std::string architecture; ///< the processor as the kernel names it, e.g. "x86_64", "aarch64"
    std::string target;       ///< architecture + "-unknown-linux-gnu"
};

/// The host's information; V8 must be initialised. Computed once, then copied.
[[nodiscard]] HostInfo host_info();

} // namespace tarvex_jsrt::v8_process
