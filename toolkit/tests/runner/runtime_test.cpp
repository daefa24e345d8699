/*
 * Runs a small application through the real runner and checks what comes back in its state. A
 * message given to the runtime goes to update, which changes State and may return a task; task
 * results and subscription items come back as further messages. After an update, view gives the
 * widgets of each window and subscriptions says what should be running. The fixture's send handles
 * a message at once, while results from the pool, timers and windows are awaited with wait_for,
 * which keeps the event loop turning.
 */
#include "runner/runtime.hpp"

#include "channel/unbounded.hpp"
#include "element/element.hpp"
#include "runner/application.hpp"
#include "runner/window_host.hpp"
#include "task/send.hpp"
#include "window/operations.hpp"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::runner {
namespace {

using namespace element;
using window::WindowId;
using namespace std::chrono_literals;

struct Opened {
    WindowId id;
};
struct OpenAnother {};
struct Clicked {
    WindowId id;
};
struct ShowPassword {};
struct Computed {
    int value;
};
struct Compute {};
struct Tick {};
struct StartTicking {
    bool on;
};
struct Streamed {
    int value;
};
struct Listen {
    bool on;
};
// What a listener was told: a short text, the window it happened in and whether a widget had
// already used the event.
struct Heard {
    std::string what;
    WindowId window;
    bool captured;
};
struct CloseWindow {
    WindowId id;
};
struct Quit {};
struct SendNumbers {
    std::vector<int> numbers;
};
struct TakePicture {
    WindowId id;
};
struct Ask {
    int value;
};
struct Answered {
    int value;
};
struct Note {
    int value;
};
// Answers twice what it is handed.
struct Doubler {
    // send_with_reply hands the value here and the result goes into Answered, so Ask{2} comes back
    // as Answered{4}.
    int call(int value) const { return value * 2; }
};
struct Pictured {
    tarvex_renderer::pixels::Screenshot shot;
};
struct Copy {
    std::string text;
};
using RuntimeMessage = std::variant<Opened, OpenAnother, Clicked, ShowPassword, Computed, Compute,
                                    Tick, StartTicking, Streamed, Listen, Heard, CloseWindow, Quit,
                                    SendNumbers, TakePicture, Pictured, Ask, Answered, Note, Copy>;

struct State {
    // Ids in the order the windows reported themselves open. Closing a window does not take its id
    // out, so the runtime's windows() is what tells which are still open.
    std::vector<WindowId> windows;
    std::map<WindowId, int> clicks;
    bool password_shown = false;
    std::vector<int> computed;
    int ticks = 0;
    bool ticking = false;
    bool listening = false;
    std::vector<int> streamed;
    std::vector<Heard> heard;
    std::optional<tarvex_renderer::pixels::Screenshot> picture;
    // Answers and notes share one list so that their order against each other can be checked.
    std::vector<std::string> handled;
};

// The id is known only once the window exists, so it arrives later as Opened. Turning the
// decorations off is what the frameless check looks for.
task::Task<RuntimeMessage> open_window() {
    window::Settings settings;
    settings.size = {400, 300};
    settings.decorations = window::Decorations::None;
    return window::open(settings, [](WindowId id) { return RuntimeMessage(Opened{id}); }).task;
}

// A stream of numbers from a channel whose sender the test keeps.
std::optional<tarvex_platform::channel::MpscReceiver<int>> g_stream_receiver;
// Where `SendNumbers` sends, a channel whose receiver the test keeps.
std::optional<tarvex_platform::channel::UnboundedSender<int>> g_numbers_sender;

// Takes the message by value, so a branch can move its contents out into a task or the state. A
// branch that only records something falls through to the empty task at the end. There is no final
// else: a new alternative without a branch would compile and do nothing.
task::Task<RuntimeMessage> update(State& state, RuntimeMessage message) {
    return std::visit(
        [&](auto& m) -> task::Task<RuntimeMessage> {
            using T = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<T, Opened>) {
                state.windows.push_back(m.id);
            } else if constexpr (std::is_same_v<T, OpenAnother>) {
                return open_window();
            } else if constexpr (std::is_same_v<T, Clicked>) {
                ++state.clicks[m.id];
            } else if constexpr (std::is_same_v<T, ShowPassword>) {
                state.password_shown = true;
                // The input does not exist yet at this point; view adds it after this update, and
                // the focus task has to run after that.
                return task::focus("password");
            } else if constexpr (std::is_same_v<T, Compute>) {
                return task::perform(
                    "compute", [] { return 6 * 7; },
                    [](int v) { return RuntimeMessage(Computed{v}); });
            } else if constexpr (std::is_same_v<T, Computed>) {
                state.computed.push_back(m.value);
            } else if constexpr (std::is_same_v<T, Tick>) {
                ++state.ticks;
            } else if constexpr (std::is_same_v<T, StartTicking>) {
                state.ticking = m.on;
            } else if constexpr (std::is_same_v<T, Streamed>) {
                state.streamed.push_back(m.value);
            } else if constexpr (std::is_same_v<T, Listen>) {
                state.listening = m.on;
            } else if constexpr (std::is_same_v<T, Heard>) {
                state.heard.push_back(m);
            } else if constexpr (std::is_same_v<T, CloseWindow>) {
                return window::close(m.id);
            } else if constexpr (std::is_same_v<T, Quit>) {
                return task::exit();
            } else if constexpr (std::is_same_v<T, SendNumbers>) {
                // g_numbers_sender has to be set before SendNumbers is handled, since it is read
                // here without a check.
                return task::send_to("send-numbers", *g_numbers_sender, std::move(m.numbers),
                                     [] {});
            } else if constexpr (std::is_same_v<T, TakePicture>) {
                return window::screenshot(m.id, [](tarvex_renderer::pixels::Screenshot shot) {
                    return RuntimeMessage(Pictured{std::move(shot)});
                });
            } else if constexpr (std::is_same_v<T, Ask>) {
                return task::send_with_reply("ask", Doubler{}, m.value, [](int doubled) {
                    return RuntimeMessage(Answered{doubled});
                });
            } else if constexpr (std::is_same_v<T, Answered>) {
                state.handled.push_back("answer " + std::to_string(m.value));
            } else if constexpr (std::is_same_v<T, Note>) {
                state.handled.push_back("note " + std::to_string(m.value));
            } else if constexpr (std::is_same_v<T, Pictured>) {
                state.picture = std::move(m.shot);
            } else if constexpr (std::is_same_v<T, Copy>) {
                return task::write_clipboard(std::move(m.text));
            }
            return {};
        },
        message);
}

