/*
 * Adds a window kind made up for the test, a counter, to the application's window table and checks
 * that the table's generic functions handle it beside the real main window. The counter supplies
 * its state, messages, requests and static functions; WindowKind turns them into a row, and
 * TestWindows is the application's table with that row added. A message goes in with a window id,
 * the table hands it to the window's own update, and any request comes back through the ask
 * callback. Messages leaving a view or a subscription pass through lift, which pairs them with the
 * id of their window.
 */
#include "app/window_table.hpp"

#include "element/inspect.hpp"
#include "support/app_fixture.hpp"
#include "windows/box_impl.hpp"
#include "windows/main_window/message.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <variant>
#include <vector>

namespace tarvex_ui::app {
namespace {

namespace element = tarvex_toolkit::element;
namespace subscription = tarvex_toolkit::subscription;
namespace task = tarvex_toolkit::task;
namespace main_window = windows::main_window;
using ::testing::ElementsAre;
using testing::window_id;

// A kind of window only this test knows: a counter that asks for attention at its second
// press. Nothing of the application names it; it is one row added to the application's table.
namespace counter {
struct State {
    std::string name;
    int presses = 0;
};
struct Pressed {};
using Message = std::variant<Pressed>;
// Takes the press count out with the request, so the receiver can check which press asked; update
// sends it with the value 2.
struct Attention {
    int presses = 0;
};
using Request = std::variant<Attention>;
using Update = WindowUpdate<Message, Request>;

// Shared by the subscription and the test that reads the period back from its recipe.
constexpr std::chrono::milliseconds kTickPeriod{250};

// A struct of the counter's own makes its Box a different type from the main window's Box, and
// that type is how a message shows which kind of window it is for.
struct Envelope {
    Message message;
};
using Box = windows::Box<Envelope>;
Box boxed(Message message) { return Envelope{std::move(message)}; }

/// What opening a counter asks: its name.
struct Open {
    std::string name;
};

// Everything here is static or a type name: what changes between two counters lives in the State
// passed in, so one Window type serves any number of open counters.
struct Window {
    using StateBox = windows::Box<State>;
    using MessageBox = Box;
    using Request = counter::Request;
    using Open = counter::Open;

    static tarvex_toolkit::window::Settings settings() { return {.min_size = Size{10, 10}}; }
    static std::string title(const State& state) { return "counter " + state.name; }
    // Each tick becomes a Pressed, the same message the button sends, so update counts both alike.
    // The state is ignored, so all counters ask for an identical timer and need the table's tag to
    // be told apart.
    static subscription::Subscription<Box> subscription(const State&) {
        return subscription::every(kTickPeriod).map([](subscription::Tick) {
            return boxed(Pressed{});
        });
    }
    // The message isn't inspected, since Pressed is its sole alternative. Going from 0 to 1 press
    // returns an empty update, from 1 to 2 returns the focus task and Attention{2}, and from 3 on
    // the update is empty again because the count is compared for equality.
    static WindowUpdate<Box, Request> update(State& state, Box) {
        ++state.presses;
        if (state.presses != 2) return {};
        // The focus target must match the id that view gives its button.
        return {.task = task::focus("counter-button"), .request = Attention{state.presses}};
    }
    static element::Element<Box> view(const State& state) {
        return element::button<Box>(element::text(std::to_string(state.presses)))
            .id("counter-button")
            .on_press(boxed(Pressed{}));
    }
    static StateBox open(const Open& open, const AppContext&) {
        return State{.name = open.name, .presses = 0};
    }
};
} // namespace counter

using Counter = WindowKind<counter::Window>;
using TestWindows = AppWindows::With<Counter>;

// The test's own application message: a window's message with its id.
struct Routed {
    // A table message tells the kind of window but not which window of that kind, so the id
    // travels beside it.
    WindowId id;
    TestWindows::Message message;
};
Routed lift(WindowId id, TestWindows::Message message) { return Routed{id, std::move(message)}; }

// Holds what the table's functions take as arguments. Every test starts with a counter named ice
// at id 3 and a main window at id 4, and id 9 stays free to stand for an unknown window.
struct Fixture {
    TestWindows::Windows windows;
    SessionRecords sessions;
    looks::WindowLooks looks = looks::default_window_looks();
    // One entry for each Attention request, in the order they arrived: the asking window and its
    // press count.
    std::vector<std::pair<WindowId, int>> asked;

