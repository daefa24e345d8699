#pragma once

#include <memory>
#include <utility>

namespace tarvex_maps::model {

/// Fields most records leave at their defaults, held behind one pointer: a record that has
/// none of them pays a pointer's 8 bytes. Reads as a `T` (the defaults when none is held); a
/// copy copies what is held.
template <typename T> class RareFields {
public:
    RareFields() = default;
    RareFields(const RareFields& other)
        : held_(other.held_ ? std::make_unique<T>(*other.held_) : nullptr) {}
    RareFields(RareFields&&) noexcept = default;
    RareFields& operator=(const RareFields& other) {
        if (this != &other) *this = RareFields(other);
        return *this;
    }
    RareFields& operator=(RareFields&&) noexcept = default;
    ~RareFields() = default;

    [[nodiscard]] const T& get() const { return held_ ? *held_ : defaults(); }

    /// The fields for a change, made from the defaults when none are held. Call `settle`
    /// after, so fields back at their defaults cost no block.
    [[nodiscard]] T& edit() {
        if (!held_) held_ = std::make_unique<T>();
        return *held_;
    }
    void settle() {
        if (held_ && *held_ == defaults()) held_.reset();
    }
    [[nodiscard]] bool held() const { return held_ != nullptr; }

    friend bool operator==(const RareFields& a, const RareFields& b) { return a.get() == b.get(); }

private:
    static const T& defaults() {
        static const T kDefaults{};
        return kDefaults;
    }

    std::unique_ptr<T> held_;
};

} // namespace tarvex_maps::model
