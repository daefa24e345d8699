#include "windows/map_editor/commands/edit_history.hpp"

#include "windows/map_editor/commands/canvas_commands.hpp"
#include "windows/map_editor/commands/delete_selection.hpp"
#include "windows/map_editor/commands/room_commands.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands::history_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using testing::room_at;
namespace element = tarvex_toolkit::element;

const AreaId kArea = testing::area_id(1);

// A local map with rooms 1 and 2.
struct HistoryFixture : EditorFixture {
    HistoryFixture()
        : EditorFixture(
              {area_record(kArea, "Town", {room_at(1, 0, 0, "Gate"), room_at(2, 1, 0)})}) {}

    std::optional<EditCommand> title(RoomNumber room, std::string text) {
        return map_command_update_room(*mapper().snapshot(), {kArea, room}, field_code::kTitle,
                                       {.title = std::move(text)});
    }
    std::optional<EditCommand> x_of(RoomNumber room, float x) {
        return map_command_update_room(*mapper().snapshot(), {kArea, room}, field_code::kPosition,
                                       {.x = x});
    }
    std::optional<EditCommand> y_of(RoomNumber room, float y) {
        return map_command_update_room(*mapper().snapshot(), {kArea, room}, field_code::kPosition,
                                       {.y = y});
    }
    std::optional<EditCommand> description(RoomNumber room, std::string text) {
        return map_command_update_room(*mapper().snapshot(), {kArea, room},
                                       field_code::kDescription, {.description = std::move(text)});
    }
    std::optional<EditCommand> property(std::string name, std::string value) {
        return map_command_set_room_property(*mapper().snapshot(), {kArea, 1}, std::move(name),
                                             std::move(value));
    }
    std::optional<EditCommand> nudge() {
        const std::vector<MapItem> room{MapItem::room(1)};
        return map_command_move_selection(*mapper().snapshot(), kArea, room, {1, 0});
    }
    void record(std::optional<EditCommand> command) {
        ASSERT_TRUE(command.has_value());
        const Recorded recorded = edit_history_record(history, mapper(), std::move(*command));
        EXPECT_TRUE(recorded.command_id.has_value());
    }

    EditHistory history;
};

