#pragma once

#include "event_loop/waker.hpp"

#include <v8-local-handle.h>
#include <v8-persistent-handle.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace tarvex_jsrt::handles {

class SharedHandleTable;

/// A reference to a script value that other threads may hold, copy and drop (the GUI keeps
/// widget callbacks this way). It never touches V8: the value sits in its runtime's table, and
/// dropping the last copy queues the release back to the runtime's thread. After the runtime is
/// gone, dropping is a no-op.
class SharedHandle {
public:
    SharedHandle() = default;
    [[nodiscard]] explicit operator bool() const { return token_ != nullptr; }

private:
    friend class SharedHandleTable;
    struct ReleaseQueue {
        std::mutex mutex;
        std::vector<std::uint64_t> released;
        std::shared_ptr<event_loop::WakeSlot> wake;
    };
    struct Token {
        Token(std::uint64_t i, std::weak_ptr<ReleaseQueue> q) : id(i), queue(std::move(q)) {}
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        std::uint64_t id;
        std::weak_ptr<ReleaseQueue> queue;
        ~Token();
    };
    explicit SharedHandle(std::shared_ptr<const Token> token) : token_(std::move(token)) {}
    std::shared_ptr<const Token> token_;
};

/// The runtime side of shared handles: holds the persistent values, on the runtime's thread.
class SharedHandleTable {
public:
    /// `wake` is told when a handle was dropped, so the owner drains the queue soon.
    explicit SharedHandleTable(std::shared_ptr<event_loop::WakeSlot> wake);
    SharedHandleTable(const SharedHandleTable&) = delete;
    SharedHandleTable& operator=(const SharedHandleTable&) = delete;

    [[nodiscard]] SharedHandle share(v8::Isolate* isolate, v8::Local<v8::Value> value);
    /// The value, or empty when `handle` belongs to another table.
    [[nodiscard]] v8::MaybeLocal<v8::Value> get(v8::Isolate* isolate,
                                                const SharedHandle& handle) const;
    /// Releases the values whose handles were dropped since the last call; returns how many.
    std::size_t release_dropped();
    [[nodiscard]] std::size_t size() const { return values_.size(); }

private:
    std::shared_ptr<SharedHandle::ReleaseQueue> queue_;
    std::unordered_map<std::uint64_t, v8::Global<v8::Value>> values_;
    std::uint64_t next_id_ = 1;
};

} // namespace tarvex_jsrt::handles
