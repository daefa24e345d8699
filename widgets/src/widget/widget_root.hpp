#pragma once

#include "channel/watch.hpp"
#include "extension/element.hpp"

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_widgets::widget {

/// A mounted widget's name under the creator that mounted it. Ordered by the bytes of the
/// creator text, then of the name (a prefix first).
struct WidgetKey {
    /// The creator descriptor's JSON text exactly as the script API passed it; never parsed.
    std::string creator;
    std::string name;

    auto operator<=>(const WidgetKey&) const = default;
};

struct MountedWidget {
    /// The interned name id of the pane it is mounted into; none overlays the main pane.
    std::optional<std::int32_t> target;
    /// The root element's render procedure alone: the registry never holds a release guard.
    std::shared_ptr<const extension::RenderProcedure> render;
    /// A disabled widget stays registered but is not shown.
    bool enabled = true;
};

/// One published state of a session's widgets; never changed once published.
struct WidgetSnapshot {
    std::map<WidgetKey, MountedWidget> widgets;
    /// Raised by every write; what the version signal carries.
    std::uint64_t version = 0;
};

/// The widgets of one session, mounted by name. Copies share one snapshot cell and one version
/// signal: the GUI keeps one for its pane views and its redraw subscription, and every isolate
/// of the session gets one, across reloads.
///
/// Writers are the session's isolates, on its runtime thread, one at a time: each write copies
/// the map, changes the copy and publishes it with one atomic swap (no compare-and-swap; the
/// single writer is what keeps one write from undoing another), then raises the signal. Readers
/// on any thread load the snapshot without a lock and keep it valid while they hold it.
class WidgetRoot {
public:
    using VersionSignal = std::shared_ptr<tarvex_platform::channel::WatchSender<std::uint64_t>>;

    /// An empty registry over `signal`, the session's widget version signal.
    explicit WidgetRoot(VersionSignal signal);

    /// Mounts `render` under `key`, replacing what was there; a re-mount keeps the entry's
    /// enabled flag and takes the new tree and target.
    void upsert(WidgetKey key, std::shared_ptr<const extension::RenderProcedure> render,
                std::optional<std::int32_t> target);
    /// Unmounts `key`; an absent key is no error.
    void remove(const WidgetKey& key);
    /// Unmounts every widget whose key `drop` picks, in one write; the number unmounted. Nothing
    /// is published when none is.
    std::size_t remove_where(const std::function<bool(const WidgetKey&)>& drop);
    /// Sets `key`'s enabled flag; an absent key is no error and creates nothing.
    void set_enabled(const WidgetKey& key, bool enabled);

    [[nodiscard]] bool exists(const WidgetKey& key) const;
    /// The names mounted under exactly `creator`, in ascending byte order, disabled ones too.
    [[nodiscard]] std::vector<std::string> names_of(std::string_view creator) const;
    /// The current snapshot, valid for as long as the caller holds it.
    [[nodiscard]] std::shared_ptr<const WidgetSnapshot> snapshot() const;
    /// A receiver of the version signal that has seen the current version.
    [[nodiscard]] tarvex_platform::channel::WatchReceiver<std::uint64_t> subscribe() const;

private:
    using SnapshotCell = std::atomic<std::shared_ptr<const WidgetSnapshot>>;

    void publish(std::map<WidgetKey, MountedWidget> widgets);

    std::shared_ptr<SnapshotCell> cell_;
    VersionSignal signal_;
};

} // namespace tarvex_widgets::widget
