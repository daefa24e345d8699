/*
 * Checks how a subscription describes itself and what it delivers. No timer, listener or stream is
 * started: the tests build values with every, listen, run and frames, shape them with map, tagged
 * and batch, and read the resulting recipes or call their functions by hand. Identities tell equal
 * requests from different ones, and diff compares those already running with the recipes now
 * wanted to say what stops and what starts.
 */
#include "subscription/subscription.hpp"

#include "subscription/diff.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

namespace tarvex_toolkit::subscription {
namespace {

struct Poll {};
struct Refresh {};
struct KeyDown {
    std::string key;
    WindowId window;
};
using Message = std::variant<Poll, Refresh, KeyDown>;

// Written once, the lambda has one type for all calls, so two timers made here differ in their tag
// alone.
Subscription<Message> editor_timer(WindowId window) {
    return every(std::chrono::milliseconds(500))
        .map([](Tick) { return Message(Poll{}); })
        .tagged(std::to_string(window.value));
}

Subscription<Message> daily_refresh() {
    return every(std::chrono::hours(24)).map([](Tick) { return Message(Refresh{}); });
}

namespace window_keys {
Subscription<Message> key_listener() {
    return listen([](const event::Event&, event::Status, WindowId) -> std::optional<Message> {
        return std::nullopt;
    });
}
} // namespace window_keys

// Gives diff the running side as a set, in which equal identities fall together.
std::unordered_set<std::string> identities_of(const Subscription<Message>& subscription) {
    const auto list = subscription.identities();
    return {list.begin(), list.end()};
}

TEST(Subscription, IdentityCombinesSourceMappingAndTag) {
    const WindowId first = WindowId::unique();
    const WindowId second = WindowId::unique();
    EXPECT_EQ(editor_timer(first).identities(), editor_timer(first).identities());
    EXPECT_NE(editor_timer(first).identities(), editor_timer(second).identities());

    // Same 500 ms as the editor timer, but another lambda and no tag.
    const auto refresh =
        every(std::chrono::milliseconds(500)).map([](Tick) { return Message(Refresh{}); });
    EXPECT_NE(refresh.identities(), editor_timer(first).identities());
    // An interval of zero is raised to 1 ms, and without map or tag the identity is the source
    // alone.
    EXPECT_EQ(every(std::chrono::milliseconds(0)).identities(),
              (std::vector<std::string>{"every:1"}));
}

TEST(Subscription, MessagesPassThroughTheMapsOnDelivery) {
    const WindowId window = WindowId::unique();
    const auto listener = listen(
        [](const event::Event& event, event::Status status, WindowId id) -> std::optional<Message> {
            const auto* press = std::get_if<event::KeyPressed>(&event);
            if (!press || status == event::Status::Captured) return std::nullopt;
            return KeyDown{press->key.value, id};
        });
    const Recipe& recipe = listener.recipes().front();
    const auto& filter = std::get<Listen>(recipe.source).filter;
    const event::Event escape = event::KeyPressed{.key = keyboard::Key::named("Escape")};

    // The filter itself refuses captured events, so there is no message to pass to deliver.
    EXPECT_FALSE(filter(escape, event::Status::Captured, window));
    const auto message = filter(escape, event::Status::Ignored, window);
    ASSERT_TRUE(message);
    const auto key = std::get<KeyDown>(std::any_cast<Message>(recipe.deliver(*message)));
    EXPECT_EQ(key.key, "Escape");
    EXPECT_EQ(key.window, window);

    const Subscription<Message> timers = editor_timer(window);
    const Recipe& timer = timers.recipes().front();
    // The map takes effect in deliver: to_message hands over a value for the tick, and deliver
    // turns it into a Poll.
    const auto tick = std::get<Every>(timer.source).to_message(Tick{});
    EXPECT_TRUE(std::holds_alternative<Poll>(std::any_cast<Message>(timer.deliver(tick))));
}

TEST(Subscription, NamesSayWhatRunsWhereItWasAskedForAndItsTags) {
    const Subscription<Message> all = batch<Message>({
        window_keys::key_listener().tagged("window:3"),
        daily_refresh(),
        run<Message>("session-output:7",
                     [](Sender<Message>) -> boost::asio::awaitable<void> { co_return; }),
        frames().map([](Tick) { return Message(Poll{}); }),
    });
    // Names follow the order of the batch. 24 hours are 24 * 3600 * 1000 = 86400000 ms, and the
    // pattern leaves the listener's number open.
    std::vector<std::string> names;
    for (const Recipe& recipe : all.recipes()) {
        names.push_back(recipe.name);
    }
    EXPECT_THAT(names, ::testing::ElementsAre(
                           ::testing::MatchesRegex("listen:key_listener:[0-9]+\\|tag:window:3"),
                           "every:86400000ms", "stream:session-output:7", "frames"));
    // The identity still tells the listener's filter apart by its type.
    EXPECT_NE(all.recipes()[0].identity, all.recipes()[0].name);
}

TEST(SubscriptionDiff, KeepsUnchangedStartsNewAndStopsMissing) {
    const WindowId first = WindowId::unique();
    const WindowId second = WindowId::unique();
    const auto running = identities_of(batch<Message>({editor_timer(first), editor_timer(second)}));

    const Subscription<Message> wanted = batch<Message>({
        editor_timer(second),
        daily_refresh(),
        daily_refresh(),
    });
    // The stop list holds identities, the start list positions in wanted: 0 already runs, 1 is
    // new, and 2 repeats the identity of 1, so it is not started again.
    const Diff changes = diff(running, wanted.recipes());
    EXPECT_EQ(changes.stop, editor_timer(first).identities());
    EXPECT_EQ(changes.start, (std::vector<std::size_t>{1}));

    // Three recipes but two identities, both running: the duplicate causes no start here either.
    const Diff none = diff(identities_of(wanted), wanted.recipes());
    EXPECT_TRUE(none.stop.empty());
    EXPECT_TRUE(none.start.empty());
}

} // namespace
} // namespace tarvex_toolkit::subscription
