#pragma once

// The members of `Box`: included only where a window instantiates its boxes, once, with
// `template class Box<State>;`.

#include "windows/box.hpp"
#include "windows/window_update.hpp"

#include <utility>

namespace tarvex_ui::windows {

template <typename T> Box<T>::Box(T value) : value_(std::make_unique<T>(std::move(value))) {}

template <typename T>
Box<T>::Box(const Box& other)
    : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}

template <typename T> Box<T>::Box(Box&& other) noexcept = default;

template <typename T> Box<T>& Box<T>::operator=(const Box& other) {
    if (this != &other) *this = Box(other);
    return *this;
}

template <typename T> Box<T>& Box<T>::operator=(Box&& other) noexcept = default;

template <typename T> Box<T>::~Box() = default;

/// Turns each message of a window's task, element or subscription into its box: for `map`.
template <typename Envelope> auto boxing() {
    return [](auto message) { return Box<Envelope>(Envelope{std::move(message)}); };
}

/// A window's update with its task's messages boxed; the request as it was.
template <typename Envelope, typename Message, typename Request>
WindowUpdate<Box<Envelope>, Request> boxed_update(WindowUpdate<Message, Request> result) {
    return {.task = std::move(result.task).map(boxing<Envelope>()),
            .request = std::move(result.request)};
}

} // namespace tarvex_ui::windows
