#pragma once

#include "pane_grid/layout.hpp"

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvex_toolkit::pane_grid {

/// The arrangement an application keeps of its own: leaves hold its data (a session key, a
/// pane kind), splits an axis and a ratio.
template <typename T> struct Configuration {
    std::optional<T> pane;
    SplitAxis axis = SplitAxis::Vertical;
    float ratio = 0.5f;
    std::vector<Configuration> sides; ///< two for a split, none for a pane

    static Configuration leaf(T value) {
        Configuration configuration;
        configuration.pane = std::move(value);
        return configuration;
    }
    static Configuration split(SplitAxis axis, float ratio, Configuration first,
                               Configuration second) {
        Configuration configuration;
        configuration.axis = axis;
        configuration.ratio = ratio;
        configuration.sides.push_back(std::move(first));
        configuration.sides.push_back(std::move(second));
        return configuration;
    }
};

/// A new split of two built sides; a ratio outside [0, 1] is clamped, one that is no number
/// halves.
[[nodiscard]] Layout::Node split_node(SplitId id, SplitAxis axis, float ratio, Layout::Node first,
                                      Layout::Node second);

/// A pane grid's state: the layout and each pane's data. Building one gives fresh pane and
/// split ids.
template <typename T> class State {
public:
    explicit State(T first) : layout_(Layout::fresh_pane()) {
        data_.emplace(layout_.panes().front(), std::move(first));
    }
    explicit State(Configuration<T> configuration) : layout_(build(std::move(configuration))) {}

    const Layout& layout() const { return layout_; }
    /// A copy of the layout for a view to hand to the pane grid element.
    std::shared_ptr<const Layout> snapshot() const { return std::make_shared<Layout>(layout_); }

    const T* get(PaneId pane) const {
        auto found = data_.find(pane);
        return found == data_.end() ? nullptr : &found->second;
    }
    T* get(PaneId pane) {
        auto found = data_.find(pane);
        return found == data_.end() ? nullptr : &found->second;
    }
    /// Panes in layout order with their data.
    std::vector<std::pair<PaneId, const T*>> panes() const {
        std::vector<std::pair<PaneId, const T*>> panes;
        for (PaneId pane : layout_.panes()) {
            panes.emplace_back(pane, get(pane));
        }
        return panes;
    }

    std::optional<std::pair<PaneId, SplitId>> split(SplitAxis axis, PaneId pane, T value) {
        auto added = layout_.split(axis, pane);
        if (added) data_.emplace(added->first, std::move(value));
        return added;
    }
    /// Removes a pane and hands back its data; nothing for the last pane or an unknown one.
    std::optional<T> close(PaneId pane) {
        if (!layout_.close(pane)) return std::nullopt;
        auto node = data_.extract(pane);
        return std::move(node.mapped());
    }
    bool swap(PaneId a, PaneId b) { return layout_.swap(a, b); }
    bool resize(SplitId split, double ratio) { return layout_.resize(split, ratio); }
    bool drop(PaneId pane, const Target& target) { return layout_.drop(pane, target); }
    void maximize(PaneId pane) { layout_.maximize(pane); }
    void restore() { layout_.restore(); }
    std::optional<PaneId> maximized() const { return layout_.maximized(); }

private:
    Layout build(Configuration<T> configuration) {
        return Layout(node_of(std::move(configuration)));
    }
    Layout::Node node_of(Configuration<T> configuration) {
        if (configuration.pane || configuration.sides.size() != 2) {
            const PaneId id = Layout::fresh_pane();
            if (configuration.pane) data_.emplace(id, std::move(*configuration.pane));
            return Layout::Node{id};
        }
        // The split's id comes before its sides', as the ids were always handed out.
        const SplitId id = Layout::fresh_split();
        Layout::Node first = node_of(std::move(configuration.sides[0]));
        Layout::Node second = node_of(std::move(configuration.sides[1]));
        return split_node(id, configuration.axis, configuration.ratio, std::move(first),
                          std::move(second));
    }

    std::map<PaneId, T> data_;
    Layout layout_;
};

} // namespace tarvex_toolkit::pane_grid
