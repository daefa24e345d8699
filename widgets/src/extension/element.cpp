#include "extension/element.hpp"

#include "extension/limits.hpp"
#include "handles/wrapper.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tarvex_widgets::extension {

// The tags are these objects' addresses, so no other kind of wrapper can carry them.
const tarvex_jsrt::handles::WrapperType Element::kWrapperType{"TarvexWidgetElement",
                                                              "expected Element"};
const tarvex_jsrt::handles::WrapperType ElementList::kWrapperType{"TarvexWidgetElementList",
                                                                  "expected ElementList"};

ReleaseGuard::~ReleaseGuard() {
    if (!action_) return;
    auto action = std::exchange(action_, nullptr);
    action();
}

Element make_element(RenderProcedure render, std::size_t depth) {
    return Element{.render = std::make_shared<const RenderProcedure>(std::move(render)),
                   .release = std::make_shared<ReleaseGuard>(),
                   .depth = depth};
}

tarvex_platform::Result<std::size_t> depth_over(std::span<const Element> children) {
    std::size_t deepest = 0;
    for (const Element& child : children) {
        deepest = std::max(deepest, child.depth);
    }
    if (deepest >= kMaxElementDepth) {
        return std::unexpected(tarvex_platform::Error(
            fmt::format("widgets: element tree deeper than {} levels", kMaxElementDepth)));
    }
    return deepest + 1;
}

void ElementList::push(Element element) { items_.push_back(std::move(element)); }

std::vector<Element> ElementList::take() { return std::exchange(items_, {}); }

} // namespace tarvex_widgets::extension
