#include "windows/automations/session_streams.hpp"

#include "session/registry/session_registry.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <chrono>
#include <string>

namespace tarvex_ui::windows::automations {
namespace {

namespace asio = boost::asio;
namespace catalogue = tarvex_core::session::runtime::catalogue;
namespace registry = tarvex_core::session::registry;
namespace subscription = tarvex_toolkit::subscription;
using tarvex_platform::channel::BroadcastReceiver;
using tarvex_platform::channel::ChannelError;

// What to do when a receiver fell behind.
enum class OnLag { Resubscribe, Continue };

template <typename T>
using ChannelOf =
    std::optional<tarvex_platform::channel::BroadcastSender<T>> registry::SessionHandle::*;

// A receiver on one of the session's channels, once the session has registered; the handle
// is let go at once so the stream never keeps an ended session alive.
template <typename T>
asio::awaitable<BroadcastReceiver<T>> subscribe(sessions::SessionId session, ChannelOf<T> channel) {
    for (;;) {
        if (auto handle = registry::session_registry_get(session); handle && (**handle).*channel) {
            co_return ((**handle).*channel)->subscribe();
        }
        asio::steady_timer wait(co_await asio::this_coro::executor, kSessionLookupRetry);
        co_await wait.async_wait(asio::use_awaitable);
    }
}

template <typename T>
asio::awaitable<void> follow(sessions::SessionId session, ChannelOf<T> channel,
                             Message (*to_message)(T), OnLag on_lag,
                             subscription::Sender<Message> sender) {
    for (;;) {
        BroadcastReceiver<T> receiver = co_await subscribe<T>(session, channel);
        for (;;) {
            auto item = co_await receiver.receive();
            if (item) {
                if (!sender.send(to_message(std::move(*item)))) co_return;
                continue;
            }
            if (item.error().kind == ChannelError::Kind::Closed) co_return;
            if (on_lag == OnLag::Resubscribe) break;
        }
    }
}

std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

Message notices_message(catalogue::CatalogueNoticeBatch batch) {
    return Message(Session{RuntimeAutomations{std::move(batch)}});
}

Message snapshot_message(catalogue::SharedCatalogueSnapshot snapshot) {
    return Message(Session{SessionSnapshot{std::move(snapshot), now_ms()}});
}

asio::awaitable<void> follow_builds(sessions::SessionId session,
                                    subscription::Sender<Message> sender) {
    std::optional<tarvex_platform::channel::WatchReceiver<registry::PackagesBuilt>> receiver;
    while (!receiver) {
        // A copy has seen nothing yet: a build that reported before comes at once.
        if (auto handle = registry::session_registry_get(session)) {
            receiver = (**handle).packages_built_rx;
        }
        if (receiver) break;
        asio::steady_timer wait(co_await asio::this_coro::executor, kSessionLookupRetry);
        co_await wait.async_wait(asio::use_awaitable);
    }
    for (;;) {
        auto changed = co_await receiver->changed();
        if (!changed) co_return;
        if (!sender.send(Message(Session{PackagesBuilt{std::move(*changed)}}))) co_return;
    }
}

} // namespace

subscription::Subscription<Message> runtime_automation_stream(sessions::SessionId session) {
    return subscription::run<Message>(
        "automations-notices:" + std::to_string(session),
        [session](subscription::Sender<Message> sender) {
            return follow<catalogue::CatalogueNoticeBatch>(
                session, &registry::SessionHandle::catalogue_notice_tx, &notices_message,
                OnLag::Resubscribe, std::move(sender));
        });
}

subscription::Subscription<Message> packages_built_stream(sessions::SessionId session) {
    return subscription::run<Message>("automations-left-out:" + std::to_string(session),
                                      [session](subscription::Sender<Message> sender) {
                                          return follow_builds(session, std::move(sender));
                                      });
}

subscription::Subscription<Message> store_snapshot_stream(sessions::SessionId session) {
    return subscription::run<Message>(
        "automations-store:" + std::to_string(session),
        [session](subscription::Sender<Message> sender) {
            return follow<catalogue::SharedCatalogueSnapshot>(
                session, &registry::SessionHandle::catalogue_snapshot_tx, &snapshot_message,
                OnLag::Continue, std::move(sender));
        });
}

} // namespace tarvex_ui::windows::automations
