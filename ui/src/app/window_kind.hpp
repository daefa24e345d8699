#pragma once

#include "element/element.hpp"
#include "looks/window_looks.hpp"
#include "sessions/session_records.hpp"
#include "subscription/subscription.hpp"
#include "task/task.hpp"
#include "window/settings.hpp"
#include "window/window_id.hpp"
#include "windows/app_context.hpp"
#include "windows/window_update.hpp"

#include <array>
#include <concepts>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_ui::app {

using tarvex_toolkit::window::WindowId;
using windows::AppContext;
using windows::WindowUpdate;

// The open sessions, which the application keeps and hands to the windows that show them.
using sessions::AreaId;
using sessions::PaneId;
using sessions::SessionEvent;
using sessions::SessionId;
using sessions::SessionPaneId;
using sessions::SessionRecord;
using sessions::SessionRecordMessage;
using sessions::SessionRecords;
using sessions::SharedText;
namespace record_message = sessions::record_message;

/// One kind of window as the application drives it: the row `Row` of the window's
/// `window.hpp`, with its boxed state (`StateBox`) and message (`MessageBox`), what it asks of
/// the application (`Request`), what opening one takes (`Open`), and its functions. A row that
/// lacks a piece, or has one of the wrong shape, fails the assertion naming it. `update` and
/// `view` may read the open sessions after their state and message, for windows that show
/// sessions; a window changes a session only by asking the application. `view` may read the
/// looks last, for windows drawn in them.
template <typename Row> struct WindowKind {
    using State = typename Row::StateBox;
    using Message = typename Row::MessageBox;
    using Request = typename Row::Request;
    using Open = typename Row::Open;
    /// The window's own state, which only its sources see whole.
    using Value = typename State::Value;
    using Result = WindowUpdate<Message, Request>;
    using Element = tarvex_toolkit::element::Element<Message>;
    using Subscription = tarvex_toolkit::subscription::Subscription<Message>;

    static_assert(
        requires {
            { Row::settings() } -> std::same_as<tarvex_toolkit::window::Settings>;
        },
        "settings: () -> tarvex_toolkit::window::Settings");
    static_assert(
        requires(const Value& state) {
            { Row::title(state) } -> std::same_as<std::string>;
        },
        "title: (const State&) -> std::string");
    static_assert(
        requires(const Value& state) {
            { Row::subscription(state) } -> std::same_as<Subscription>;
        },
        "subscription: (const State&) -> Subscription<MessageBox>");
    static_assert(
        requires(const Open& open, const AppContext& context) {
            { Row::open(open, context) } -> std::same_as<State>;
        },
        "open: (const Open&, const AppContext&) -> StateBox");

    static constexpr bool kUpdateSeesSessions =
        requires(Value & state, Message message, const SessionRecords& sessions) {
        { Row::update(state, std::move(message), sessions) } -> std::same_as<Result>;
    };
    static_assert(
        kUpdateSeesSessions ||
            requires(Value & state, Message message) {
                { Row::update(state, std::move(message)) } -> std::same_as<Result>;
            },
        "update: (State&, MessageBox[, const SessionRecords&]) -> WindowUpdate<MessageBox, "
        "Request>");
    static constexpr bool kViewSeesSessionsAndLooks = requires(
        const Value& state, const SessionRecords& sessions, const looks::WindowLooks& looks) {
        { Row::view(state, sessions, looks) } -> std::same_as<Element>;
    };
    static constexpr bool kViewSeesLooks =
        requires(const Value& state, const looks::WindowLooks& looks) {
        { Row::view(state, looks) } -> std::same_as<Element>;
    };
    static constexpr bool kViewSeesSessions =
        requires(const Value& state, const SessionRecords& sessions) {
        { Row::view(state, sessions) } -> std::same_as<Element>;
    };
    static_assert(
        kViewSeesSessionsAndLooks || kViewSeesLooks || kViewSeesSessions ||
            requires(const Value& state) {
                { Row::view(state) } -> std::same_as<Element>;
            },
        "view: (const State&[, const SessionRecords&][, const looks::WindowLooks&]) -> "
        "Element<MessageBox>");

    static tarvex_toolkit::window::Settings settings() { return Row::settings(); }
    static std::string title(const State& state) { return Row::title(*state); }
    static Subscription subscription(const State& state) { return Row::subscription(*state); }
    static State open(const Open& open, const AppContext& context) {
        return Row::open(open, context);
    }
    static Result update(State& state, Message message, const SessionRecords& sessions) {
        if constexpr (kUpdateSeesSessions) {
            return Row::update(*state, std::move(message), sessions);
        } else {
            return Row::update(*state, std::move(message));
        }
    }
    static Element view(const State& state, const SessionRecords& sessions,
                        const looks::WindowLooks& looks) {
        if constexpr (kViewSeesSessionsAndLooks) {
            return Row::view(*state, sessions, looks);
        } else if constexpr (kViewSeesLooks) {
            return Row::view(*state, looks);
        } else if constexpr (kViewSeesSessions) {
            return Row::view(*state, sessions);
        } else {
            return Row::view(*state);
        }
    }
};

namespace window_table_detail {
template <typename T, typename... Ts> constexpr std::size_t index_of() {
    constexpr std::array<bool, sizeof...(Ts)> same{std::is_same_v<T, Ts>...};
    std::size_t index = 0;
    while (index < same.size() && !same[index])
        ++index;
    return index;
}
template <typename T, typename... Ts> constexpr bool appears_once() {
    return (std::size_t{std::is_same_v<T, Ts>} + ...) == 1;
}
} // namespace window_table_detail