    Fixture() {
        windows.emplace(window_id(3), counter::State{.name = "ice", .presses = 0});
        windows.emplace(window_id(4), main_window::make_state(
                                          window_id(4), testing::cloud_handle().account.load()));
    }

    // What the counter asked is recorded; the main window's requests are not this test's.
    std::optional<task::Task<Routed>> update(WindowId id, TestWindows::Message message) {
        // Called with the request type of whichever window was updated. The constexpr branch is
        // discarded for other types, which matters because std::get for Attention wouldn't compile
        // on a variant that lacks it.
        auto ask = [this]<typename R>(WindowId source, R request) {
            if constexpr (std::is_same_v<R, counter::Request>) {
                asked.emplace_back(source, std::get<counter::Attention>(request).presses);
            }
            // An empty task adds no action, so a name found in the result comes from the window's
            // own update.
            return task::Task<Routed>();
        };
        return TestWindows::update(windows, id, std::move(message), sessions, lift, ask);
    }
};

TEST(WindowTable, AnAddedKindIsUpdatedAndAsksThroughTheTable) {
    Fixture app;
    // The first press has no task and no request, yet the result holds a value: a value means the
    // message found its window, not that there is work to do.
    ASSERT_TRUE(app.update(window_id(3), counter::boxed(counter::Pressed{})).has_value());
    EXPECT_TRUE(app.asked.empty());
    const auto second = app.update(window_id(3), counter::boxed(counter::Pressed{}));
    ASSERT_TRUE(second.has_value());
    EXPECT_THAT(second->names(), ElementsAre("focus"));
    EXPECT_EQ(std::get<windows::Box<counter::State>>(app.windows.at(window_id(3))).get().presses,
              2);
    // One entry after two presses shows that the first press asked for nothing.
    EXPECT_THAT(app.asked, ElementsAre(std::pair(window_id(3), 2)));

    // The rows before it still reach their own windows.
    const auto maximized =
        app.update(window_id(4), main_window::boxed(main_window::MaximizedChanged{true}));
    ASSERT_TRUE(maximized.has_value());
    EXPECT_TRUE(
        std::get<windows::Box<main_window::State>>(app.windows.at(window_id(4))).get().maximized);
}

TEST(WindowTable, AMessageReachesOnlyAWindowOfItsOwnKind) {
    Fixture app;
    // Three ways to miss follow: a counter message to a main window, a main window message to a
    // counter, and an id that isn't in the table.
    EXPECT_FALSE(app.update(window_id(4), counter::boxed(counter::Pressed{})).has_value());
    EXPECT_FALSE(app.update(window_id(3), main_window::boxed(main_window::MaximizedChanged{true}))
                     .has_value());
    EXPECT_FALSE(app.update(window_id(9), counter::boxed(counter::Pressed{})).has_value());
    // A message that misses must also leave the states as they were, so both windows are read
    // back.
    EXPECT_EQ(std::get<windows::Box<counter::State>>(app.windows.at(window_id(3))).get().presses,
              0);
    EXPECT_FALSE(
        std::get<windows::Box<main_window::State>>(app.windows.at(window_id(4))).get().maximized);
}

TEST(WindowTable, AnAddedKindIsShownAndTitledWithItsMessagesLiftedToItsWindow) {
    Fixture app;
    const auto shown = TestWindows::view(app.windows, window_id(3), app.sessions, app.looks, lift);
    ASSERT_TRUE(shown.has_value());
    const auto pressed = element::find_by_id(*shown, "counter-button").message();
    ASSERT_TRUE(pressed.has_value());
    EXPECT_EQ(pressed->id, window_id(3));
    EXPECT_TRUE(std::holds_alternative<counter::Box>(pressed->message));

    const auto main = TestWindows::view(app.windows, window_id(4), app.sessions, app.looks, lift);
    ASSERT_TRUE(main.has_value());
    const auto closed = element::find_by_id(*main, "window-close").message();
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->id, window_id(4));
    EXPECT_TRUE(std::holds_alternative<windows::Box<main_window::Envelope>>(closed->message));
    EXPECT_FALSE(
        TestWindows::view(app.windows, window_id(9), app.sessions, app.looks, lift).has_value());

