#pragma once

#include "error/error.hpp"

#include <cassert>
#include <expected>
#include <memory>
#include <unordered_map>
#include <utility>

namespace tarvex_jsrt::runtime {

/// The per-runtime state that ops share: at most one value per type. Owned by its runtime and
/// touched only on the runtime's thread. Values are reached through borrows so that an op which
/// calls back into script cannot have a second op change the same value under it: a conflicting
/// borrow fails with an error the op turns into a script `Error`, never a crash.
class OpState {
    struct Slot {
        virtual ~Slot() = default;
        int borrows = 0; // > 0: shared borrows; -1: one exclusive borrow
    };
    template <typename T> struct SlotOf final : Slot {
        explicit SlotOf(T v) : value(std::move(v)) {}
        T value;
    };
    // One address per type, stable across translation units (an inline variable), so no RTTI.
    template <typename T> static inline const char kKey = 0;

public:
    /// Access to one value for as long as the borrow lives. Exclusive when `T` is non-const.
    template <typename T> class Borrow {
    public:
        Borrow(Borrow&& other) noexcept
            : slot_(std::exchange(other.slot_, nullptr)), value_(other.value_) {}
        Borrow(const Borrow&) = delete;
        Borrow& operator=(const Borrow&) = delete;
        Borrow& operator=(Borrow&&) = delete;
        ~Borrow() {
            if (!slot_) return;
            if constexpr (std::is_const_v<T>) {
                --slot_->borrows;
            } else {
                slot_->borrows = 0;
            }
        }
        T& operator*() const { return *value_; }
        T* operator->() const { return value_; }

    private:
        friend class OpState;
        Borrow(Slot* slot, T* value) : slot_(slot), value_(value) {}
        Slot* slot_;
        T* value_;
    };

    OpState() = default;
    OpState(const OpState&) = delete;
    OpState& operator=(const OpState&) = delete;

    /// Stores `value`, replacing the value of that type; the slot must not be borrowed.
    template <typename T> void put(T value) {
        auto& slot = slots_[&kKey<T>];
        assert((!slot || slot->borrows == 0) && "replacing a borrowed op state value");
        slot = std::make_unique<SlotOf<T>>(std::move(value));
    }

    template <typename T> [[nodiscard]] bool has() const { return slots_.contains(&kKey<T>); }

    /// Removes the value of type `T`; false when there was none. It must not be borrowed.
    template <typename T> bool remove() {
        auto found = slots_.find(&kKey<T>);
        if (found == slots_.end()) return false;
        assert(found->second->borrows == 0 && "removing a borrowed op state value");
        slots_.erase(found);
        return true;
    }

    /// Shared read access; fails while an exclusive borrow is held or when absent.
    template <typename T> [[nodiscard]] tarvex_platform::Result<Borrow<const T>> borrow() {
        SlotOf<T>* slot = find<T>();
        if (!slot) return std::unexpected(missing_error());
        if (slot->borrows < 0) return std::unexpected(conflict_error());
        ++slot->borrows;
        return Borrow<const T>(slot, &slot->value);
    }

    /// Exclusive access; fails while any other borrow is held or when absent.
    template <typename T> [[nodiscard]] tarvex_platform::Result<Borrow<T>> borrow_mut() {
        SlotOf<T>* slot = find<T>();
        if (!slot) return std::unexpected(missing_error());
        if (slot->borrows != 0) return std::unexpected(conflict_error());
        slot->borrows = -1;
        return Borrow<T>(slot, &slot->value);
    }

    /// Drops every value; used at teardown, before the isolate goes, since values may hold
    /// V8 handles.
    void clear() { slots_.clear(); }

private:
    template <typename T> SlotOf<T>* find() {
        auto found = slots_.find(&kKey<T>);
        if (found == slots_.end()) return nullptr;
        return static_cast<SlotOf<T>*>(found->second.get());
    }
    static tarvex_platform::Error conflict_error();
    static tarvex_platform::Error missing_error();

    std::unordered_map<const void*, std::unique_ptr<Slot>> slots_;
};

} // namespace tarvex_jsrt::runtime