// The window's own id goes into the button's message and picks the count to show, so windows
// sharing one State still differ. Edits of either input come back as Tick, which means typing
// raises ticks too.
Element<RuntimeMessage> view(const State& state, WindowId id) {
    auto body = column<RuntimeMessage>({
        button<RuntimeMessage>(text("Click")).id("click").on_press(Clicked{id}).into(),
        text("clicks " + std::to_string(state.clicks.contains(id) ? state.clicks.at(id) : 0)),
        text_input<RuntimeMessage>("name", "").id("name").on_input([](std::string) {
            return Tick{};
        }),
    });
    if (state.password_shown) {
        body.push(text_input<RuntimeMessage>("password", "")
                      .id("password")
                      .secure()
                      .on_input([](std::string) { return Tick{}; }));
    }
    return body;
}

// Called anew for the current state; what it leaves out is stopped by the runtime, which is how
// the tests end a timer or a stream.
subscription::Subscription<RuntimeMessage> subscriptions(const State& state) {
    std::vector<subscription::Subscription<RuntimeMessage>> all;
    if (state.ticking) {
        all.push_back(subscription::every(5ms).map(
            [](subscription::Tick) { return RuntimeMessage(Tick{}); }));
    }
    if (state.listening) {
        // Key presses, closed windows and close requests become messages; nullopt drops every
        // other event.
        all.push_back(subscription::listen([](const event::Event& happened, event::Status status,
                                              WindowId window) -> std::optional<RuntimeMessage> {
            const bool captured = status == event::Status::Captured;
            if (const auto* key = std::get_if<event::KeyPressed>(&happened)) {
                return Heard{"key " + key->key.value, window, captured};
            }
            if (std::holds_alternative<event::WindowClosed>(happened)) {
                return Heard{"closed", window, captured};
            }
            if (std::holds_alternative<event::CloseRequested>(happened)) {
                return Heard{"close requested", window, captured};
            }
            return std::nullopt;
        }));
    }
    // The optional stays filled after its receiver is moved out, so the stream remains listed on
    // later calls under the same name, numbers. Only reset takes it off the list, and as the
    // variable is global, a test that fills it has to reset it.
    if (g_stream_receiver) {
        all.push_back(subscription::from_channel<int>("numbers", [] {
                          return std::move(*g_stream_receiver);
                      }).map([](int value) { return RuntimeMessage(Streamed{value}); }));
    }
    return subscription::batch(std::move(all));
}

