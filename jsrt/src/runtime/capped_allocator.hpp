#pragma once

#include <v8-array-buffer.h>

#include <atomic>
#include <cstddef>
#include <memory>

namespace v8 {
class Isolate;
} // namespace v8

namespace tarvex_jsrt::runtime {

/// An array buffer allocator that counts the bytes one isolate holds. An allocation past `cap`
/// fails (a RangeError for the script), sets `exceeded` and terminates the running script of
/// the isolate `attach_capped_allocator` named. Backing stores keep it alive, so it may outlive
/// its runtime; frees come from V8's background threads too. Internal to jsrt.
[[nodiscard]] std::shared_ptr<v8::ArrayBuffer::Allocator>
make_capped_allocator(std::size_t cap, std::shared_ptr<std::atomic<bool>> exceeded);

/// Names the isolate `allocator` (made by `make_capped_allocator`) serves, once it exists.
void attach_capped_allocator(v8::ArrayBuffer::Allocator& allocator, v8::Isolate* isolate);

} // namespace tarvex_jsrt::runtime
