#pragma once

#include <v8-function.h>
#include <v8-persistent-handle.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace tarvex_jsrt::handles {

/// A runtime's ordered list of persistent script functions, addressed by position. Lives in the
/// runtime's op state, on its thread; the runtime drops it before its isolate.
class FunctionTable {
public:
    /// Appends `function`; returns its position.
    std::size_t push(v8::Isolate* isolate, v8::Local<v8::Function> function);
    /// The function at `position`, or empty when there is none or it was removed.
    [[nodiscard]] v8::MaybeLocal<v8::Function> get(v8::Isolate* isolate,
                                                   std::size_t position) const;
    /// Frees the slot at `position`; positions of the others do not change.
    void remove(std::size_t position);
    [[nodiscard]] std::size_t size() const { return functions_.size(); }

private:
    std::vector<v8::Global<v8::Function>> functions_;
};

/// A fixed number of persistent functions under ever-growing ids: once `capacity` more were
/// added, the oldest is overwritten and its id no longer finds anything.
class FunctionRing {
public:
    /// `capacity` must not be 0.
    explicit FunctionRing(std::size_t capacity);

    std::uint64_t push(v8::Isolate* isolate, v8::Local<v8::Function> function);
    [[nodiscard]] v8::MaybeLocal<v8::Function> get(v8::Isolate* isolate, std::uint64_t id) const;

private:
    struct Slot {
        std::uint64_t id = 0;
        v8::Global<v8::Function> function;
    };
    std::vector<Slot> slots_;
    std::uint64_t next_id_ = 1;
};

} // namespace tarvex_jsrt::handles
