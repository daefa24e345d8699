#pragma once

#include <cassert>
#include <memory>

namespace tarvex_ui::windows {

/// A value of `T` on the heap, with value semantics: a copy copies the value, a move takes it
/// and leaves the source empty. `T` may be incomplete where a box is held, copied or moved:
/// the special members are defined in `box_impl.hpp` and instantiated once, beside `T`, so
/// only that file compiles the copies and destructors of `T`.
template <typename T> class Box {
public:
    using Value = T;

    // Implicit, so a window's value turns into its box where a box is wanted.
    Box(T value);
    Box(const Box& other);
    Box(Box&& other) noexcept;
    Box& operator=(const Box& other);
    Box& operator=(Box&& other) noexcept;
    ~Box();

    /// The value; a moved-from box has none.
    [[nodiscard]] T& get() {
        assert(value_ && "a moved-from box is read");
        return *value_;
    }
    [[nodiscard]] const T& get() const {
        assert(value_ && "a moved-from box is read");
        return *value_;
    }
    T& operator*() { return get(); }
    const T& operator*() const { return get(); }
    T* operator->() { return &get(); }
    const T* operator->() const { return &get(); }

private:
    std::unique_ptr<T> value_;
};

} // namespace tarvex_ui::windows

/// Declares, at global scope, that the boxes of window `ns`'s `State` and `Envelope` are
/// compiled once, in its window.cpp: a source that includes the members' definitions for a box
/// of its own does not compile these again (nor needs their types complete).
#define TARVEX_BOXES_COMPILED_APART(ns)                                                            \
    extern template class ::tarvex_ui::windows::Box<ns::State>;                                    \
    extern template class ::tarvex_ui::windows::Box<ns::Envelope>
