#pragma once

#include <v8-function.h>
#include <v8-persistent-handle.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarvex_jsrt::handles {

/// A runtime's persistent script functions, addressed by position. Lives in the runtime's op
/// state, on its thread; the runtime drops it before its isolate. A freed slot is reused by a
/// later push, so positions stay small however many functions come and go; the position of a
/// function that is still held never changes.
class FunctionTable {
public:
    FunctionTable();

    /// Keeps `function` in the first free slot, or a new one; returns its position.
    std::size_t push(v8::Isolate* isolate, v8::Local<v8::Function> function);
    /// The function at `position`, or empty when there is none or it was freed.
    [[nodiscard]] v8::MaybeLocal<v8::Function> get(v8::Isolate* isolate, std::size_t position);
    /// Frees the slot at `position` at once: its handle is released and the slot may be reused.
    void remove(std::size_t position);
    /// A hold on the slot at `position`: when its last copy is gone the slot is freed as by
    /// `remove`, at the table's next push or get. Take one per slot and copy it; a held slot is
    /// not removed otherwise. Copies may end on any thread; a hold that outlives the table
    /// does nothing.
    [[nodiscard]] std::shared_ptr<const void> hold(std::size_t position);
    /// Slots, held or free.
    [[nodiscard]] std::size_t size() const { return functions_.size(); }

private:
    struct Ended;
    struct Hold;
    // Frees the slots whose holds ended since the last call.
    void collect();

    std::vector<v8::Global<v8::Function>> functions_;
    std::vector<std::size_t> free_;
    std::shared_ptr<Ended> ended_;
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