Application<State, RuntimeMessage> test_application() {
    // Starts with an empty state and one window on its way, so tests wait for an id in windows
    // before using it.
    return {.boot = [] { return std::pair(State{}, open_window()); },
            .update = update,
            .view = view,
            .subscription = subscriptions,
            .title = [](const State&, WindowId id) { return "window " + std::to_string(id.value); },
            .style = {}};
}

// Checks the condition before handling any event, so one that is already met returns true without
// turning the loop. Each pass handles events for about 5 ms at most; a condition not met in time
// gives false.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() { runner_.start(); }

    const State& state() { return runner_.state(); }
    // Handles the message before returning, so its effect on the state can be checked on the next
    // line; work the update hands to the pool still has to be awaited.
    void send(RuntimeMessage message) {
        runner_.runtime().send(std::move(message));
        runner_.runtime().process_now();
    }
    // The id must belong to an open window: the runtime gives null for a closed one, and this
    // dereferences it.
    WindowHost& host(WindowId id) { return *runner_.runtime().window(id); }
    void click(QWidget& widget) {
        const QPointF centre(widget.width() / 2.0, widget.height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, centre, widget.mapToGlobal(centre),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, centre, widget.mapToGlobal(centre),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&widget, &release);
    }

    Runner<State, RuntimeMessage> runner_{test_application()};
};

TEST_F(RuntimeTest, BootOpensAFramelessWindowThatRoutesItsMessages) {
    ASSERT_TRUE(wait_for([&] { return state().windows.size() == 1; }));
    const WindowId first = state().windows.front();
    ASSERT_EQ(runner_.runtime().windows(), std::vector<WindowId>{first});
    WindowHost& window = host(first);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(window.windowTitle().toStdString(), "window " + std::to_string(first.value));

    QWidget* button = window.reconciler().widget_by_id("click");
    ASSERT_NE(button, nullptr);
    click(*button);
    click(*button);
    ASSERT_TRUE(wait_for([&] { return state().clicks.contains(first); }));
    EXPECT_EQ(state().clicks.at(first), 2);
}

TEST_F(RuntimeTest, AScreenshotGivesTheWindowsPixelsAsRgbaBytesFromTheTop) {
    ASSERT_TRUE(wait_for([&] { return state().windows.size() == 1; }));
    const WindowId id = state().windows.front();
    send(TakePicture{id});
    ASSERT_TRUE(wait_for([&] { return state().picture.has_value(); }));
    const tarvex_renderer::pixels::Screenshot& shot = *state().picture;
    const QImage grabbed = host(id).grab().toImage();
    ASSERT_EQ(shot.width, static_cast<std::uint32_t>(grabbed.width()));
    ASSERT_EQ(shot.height, static_cast<std::uint32_t>(grabbed.height()));
    // Every byte as the grab has it, premultiplied RGBA, the top row first.
    const QImage rgba = grabbed.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    std::vector<std::uint8_t> expected;
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        expected.insert(expected.end(), row, row + std::size_t{shot.width} * 4);
    }
    EXPECT_EQ(shot.rgba, expected);
}

