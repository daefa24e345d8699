#pragma once

#include "event_loop/pending_ops.hpp"
#include "ops/op_binding.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

// Async ops: the script gets a promise at once and the answer settles it later, inside a poll.
// Arguments are converted exactly as for sync ops, before anything else: a refused argument
// throws synchronously and no promise is made. The answer is a native value (never a V8
// handle: it may be made on another thread) converted like a sync op's result when the promise
// settles; an error answer rejects it. Dropping the runtime cancels every op still working and
// drops late answers.

namespace tarvex_jsrt::ops {

/// What an async op may answer: anything a sync op may return except V8 handles.
template <typename R>
concept NativeAnswer = !requires(R answer) {
    answer.template As<v8::Value>();
};

/// Hands one async op's answer back to its runtime, from any thread, once. Dropping it
/// unanswered rejects the promise with "the operation ended without an answer". Move-only.
template <NativeAnswer R> class Completer {
public:
    Completer(std::shared_ptr<event_loop::OpInbox> inbox, event_loop::PendingOpId id)
        : inbox_(std::move(inbox)), id_(id) {}
    Completer(Completer&& other) noexcept
        : inbox_(std::exchange(other.inbox_, nullptr)), id_(other.id_) {}
    Completer& operator=(Completer&& other) noexcept {
        if (this != &other) {
            fail(OpError{ErrorClass::Error, kUnanswered});
            inbox_ = std::exchange(other.inbox_, nullptr);
            id_ = other.id_;
        }
        return *this;
    }
    Completer(const Completer&) = delete;
    Completer& operator=(const Completer&) = delete;
    ~Completer() { fail(OpError{ErrorClass::Error, kUnanswered}); }

    /// Settles the promise with `answer`. False when already answered or the runtime is gone.
    bool complete(R answer) {
        auto inbox = std::exchange(inbox_, nullptr);
        if (!inbox) return false;
        return inbox->deliver(
            id_, [answer = std::move(answer)](v8::Isolate* isolate,
                                              v8::Local<v8::Context> context) mutable {
                return settlement_of(detail::result_value({isolate, context}, std::move(answer)),
                                     isolate);
            });
    }

    /// Rejects the promise with a new error of `error`'s class and message. False when already
    /// answered or the runtime is gone.
    bool fail(OpError error) {
        auto inbox = std::exchange(inbox_, nullptr);
        if (!inbox) return false;
        return inbox->deliver(id_, [error = std::move(error)](v8::Isolate* isolate,
                                                              v8::Local<v8::Context>) {
            return event_loop::OpSettlement{event_loop::OpSettlement::Kind::Reject,
                                            make_error(isolate, error.error_class, error.message)};
        });
    }

    [[nodiscard]] bool is_answered() const { return inbox_ == nullptr; }

private:
    static constexpr char kUnanswered[] = "the operation ended without an answer";

    static event_loop::OpSettlement settlement_of(detail::ResultValue value, v8::Isolate* isolate) {
        using Kind = event_loop::OpSettlement::Kind;
        if (value) return {Kind::Fulfil, *value};
        if (!value.error().error) return {Kind::Reject, {}};
        const OpError& error = *value.error().error;
        return {Kind::Reject, make_error(isolate, error.error_class, error.message)};
    }

    std::shared_ptr<event_loop::OpInbox> inbox_;
    event_loop::PendingOpId id_;
};

namespace detail {

/// An awaitable's answer as a `Completer` carries it (`void` becomes "no value").
template <typename R> using AnswerOf = std::conditional_t<std::is_void_v<R>, std::monostate, R>;

/// The text an op's failure escaping as a C++ exception rejects with.
[[nodiscard]] std::string exception_text(const std::exception_ptr& thrown);

template <typename R>
boost::asio::awaitable<void> run_async_op(boost::asio::awaitable<R> body,
                                          Completer<AnswerOf<R>> completer) {
    std::exception_ptr thrown;
    try {
        if constexpr (std::is_void_v<R>) {
            co_await std::move(body);
            completer.complete(std::monostate{});
        } else {
            completer.complete(co_await std::move(body));
        }
    } catch (...) {
        thrown = std::current_exception();
    }
    if (thrown) completer.fail(OpError{ErrorClass::Error, exception_text(thrown)});
}

/// The pieces of the calling runtime an async op entry needs.
struct AsyncOpHost {
    event_loop::PendingOps& pending;
    boost::asio::io_context& io;
};
[[nodiscard]] AsyncOpHost async_op_host(OpCall& call);

/// Runs `work` on the runtime's `io_context`, cancelled (terminal) when the runtime is dropped
/// while it still waits.
void spawn_cancellable(AsyncOpHost host, event_loop::PendingOpId id,
                       boost::asio::awaitable<void> work);

template <typename R> struct IsAwaitable : std::false_type {};
template <typename R> struct IsAwaitable<boost::asio::awaitable<R>> : std::true_type {
    using Answer = R;
};

template <typename F> struct AsyncSignature;
// `awaitable<R> fn(OpCall&, Args...)`: the body returns the work to await.
template <typename R, typename... Args>
struct AsyncSignature<boost::asio::awaitable<R> (*)(OpCall&, Args...)> {
    using Answer = AnswerOf<R>;
    using Arguments = std::tuple<std::remove_cvref_t<Args>...>;
    static constexpr bool kTakesCompleter = false;
    static constexpr int kArity = sizeof...(Args);
};
// `void fn(OpCall&, Completer<R>, Args...)`: the body hands the completer to whoever answers.
template <typename R, typename... Args>
struct AsyncSignature<void (*)(OpCall&, Completer<R>, Args...)> {
    using Answer = R;
    using Arguments = std::tuple<std::remove_cvref_t<Args>...>;
    static constexpr bool kTakesCompleter = true;
    static constexpr int kArity = sizeof...(Args);
};

template <auto Fn, std::size_t... I>
void invoke_async(const v8::FunctionCallbackInfo<v8::Value>& info, std::index_sequence<I...>) {
    using Signature = AsyncSignature<decltype(Fn)>;
    using Arguments = typename Signature::Arguments;
    static_assert(NativeAnswer<typename Signature::Answer>,
                  "an async op answers with a native value, never a V8 handle");
    OpCall call(info);
    std::tuple<std::optional<std::tuple_element_t<I, Arguments>>...> arguments;
    if (!read_arguments(call, arguments, std::index_sequence<I...>{})) return;
    AsyncOpHost host = async_op_host(call);
    auto started = host.pending.start(call.isolate(), call.context());
    if (!started) return;
    Completer<typename Signature::Answer> completer(host.pending.inbox(), started->id);
    if constexpr (Signature::kTakesCompleter) {
        Fn(call, std::move(completer), std::move(*std::get<I>(arguments))...);
    } else {
        auto body = Fn(call, std::move(*std::get<I>(arguments))...);
        spawn_cancellable(host, started->id, run_async_op(std::move(body), std::move(completer)));
    }
    info.GetReturnValue().Set(started->promise);
}

template <auto Fn> void async_op_entry(const v8::FunctionCallbackInfo<v8::Value>& info) {
    using Signature = AsyncSignature<decltype(Fn)>;
    invoke_async<Fn>(info, std::make_index_sequence<Signature::kArity>{});
}

} // namespace detail

/// Declares `Fn` as the async op `name`; the script function returns a promise. Two forms:
/// - `boost::asio::awaitable<R> fn(OpCall&, Args...)`: a plain function (not itself a
///   coroutine: `OpCall` dies when it returns) that reads what it needs and returns the work,
///   a coroutine with owned parameters. The work runs on the runtime's `io_context`, outside
///   any poll, so it must not touch V8; it is cancelled when the runtime is dropped. A C++
///   exception escaping it rejects the promise with its text.
/// - `void fn(OpCall&, Completer<R>, Args...)`: the body passes the completer on, for example to
///   another thread, which answers through it.
/// Argument kinds are those of `sync_op`; `R` is any result type of `sync_op` but a V8 handle,
/// and `void` for the awaitable form.
template <auto Fn> [[nodiscard]] runtime::OpDecl async_op(std::string name) {
    using Signature = detail::AsyncSignature<decltype(Fn)>;
    return runtime::OpDecl{std::move(name), &detail::async_op_entry<Fn>, Signature::kArity};
}

} // namespace tarvex_jsrt::ops
