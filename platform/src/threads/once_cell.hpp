#pragma once

#include <atomic>
#include <memory>

namespace tarvex_platform::threads {

/// A process-wide value that starts empty and is filled at most once; afterwards it is only
/// read. Filling and reading are safe from any thread without a lock. The value lives as long
/// as the cell, so a pointer from `get` stays valid until then.
template <typename T> class OnceCell {
public:
    OnceCell() = default;
    ~OnceCell() { delete value_.load(std::memory_order_acquire); }
    OnceCell(const OnceCell&) = delete;
    OnceCell& operator=(const OnceCell&) = delete;

    /// Stores `value` when the cell is empty; false (and `value` dropped) when it was filled.
    [[nodiscard]] bool set(T value) {
        auto fresh = std::make_unique<T>(std::move(value));
        const T* expected = nullptr;
        if (!value_.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel)) {
            return false;
        }
        fresh.release();
        return true;
    }

    /// The stored value, or null while the cell is empty.
    [[nodiscard]] const T* get() const { return value_.load(std::memory_order_acquire); }

private:
    std::atomic<const T*> value_{nullptr};
};

} // namespace tarvex_platform::threads