TEST_F(RuntimeTest, EachWindowHasItsOwnViewAndClosesAlone) {
    send(Listen{true});
    send(OpenAnother{});
    ASSERT_TRUE(wait_for([&] { return state().windows.size() == 2; }));
    const WindowId first = state().windows[0];
    const WindowId second = state().windows[1];
    click(*host(second).reconciler().widget_by_id("click"));
    ASSERT_TRUE(wait_for([&] { return state().clicks.contains(second); }));
    EXPECT_FALSE(state().clicks.contains(first));

    // Closed by the program, the window reports just closed; no request comes before it, which is
    // why the later close brings the list to exactly 3.
    send(CloseWindow{second});
    EXPECT_EQ(runner_.runtime().windows(), std::vector<WindowId>{first});
    ASSERT_TRUE(wait_for([&] { return !state().heard.empty(); }));
    EXPECT_EQ(state().heard.back().what, "closed");
    EXPECT_EQ(state().heard.back().window, second);

    // The user closing a window: the request, then the close, both reported.
    host(first).close();
    ASSERT_TRUE(wait_for([&] { return state().heard.size() == 3; }));
    EXPECT_EQ(state().heard[1].what, "close requested");
    EXPECT_EQ(state().heard[2].what, "closed");
    EXPECT_TRUE(runner_.runtime().windows().empty());
}

TEST_F(RuntimeTest, FocusReachesAWidgetMadeByTheSameUpdate) {
    ASSERT_TRUE(wait_for([&] { return state().windows.size() == 1; }));
    WindowHost& window = host(state().windows.front());
    window.activateWindow();
    // No wait follows: the update, the new view and the focus all have to be done when send
    // returns.
    send(ShowPassword{});
    QWidget* password = window.reconciler().widget_by_id("password");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(window.focusWidget(), password);
}

TEST_F(RuntimeTest, WorkOnThePoolComesBackAsAMessage) {
    send(Compute{});
    send(Compute{});
    ASSERT_TRUE(wait_for([&] { return state().computed.size() == 2; }));
    EXPECT_EQ(state().computed, (std::vector<int>{42, 42}));
}

TEST_F(RuntimeTest, SendsReachTheChannelBeforeTheNextMessageInTheOrderOfTheUpdates) {
    auto [sender, receiver] = tarvex_platform::channel::make_unbounded<int>();
    g_numbers_sender.emplace(std::move(sender));
    // Both messages are queued first and handled in one go by process_now, so the receiver is read
    // only after both updates. Expected are 1 and 2 from the first and 3 from the second, with no
    // event loop in between.
    runner_.runtime().send(RuntimeMessage(SendNumbers{{1, 2}}));
    runner_.runtime().send(RuntimeMessage(SendNumbers{{3}}));
    runner_.runtime().process_now();
    // The global is cleared so that the next test does not send into this one's channel.
    g_numbers_sender.reset();
    std::vector<int> received;
    while (auto number = receiver.try_receive()) {
        received.push_back(*number);
    }
    EXPECT_EQ(received, (std::vector<int>{1, 2, 3}));
}

TEST_F(RuntimeTest, AnAnswerIsHandledBeforeTheMessagesQueuedBehindItsUpdate) {
    runner_.runtime().send(RuntimeMessage(Ask{1}));
    runner_.runtime().send(RuntimeMessage(Ask{2}));
    runner_.runtime().send(RuntimeMessage(Note{9}));
    // Queued are Ask 1, Ask 2 and Note 9. Were the answers put at the back of the queue, the note
    // would come first; instead each answer runs before the next queued message: 2, 4, then the
    // note.
    runner_.runtime().process_now();
    EXPECT_EQ(state().handled, (std::vector<std::string>{"answer 2", "answer 4", "note 9"}));
}

TEST_F(RuntimeTest, SubscriptionsStartAndStopWithTheState) {
    send(StartTicking{true});
    ASSERT_TRUE(wait_for([&] { return state().ticks >= 3; }));
    EXPECT_EQ(runner_.runtime().running_subscriptions().size(), 1u);
    send(StartTicking{false});
    EXPECT_TRUE(runner_.runtime().running_subscriptions().empty());
    const int stopped_at = state().ticks;
    // A later message round trip shows no tick arrived in between.
    send(Compute{});
    ASSERT_TRUE(wait_for([&] { return !state().computed.empty(); }));
    EXPECT_EQ(state().ticks, stopped_at);
}

