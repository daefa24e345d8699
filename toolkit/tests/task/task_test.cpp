#include "task/task.hpp"

#include "window/operations.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvex_toolkit::task {
namespace {

struct Loaded {
    int value;
};
struct Closed {};
using Child = std::variant<Loaded, Closed>;
struct Wrapped {
    WindowId window;
    Child inner;
};

TEST(Task, NamesTellWhatAnUpdateAskedFor) {
    EXPECT_EQ(Task<Child>().name(), "none");
    EXPECT_EQ(done<Child>(Closed{}).name(), "done");
    EXPECT_EQ(perform(
                  "load_profile", [] { return 3; }, [](int v) { return Child(Loaded{v}); })
                  .name(),
              "load_profile");
    const Task<Child> both = batch<Child>({done<Child>(Closed{}), focus("password")});
    EXPECT_EQ(both.name(), "batch");
    EXPECT_EQ(both.names(), (std::vector<std::string>{"done", "focus"}));
}

TEST(Task, MapWrapsEveryMessageKind) {
    const WindowId window = WindowId::unique();
    const auto wrap = [window](Child inner) { return Wrapped{window, std::move(inner)}; };
    const Task<Wrapped> mapped =
        batch<Child>(
            {
                done<Child>(Closed{}),
                perform(
                    "compute", [] { return 41; }, [](int v) { return Child(Loaded{v + 1}); }),
                after<Child>(std::chrono::milliseconds(1400), Closed{}),
                window::is_maximized(window, [](bool yes) { return Child(Loaded{yes}); }),
            })
            .map(wrap);

    const auto ready = mapped.ready_messages();
    ASSERT_EQ(ready.size(), 1u);
    EXPECT_EQ(ready[0].window, window);
    EXPECT_TRUE(std::holds_alternative<Closed>(ready[0].inner));

    const auto computed = mapped.run_work(1);
    ASSERT_TRUE(computed);
    EXPECT_EQ(std::get<Loaded>(computed->inner).value, 42);
    EXPECT_FALSE(mapped.run_work(0));

    const auto& delay = std::get<Delay>(mapped.actions()[2].operation);
    EXPECT_EQ(delay.delay, std::chrono::milliseconds(1400));
    EXPECT_EQ(std::any_cast<Wrapped>(delay.message).window, window);

    const auto& query = std::get<QueryMaximized>(mapped.actions()[3].operation);
    EXPECT_EQ(std::get<Loaded>(std::any_cast<Wrapped>(query.reply(true)).inner).value, 1);
}

TEST(Task, InWindowTagsOnlyUntaggedActions) {
    const WindowId first = WindowId::unique();
    const WindowId second = WindowId::unique();
    const Task<Child> tagged =
        batch<Child>({focus("input"), window::close(second), select_range("input", 1, 4)})
            .in_window(first);
    ASSERT_EQ(tagged.actions().size(), 3u);
    EXPECT_EQ(tagged.actions()[0].window, first);
    EXPECT_EQ(tagged.actions()[1].window, second);
    const auto& range = std::get<SelectRange>(tagged.actions()[2].operation);
    EXPECT_EQ(range.from, 1u);
    EXPECT_EQ(range.to, 4u);
}

TEST(Task, OpeningAWindowReservesItsIdAtOnce) {
    const auto opening =
        window::open(window::Settings{.decorations = window::Decorations::None},
                     [](WindowId id) { return Loaded{static_cast<int>(id.value)}; });
    const auto second = window::open(window::Settings{});
    EXPECT_NE(opening.id, second.first);
    ASSERT_EQ(opening.task.name(), "open_window");
    const auto& open = std::get<OpenWindow>(opening.task.actions()[0].operation);
    EXPECT_EQ(open.id, opening.id);
    EXPECT_EQ(open.settings.decorations, window::Decorations::None);
    EXPECT_EQ(std::any_cast<Loaded>(open.on_opened(opening.id)).value,
              static_cast<int>(opening.id.value));
}

} // namespace
} // namespace tarvex_toolkit::task
