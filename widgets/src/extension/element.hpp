#pragma once

#include "element/node.hpp"
#include "error/error.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace tarvex_jsrt::handles {
struct WrapperType;
}

namespace tarvex_widgets::extension {

/// Builds the GUI element of one node with its whole subtree, anew on every call, on the GUI
/// thread; the controls in it produce the widget messages. It is released on whichever thread
/// lets go of it last, so everything it captures is immutable or safe to share between threads.
using RenderProcedure = std::function<tarvex_toolkit::element::NodePtr()>;

/// Runs its action once, when the last holder of the guard lets go, on that holder's thread.
/// Where an element frees per-view state of its own; the action must not throw.
class ReleaseGuard {
public:
    ReleaseGuard() = default;
    explicit ReleaseGuard(std::function<void()> action) : action_(std::move(action)) {}
    ReleaseGuard(const ReleaseGuard&) = delete;
    ReleaseGuard& operator=(const ReleaseGuard&) = delete;
    ~ReleaseGuard();

private:
    std::function<void()> action_;
};

/// One node of a widget tree, immutable once built. Copies share the render procedure and the
/// release guard; nothing is ever deep-copied. Holders: the script's host object, every parent
/// whose render procedure owns it, and every list it was pushed into.
struct Element {
    /// The host object's type tag and class name ("TarvexWidgetElement").
    static const tarvex_jsrt::handles::WrapperType kWrapperType;

    std::shared_ptr<const RenderProcedure> render;
    std::shared_ptr<ReleaseGuard> release;
    /// Levels from this node down to its deepest leaf, this node included.
    std::size_t depth = 1;
};

/// A leaf node, or a parent when `depth` comes from `depth_over` its children; the release
/// guard is empty.
[[nodiscard]] Element make_element(RenderProcedure render, std::size_t depth = 1);

/// The depth of a node over `children`. Fails with "widgets: element tree deeper than 256
/// levels" when the node would pass the limit.
[[nodiscard]] tarvex_platform::Result<std::size_t> depth_over(std::span<const Element> children);

/// Children collected for a layout node until its builder takes them. Lives on the session's
/// runtime thread only; operations on it never nest.
class ElementList {
public:
    /// The host object's type tag and class name ("TarvexWidgetElementList").
    static const tarvex_jsrt::handles::WrapperType kWrapperType;

    /// Appends a shared copy of `element`.
    void push(Element element);
    /// Moves the elements out in push order, leaving the list empty and usable.
    [[nodiscard]] std::vector<Element> take();
    [[nodiscard]] std::size_t size() const { return items_.size(); }
    [[nodiscard]] std::span<const Element> items() const { return items_; }

private:
    std::vector<Element> items_;
};

} // namespace tarvex_widgets::extension