/// The windows of the kinds `Kinds`: one state variant, one message variant and one opening
/// variant over them, and the opening, update, view, title and subscription of any window as
/// one visit. `lift(id, message)` turns a window's message into the application's.
template <typename... Kinds> struct WindowTable {
    using State = std::variant<typename Kinds::State...>;
    using Message = std::variant<typename Kinds::Message...>;
    /// What opening a window of any kind asks.
    using Open = std::variant<typename Kinds::Open...>;
    /// The open windows by id; a window's kind is the alternative its state holds.
    using Windows = std::map<WindowId, State>;
    /// This table with one more kind, for tests.
    template <typename Kind> using With = WindowTable<Kinds..., Kind>;

    static_assert(
        (window_table_detail::appears_once<typename Kinds::State, typename Kinds::State...>() &&
         ...),
        "every kind of window has a state type of its own");
    static_assert(
        (window_table_detail::appears_once<typename Kinds::Message, typename Kinds::Message...>() &&
         ...),
        "every kind of window has a message type of its own");
    static_assert(
        (window_table_detail::appears_once<typename Kinds::Open, typename Kinds::Open...>() && ...),
        "every kind of window has an opening of its own");

    template <typename T>
    using KindOfState =
        std::tuple_element_t<window_table_detail::index_of<T, typename Kinds::State...>(),
                             std::tuple<Kinds...>>;
    template <typename T>
    using KindOfMessage =
        std::tuple_element_t<window_table_detail::index_of<T, typename Kinds::Message...>(),
                             std::tuple<Kinds...>>;

    template <typename T>
    using KindOfOpen =
        std::tuple_element_t<window_table_detail::index_of<T, typename Kinds::Open...>(),
                             std::tuple<Kinds...>>;

    template <typename Lift> using Lifted = std::invoke_result_t<const Lift&, WindowId, Message>;

    /// Makes window `context.id` of the kind `open` asks for, unless a window of that id is
    /// open already (a main window a pane was detached into is made with its pane).
    static void open(Windows& windows, const Open& open, const AppContext& context) {
        if (windows.contains(context.id)) return;
        std::visit(
            [&]<typename O>(const O& kind_open) {
                windows.emplace(context.id, KindOfOpen<O>::open(kind_open, context));
            },
            open);
    }

    /// Runs the update of window `id` for `message`: its task lifted, then the task of
    /// `ask(id, request)` when the window asked something. None when `id` is no window of the
    /// message's kind. `ask` may change `windows`: the window's state is not read after it.
    template <typename Lift, typename Ask>
    static std::optional<tarvex_toolkit::task::Task<Lifted<Lift>>>
    update(Windows& windows, WindowId id, Message message, const SessionRecords& sessions,
           const Lift& lift, const Ask& ask) {
        using Task = tarvex_toolkit::task::Task<Lifted<Lift>>;
        const auto found = windows.find(id);
        if (found == windows.end()) return std::nullopt;
        return std::visit(
            [&]<typename M>(M& inner) -> std::optional<Task> {
                using Kind = KindOfMessage<M>;
                auto* state = std::get_if<typename Kind::State>(&found->second);
                if (!state) return std::nullopt;
                typename Kind::Result result = Kind::update(*state, std::move(inner), sessions);
                Task own = std::move(result.task).map([id, lift](M next) {
                    return lift(id, Message(std::move(next)));
                });
                if (!result.request) return own;
                return tarvex_toolkit::task::batch<Lifted<Lift>>(
                    {std::move(own), ask(id, std::move(*result.request))});
            },
            message);
    }

    /// The elements of window `id`, its messages lifted; none when there is no such window.
    template <typename Lift>
    static std::optional<tarvex_toolkit::element::Element<Lifted<Lift>>>
    view(const Windows& windows, WindowId id, const SessionRecords& sessions,
         const looks::WindowLooks& looks, const Lift& lift) {
        const auto found = windows.find(id);
        if (found == windows.end()) return std::nullopt;
        return std::visit(
            [&]<typename S>(const S& state) {
                using Kind = KindOfState<S>;
                return std::optional(Kind::view(state, sessions, looks)
                                         .map([id, lift](typename Kind::Message message) {
                                             return lift(id, Message(std::move(message)));
                                         }));
            },
            found->second);
    }

    /// The title of window `id`; none when there is no such window.
    static std::optional<std::string> title(const Windows& windows, WindowId id) {
        const auto found = windows.find(id);
        if (found == windows.end()) return std::nullopt;
        return std::visit([]<typename S>(const S& state) { return KindOfState<S>::title(state); },
                          found->second);
    }

    /// Every window's background sources, in id order, each tagged with its window so two
    /// windows of a kind run their own.
    template <typename Lift>
    static std::vector<tarvex_toolkit::subscription::Subscription<Lifted<Lift>>>
    subscriptions(const Windows& windows, const Lift& lift) {
        std::vector<tarvex_toolkit::subscription::Subscription<Lifted<Lift>>> all;
        all.reserve(windows.size());
        for (const auto& [id, window] : windows) {
            all.push_back(std::visit(
                [&, id]<typename S>(const S& state) {
                    using Kind = KindOfState<S>;
                    return Kind::subscription(state)
                        .tagged("window:" + std::to_string(id.value))
                        .map([id, lift](typename Kind::Message message) {
                            return lift(id, Message(std::move(message)));
                        });
                },
                window));
        }
        return all;
    }
};

} // namespace tarvex_ui::app