    EXPECT_EQ(TestWindows::title(app.windows, window_id(3)), "counter ice");
    EXPECT_EQ(TestWindows::title(app.windows, window_id(4)), "tarvex");
    // An unknown window yields no title at all, which differs from an empty title.
    EXPECT_EQ(TestWindows::title(app.windows, window_id(9)), std::nullopt);
    EXPECT_EQ(Counter::settings().min_size, (Size{10, 10}));
}

TEST(WindowTable, AnAddedKindsSubscriptionRunsTaggedWithItsWindow) {
    Fixture app;
    // A second counter, so that two identical timers run and just their tags can separate them.
    app.windows.emplace(window_id(5), counter::State{.name = "fire", .presses = 0});
    std::vector<std::string> tagged;
    std::vector<std::uint64_t> ticked;
    for (const auto& set : TestWindows::subscriptions(app.windows, lift)) {
        for (const auto& recipe : set.recipes()) {
            const auto* every = std::get_if<subscription::Every>(&recipe.source);
            // Recipes with another kind of source are passed over, whichever window they belong
            // to.
            if (!every) continue;
            EXPECT_EQ(every->period, counter::kTickPeriod);
            // Keeps the name from the tag onward. If the tag were absent, find would return npos
            // and substr would throw, failing the test.
            tagged.push_back(recipe.name.substr(recipe.name.find("|tag:")));
            // Fires the recipe by hand with a default tick. The value goes through the counter's
            // map and then lift, and any_cast throws if something other than a Routed comes out.
            const auto routed = std::any_cast<Routed>(recipe.deliver(every->to_message({})));
            EXPECT_TRUE(std::holds_alternative<counter::Box>(routed.message));
            ticked.push_back(routed.id.value);
        }
    }
    // ElementsAre compares order as well, so window 3 must come before window 5.
    EXPECT_THAT(tagged, ElementsAre("|tag:window:3", "|tag:window:5"));
    EXPECT_THAT(ticked, ElementsAre(3, 5));
}

TEST(WindowTable, AnAddedKindOpensFromItsOwnOpeningButNeverOverAnOpenWindow) {
    Fixture app;
    const tarvex_records::settings::Settings settings;
    const tarvex_records::map_keys::MapScopes scopes;
    // The contexts differ just in their id, so what each opening does depends on the opening and
    // the target window.
    const auto context = [&](std::uint64_t id) {
        return AppContext{.id = window_id(id),
                          .cloud = testing::cloud_handle(),
                          .settings = settings,
                          .sessions = app.sessions,
                          .map_scopes = scopes,
                          .map_clipboard = nullptr,
                          .home = std::nullopt,
                          .program_version = "1.0",
                          .looks = app.looks};
    };
    TestWindows::open(app.windows, counter::Open{"fire"}, context(5));
    // Id 3 already holds the counter named ice, so this opening must change nothing; the title
    // check below would show wind otherwise.
    TestWindows::open(app.windows, counter::Open{"wind"}, context(3));
    TestWindows::open(app.windows, main_window::Open{}, context(6));
    EXPECT_EQ(TestWindows::title(app.windows, window_id(5)), "counter fire");
    EXPECT_EQ(TestWindows::title(app.windows, window_id(3)), "counter ice");
    EXPECT_EQ(TestWindows::title(app.windows, window_id(6)), "tarvex");
    // Ids 3 and 4 come from the fixture and 5 and 6 were opened here; the opening over id 3 adds
    // no entry.
    EXPECT_EQ(app.windows.size(), 4U);
}

} // namespace
} // namespace tarvex_ui::app
