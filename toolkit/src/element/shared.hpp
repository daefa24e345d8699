#pragma once

#include <memory>

namespace tarvex_toolkit::element {

/// An immutable value held by pointer, so elements stay small and a theme's styles are
/// shared by every element using them instead of copied into each. Compares by value, with
/// a fast path for the same instance.
template <typename T> class Shared {
public:
    /// The default value, shared by all.
    Shared() : value_(default_instance()) {}
    Shared(T value) : value_(std::make_shared<const T>(std::move(value))) {}
    Shared(std::shared_ptr<const T> value)
        : value_(value ? std::move(value) : default_instance()) {}

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }
    const T& get() const { return *value_; }

    bool operator==(const Shared& other) const {
        return value_ == other.value_ || *value_ == *other.value_;
    }

private:
    static const std::shared_ptr<const T>& default_instance() {
        static const std::shared_ptr<const T> instance = std::make_shared<const T>();
        return instance;
    }

    std::shared_ptr<const T> value_;
};

} // namespace tarvex_toolkit::element
