#pragma once

#include <memory>
#include <utility>

namespace tarvex_core::session::runtime {

/// A value kept on the heap, so that a variant with it among its alternatives stays as small as
/// its other ones. Behaves as the value: copies copy it. A moved-from box holds nothing and may
/// only be assigned to or destroyed.
template <typename T> class Boxed {
public:
    // Implicit, so a variant's boxed kinds are made from their values like its other kinds.
    Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {} // NOLINT
    Boxed(const Boxed& other) : value_(copy_of(other)) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) {
        if (this != &other) value_ = copy_of(other);
        return *this;
    }
    Boxed& operator=(Boxed&&) noexcept = default;
    ~Boxed() = default;

    [[nodiscard]] T& operator*() { return *value_; }
    [[nodiscard]] const T& operator*() const { return *value_; }
    [[nodiscard]] T* operator->() { return value_.get(); }
    [[nodiscard]] const T* operator->() const { return value_.get(); }

private:
    static std::unique_ptr<T> copy_of(const Boxed& other) {
        return other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    }

    std::unique_ptr<T> value_;
};

} // namespace tarvex_core::session::runtime