TEST_F(RuntimeTest, StreamItemsArriveInOrderUntilStopped) {
    auto [sender, receiver] = tarvex_platform::channel::make_unbounded<int>();
    g_stream_receiver.emplace(std::move(receiver));
    send(Listen{false}); // any message makes the runtime look at the subscriptions again
    for (int i = 1; i <= 50; ++i) {
        ASSERT_TRUE(sender.send(i).has_value());
    }
    ASSERT_TRUE(wait_for([&] { return state().streamed.size() == 50; }));
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(state().streamed[static_cast<std::size_t>(i)], i + 1);
    }
    // Cleared before the message is sent, so that subscriptions no longer lists the stream when it
    // is asked again.
    g_stream_receiver.reset();
    send(Listen{false});
    EXPECT_TRUE(runner_.runtime().running_subscriptions().empty());
    // The stopped stream dropped its receiver: sending now fails.
    EXPECT_TRUE(wait_for([&] { return !sender.send(99).has_value(); }));
}

TEST_F(RuntimeTest, KeyListenersSeeWhetherAWidgetCapturedTheKey) {
    ASSERT_TRUE(wait_for([&] { return state().windows.size() == 1; }));
    const WindowId id = state().windows.front();
    WindowHost& window = host(id);
    window.activateWindow();
    send(Listen{true});
    QWidget* name = window.reconciler().widget_by_id("name");
    name->setFocus();
    // The input takes the letter, so it is reported as captured; Escape is not used by it and is
    // reported as not captured. The listener hears both.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(name, &letter);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(name, &escape);
    ASSERT_TRUE(wait_for([&] { return state().heard.size() == 2; }));
    EXPECT_EQ(state().heard[0].what, "key a");
    EXPECT_TRUE(state().heard[0].captured);
    EXPECT_EQ(state().heard[1].what, "key Escape");
    EXPECT_FALSE(state().heard[1].captured);
    EXPECT_EQ(state().heard[1].window, id);
}

TEST_F(RuntimeTest, AClipboardWriteReplacesTheClipboardsText) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    send(Copy{"caf\u00e9 au lait"});
    // The write is done within send, so the clipboard can be read without waiting; the é also has
    // to come through the UTF-8 conversions unharmed.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "caf\u00e9 au lait");
}

TEST_F(RuntimeTest, ExitEndsTheRunWithCodeZero) {
    send(Quit{});
    EXPECT_TRUE(runner_.runtime().has_exited());
    // exec is called after the exit has happened and has to return at once rather than wait for
    // another.
    EXPECT_EQ(runner_.exec(), 0);
}

// A closed window lives on until its deferred deletion, which can come after the runtime is
// gone; what it is told meanwhile (its hiding's activation change) must reach nothing.
TEST(RuntimeWindows, AClosedWindowTellsNothingToARuntimeGoneBeforeItsDeletion) {
    // A QPointer does not keep the window alive; it turns null on deletion, which is how the test
    // tells a waiting window from a deleted one.
    QPointer<WindowHost> closed;
    {
        // The runner gets a scope of its own so that it is destroyed while the window still waits
        // for deletion; a fixture's runner would live to the end of the test.
        Runner<State, RuntimeMessage> runner{test_application()};
        runner.start();
        ASSERT_TRUE(wait_for([&] { return runner.state().windows.size() == 1; }));
        const WindowId id = runner.state().windows.front();
        closed = runner.runtime().window(id);
        ASSERT_FALSE(closed.isNull());
        runner.runtime().send(RuntimeMessage(CloseWindow{id}));
        runner.runtime().process_now();
        // The runtime forgets the id at once, although the widget itself is still there.
        ASSERT_EQ(runner.runtime().window(id), nullptr);
    }
    ASSERT_FALSE(closed.isNull());
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(closed.data(), &activation);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
}

} // namespace
} // namespace tarvex_toolkit::runner