TEST(EditHistory, OnlySuccessiveEditsOfOneFieldOfOneObjectMergeIntoOneStep) {
    struct Case {
        const char* name;
        std::function<void(HistoryFixture&)> edits;
        std::size_t steps;
    };
    const Case kCases[] = {
        {"three letters typed into a title",
         [](HistoryFixture& f) {
             f.record(f.title(1, "G"));
             f.record(f.title(1, "Ga"));
             f.record(f.title(1, "Gar"));
         },
         1},
        {"title, description, title",
         [](HistoryFixture& f) {
             f.record(f.title(1, "A"));
             f.record(f.description(1, "B"));
             f.record(f.title(1, "C"));
         },
         3},
        {"x then y of one room",
         [](HistoryFixture& f) {
             f.record(f.x_of(1, 5));
             f.record(f.y_of(1, 6));
         },
         1},
        {"x of two rooms",
         [](HistoryFixture& f) {
             f.record(f.x_of(1, 5));
             f.record(f.x_of(2, 6));
         },
         2},
        {"two properties",
         [](HistoryFixture& f) {
             f.record(f.property("shop", "yes"));
             f.record(f.property("inn", "no"));
         },
         2},
        {"canvas moves never merge",
         [](HistoryFixture& f) {
             f.record(f.nudge());
             f.record(f.nudge());
         },
         2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        HistoryFixture f;
        c.edits(f);
        EXPECT_EQ(f.history.undo.size(), c.steps);
    }
}

TEST(EditHistory, AMergedStepUndoesToTheFirstValueAndRedoesTheLast) {
    HistoryFixture f;
    f.record(f.title(1, "G"));
    f.record(f.title(1, "Ga"));
    f.record(f.title(1, "Gar"));
    ASSERT_TRUE(edit_history_undo(f.history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->title(), "Gate");
    ASSERT_TRUE(edit_history_redo(f.history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->title(), "Gar");
}

TEST(EditHistory, TheHundredAndFirstCommandDropsTheOldest) {
    HistoryFixture f;
    for (int i = 1; i <= 101; ++i) {
        f.record(f.nudge());
    }
    EXPECT_EQ(f.history.undo.size(), kUndoLimit);
    EXPECT_EQ(f.room(kArea, 1)->x, 101);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(edit_history_undo(f.history, f.mapper()).has_value()) << i;
    }
    EXPECT_FALSE(edit_history_undo(f.history, f.mapper()).has_value());
    EXPECT_EQ(f.room(kArea, 1)->x, 1) << "the first move fell off the list";
}

TEST(EditHistory, ANewCommandEmptiesRedoAndIdsKeepRisingAfterAClear) {
    HistoryFixture f;
    f.record(f.nudge());
    f.record(f.nudge());
    ASSERT_TRUE(edit_history_undo(f.history, f.mapper()).has_value());
    EXPECT_TRUE(edit_history_can_redo(f.history));
    f.record(f.title(2, "Road"));
    EXPECT_FALSE(edit_history_can_redo(f.history));
    EXPECT_FALSE(edit_history_redo(f.history, f.mapper()).has_value());
    const std::uint64_t newest = f.history.undo.back().command_id;
    edit_history_clear(f.history);
    EXPECT_FALSE(edit_history_can_undo(f.history));
    f.record(f.nudge());
    EXPECT_GT(f.history.undo.back().command_id, newest);
}

TEST(EditHistory, ACommandWaitingForItsCreationIsNeitherUndoneNorMergedInto) {
    HistoryFixture f;
    const Recorded recorded = edit_history_record(
        f.history, f.mapper(), map_command_add_label(kArea, 0, element::Rectangle{0, 0, 2, 1}));
    ASSERT_EQ(recorded.run.creations.size(), 1U);
    EXPECT_EQ(f.history.undo.back().pending_creations, 1U);
    EXPECT_FALSE(edit_history_can_undo(f.history));
    EXPECT_FALSE(edit_history_undo(f.history, f.mapper()).has_value());
    // A failed creation answers too: the command may be undone then, and its undo does nothing.
    edit_history_record_creation(f.history, f.mapper(),
                                 {created::Label{.result = std::unexpected(std::string("refused")),
                                                 .command_id = *recorded.command_id,
                                                 .slot = 0}});
    EXPECT_THAT(tarvex_ui::testing::take_log_lines(),
                ::testing::Contains(::testing::HasSubstr("label create failed: refused")));
    EXPECT_TRUE(edit_history_can_undo(f.history));
    EXPECT_TRUE(edit_history_undo(f.history, f.mapper()).has_value());
    EXPECT_TRUE(f.area(kArea).labels.empty());
}

// A label made, deleted, and its deletion undone comes back under a new id; the command that
// made it still names the old one, and must undo the label brought back. Also when the
// deletion leaves the redo list before the label is back.
TEST(EditHistory, AnObjectBroughtBackUnderANewIdIsUndoneByTheCommandThatMadeIt) {
    for (const bool dropped : {false, true}) {
        SCOPED_TRACE(dropped ? "the deletion dropped first" : "the deletion held");
        HistoryFixture f;
        const auto answer = [&](commands::Run run) {
            for (Creation& creation : run.creations) {
                edit_history_record_creation(f.history, f.mapper(),
                                             run_creation(f.shared_mapper(), std::move(creation)));
            }
        };
        answer(edit_history_record(f.history, f.mapper(),
                                   map_command_add_label(kArea, 0, element::Rectangle{0, 0, 2, 1}))
                   .run);
        ASSERT_EQ(f.area(kArea).labels.size(), 1U);
        const ObjectId made = f.area(kArea).labels.front().id;
        const std::vector<MapItem> label{MapItem::label(made)};
        auto deletion = map_command_delete_selection(*f.mapper().snapshot(), kArea, label);
        ASSERT_TRUE(deletion.has_value());
        answer(edit_history_record(f.history, f.mapper(), std::move(*deletion)).run);
        ASSERT_TRUE(f.area(kArea).labels.empty());

        auto restoring = edit_history_undo(f.history, f.mapper());
        ASSERT_TRUE(restoring.has_value());
        if (dropped) f.record(f.nudge());
        answer(std::move(*restoring));
        ASSERT_EQ(f.area(kArea).labels.size(), 1U);
        EXPECT_NE(f.area(kArea).labels.front().id, made);

        while (edit_history_can_undo(f.history)) {
            ASSERT_TRUE(edit_history_undo(f.history, f.mapper()).has_value());
        }
        EXPECT_TRUE(f.area(kArea).labels.empty()) << "the label brought back outlived its undo";
    }
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::commands::history_test
