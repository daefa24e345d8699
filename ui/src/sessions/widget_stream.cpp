#include "sessions/widget_stream.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>

namespace tarvex_ui::sessions {
namespace {

namespace subscription = tarvex_toolkit::subscription;
using VersionSender = tarvex_platform::channel::WatchSender<std::uint64_t>;

boost::asio::awaitable<void> watch_widgets(SessionId session, std::weak_ptr<VersionSender> weak,
                                           subscription::Sender<SessionId> sender) {
    auto version = weak.lock();
    if (!version) co_return;
    // The receiver starts at the current version: only later changes are reported.
    auto changes = version->subscribe();
    version.reset();
    for (;;) {
        auto changed = co_await changes.changed();
        if (!changed) co_return;
        if (!sender.send(session)) co_return;
    }
}

} // namespace

WidgetVersion make_widget_version() {
    return std::make_shared<VersionSender>(
        tarvex_platform::channel::make_watch<std::uint64_t>(0).first);
}

subscription::Subscription<SessionId> script_widget_subscription(SessionId session,
                                                                 WidgetVersion version) {
    const std::string key = "script-widgets:" + std::to_string(session) + ":" +
                            std::to_string(reinterpret_cast<std::uintptr_t>(version.get()));
    // Only a weak handle: the session's record and its runtime own the signal, and the
    // stream ends once they drop it.
    return subscription::run<SessionId>(
        key, [session, weak = std::weak_ptr(version)](subscription::Sender<SessionId> sender) {
            return watch_widgets(session, weak, std::move(sender));
        });
}

} // namespace tarvex_ui::sessions
