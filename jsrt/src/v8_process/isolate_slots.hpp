#pragma once

#include <cstdint>

namespace tarvex_jsrt::v8_process {

/// The embedder data slots of every isolate the host creates, so callbacks that receive only an
/// isolate find their runtime's parts.
enum IsolateSlot : std::uint32_t {
    kRuntimeContextSlot = 0,
    kModuleMapSlot = 1,
};

} // namespace tarvex_jsrt::v8_process
