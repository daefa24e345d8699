/*
 * A mutator here copies the current snapshot's map, edits the private copy and hands it to
 * publish, which numbers it one above the current version, stores it and then signals. remove and
 * set_enabled publish even when the key is absent, while remove_where stays silent when nothing
 * matched. Readers work on one loaded snapshot, so a write that happens meanwhile does not change
 * what they see.
 */
#include "widget/widget_root.hpp"

#include <cassert>
#include <utility>

namespace tarvex_widgets::widget {

WidgetRoot::WidgetRoot(VersionSignal signal)
    : cell_(std::make_shared<SnapshotCell>(std::make_shared<const WidgetSnapshot>())),
      signal_(std::move(signal)) {
    assert(signal_ && "a widget registry needs its version signal");
}

void WidgetRoot::upsert(WidgetKey key, std::shared_ptr<const extension::RenderProcedure> render,
                        std::optional<std::int32_t> target) {
    auto widgets = snapshot()->widgets;
    const auto found = widgets.find(key);
    // Read before insert_or_assign overwrites the entry that found points at; a key not yet
    // present starts enabled.
    const bool enabled = found == widgets.end() || found->second.enabled;
    widgets.insert_or_assign(std::move(key), MountedWidget{target, std::move(render), enabled});
    publish(std::move(widgets));
}

void WidgetRoot::remove(const WidgetKey& key) {
    auto widgets = snapshot()->widgets;
    widgets.erase(key);
    publish(std::move(widgets));
}

std::size_t WidgetRoot::remove_where(const std::function<bool(const WidgetKey&)>& drop) {
    auto widgets = snapshot()->widgets;
    const std::size_t removed =
        std::erase_if(widgets, [&](const auto& entry) { return drop(entry.first); });
    if (removed > 0) publish(std::move(widgets));
    return removed;
}

void WidgetRoot::set_enabled(const WidgetKey& key, bool enabled) {
    auto widgets = snapshot()->widgets;
    const auto found = widgets.find(key);
    if (found != widgets.end()) found->second.enabled = enabled;
    publish(std::move(widgets));
}

bool WidgetRoot::exists(const WidgetKey& key) const { return snapshot()->widgets.contains(key); }

std::vector<std::string> WidgetRoot::names_of(std::string_view creator) const {
    // Held in a local because the loop's iterators point into this snapshot's map, which a
    // concurrent publish could otherwise free.
    const std::shared_ptr<const WidgetSnapshot> current = snapshot();
    std::vector<std::string> names;
    // The creator's keys are contiguous, starting at its empty name.
    for (auto it = current->widgets.lower_bound(WidgetKey{std::string(creator), {}});
         it != current->widgets.end() && it->first.creator == creator; ++it) {
        names.push_back(it->first.name);
    }
    return names;
}

std::shared_ptr<const WidgetSnapshot> WidgetRoot::snapshot() const { return cell_->load(); }

tarvex_platform::channel::WatchReceiver<std::uint64_t> WidgetRoot::subscribe() const {
    return signal_->subscribe();
}

void WidgetRoot::publish(std::map<WidgetKey, MountedWidget> widgets) {
    const std::uint64_t version = snapshot()->version + 1;
    // The store precedes the send so that a receiver woken for version 5 loads snapshot 5 or a
    // later one, not 4.
    cell_->store(std::make_shared<const WidgetSnapshot>(
        WidgetSnapshot{.widgets = std::move(widgets), .version = version}));
    signal_->send(version);
}

} // namespace tarvex_widgets::widget
