// A seeded run of random commands, undos and redos against a real mapper while another writer
// (as a script would) makes and retitles rooms of the same area, with the answers of the
// commands' creations coming late, out of order or as failures. Undoing everything must leave
// the area as it started, plus the other writer's rooms (ids aside).
#include "variant/overloaded.hpp"
#include "windows/map_editor/commands/canvas_commands.hpp"
#include "windows/map_editor/commands/clipboard.hpp"
#include "windows/map_editor/commands/delete_selection.hpp"
#include "windows/map_editor/commands/edit_history.hpp"
#include "windows/map_editor/commands/exit_commands.hpp"
#include "windows/map_editor/commands/room_commands.hpp"
#include "windows/map_editor/editor_fixture.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tarvex_ui::windows::map_editor::commands::model_test {
namespace {

using testing::area_record;
using testing::EditorFixture;
using testing::exit_record;
using testing::room_at;
namespace mapper = tarvex_maps::mapper;

const AreaId kArea = testing::area_id(1);
// A room the commands never touch keeps the highest number above every room they delete, so
// the other writer's numbers never land where an undo puts a room back.
constexpr RoomNumber kSentinel = 1000;
// Rooms 1 to 8 are the ones the commands pick from; the sentinel lies outside that range.
constexpr int kStartRooms = 8;

map::AreaWithDetails start_area() {
    std::vector<map::RoomWithDetails> rooms;
    for (int n = 1; n <= kStartRooms; ++n) {
        map::RoomWithDetails room =
            room_at(n, static_cast<float>(n), 0, "Room " + std::to_string(n));
        // Rooms 2, 4, 6 and 8 get the property and rooms 3 and 6 the tag, so room 6 has both and
        // rooms 1, 5 and 7 have neither.
        if (n % 2 == 0) room.properties = {{"kind", "even", false}};
        if (n % 3 == 0) room.tags = {"SHOP"};
        // The exits form a chain from 1 to 8 in which the last room has none. Deleting a room in
        // the middle thus removes its own exit and also cuts the one leading into it.
        if (n < kStartRooms) {
            room.exits = {exit_record(static_cast<std::uint8_t>(n), map::Direction::East, kArea,
                                      n + 1, map::Direction::West)};
        }
        rooms.push_back(std::move(room));
    }
    rooms.push_back(room_at(kSentinel, 50, 50, "Sentinel"));
    map::AreaWithDetails area = area_record(kArea, "Model", std::move(rooms));
    map::Label label;
    label.id.bytes[0] = 0x1a;
    label.text = "Sign";
    label.width = 2;
    label.height = 1;
    area.labels = {label};
    return area;
}

// What a room is, ids aside: its fields, properties, tags and exits.
using ExitShape = std::tuple<int, std::optional<std::int32_t>, std::optional<int>, std::string,
                             std::string, float, bool, bool, bool>;
// Holds copied values instead of references into the map, so a picture taken at the start can
// still be compared after the map has changed.
struct RoomShape {
    std::string title;
    float x = 0;
    float y = 0;
    std::int32_t level = 0;
    std::string color;
    std::map<std::string, std::string> properties;
    std::set<std::string> tags;
    // A multiset because exits that differ in id alone are equal here, and because recreated exits
    // may come back in another order.
    std::multiset<ExitShape> exits;
    bool operator==(const RoomShape&) const = default;
};

RoomShape shape_of(const tarvex_maps::model::IndexedRoom& room) {
    // The two empty braces stand for the properties and the exits, which the loops below fill in.
    RoomShape shape{
        std::string(room.title()), room.x, room.y, room.level, room.color(), {}, room.tags(), {}};
    for (const auto& [name, value] : room.properties()) {
        shape.properties[name] = value.value;
    }
    for (const auto& exit : room.exits) {
        // An absent path or colour counts as the empty text, while an absent room number or
        // direction stays distinct from a present one. The order of the values must match
        // ExitShape.
        shape.exits.insert(
            {static_cast<int>(exit.from_direction), exit.to_room_number,
             exit.to_direction ? std::optional(static_cast<int>(*exit.to_direction)) : std::nullopt,
             exit.path().value_or(""), exit.color().value_or(""), exit.weight, exit.is_hidden,
             exit.is_closed, exit.is_locked});
    }
    return shape;
}

std::map<RoomNumber, RoomShape> rooms_of(const tarvex_maps::model::AreaIndex& area) {
    std::map<RoomNumber, RoomShape> rooms;
    for (const auto& room : area.rooms) {
        rooms.emplace(room->room_number, shape_of(*room));
    }
    return rooms;
}

std::multiset<std::tuple<std::string, float, float, std::int32_t>>
labels_of(const tarvex_maps::model::AreaIndex& area) {
    // Ids are left out because a restored label has a new one, so several labels may look the same
    // and have to be counted.
    std::multiset<std::tuple<std::string, float, float, std::int32_t>> labels;
    for (const auto& label : area.labels) {
        labels.insert({label.text, label.x, label.y, label.level});
    }
    return labels;
}

// One random run over a map of its own. Call step as often as wanted, then finish, then
// expect_start_plus_other_writer. Creations are not run when a command yields them but wait in
// pending_, which is how the answers come late. The random choices come from the one seeded
// generator, so a failing seed can be run again.
class ModelRun {
public:
    explicit ModelRun(std::uint32_t seed) : random_(seed) {}

    void step() {
        // Cases 10 and 11 both undo, so an undo is twice as likely as a redo.
        switch (pick(14)) {
        case 0:
            // The room may have been deleted by an earlier step, and there are just five titles,
            // so a write may also repeat the current one.
            record(map_command_update_room(snapshot(), {kArea, start_room()}, field_code::kTitle,
                                           {.title = "T" + std::to_string(pick(5))}));
            break;
        case 1: {
            const std::vector<MapItem> chosen = some_items();
            // The shift in x is -1, 0 or 1, and the one in y is 1, so the rooms do move.
            record(map_command_move_selection(snapshot(), kArea, chosen,
                                              {static_cast<float>(pick(3)) - 1, 1}));
            break;
        }
        case 2: {
            auto added = map_command_add_room(snapshot(), kArea, {.level = 0, .at = {3, 3}});
            if (added) record(std::move(added->command));
            break;
        }
        case 3:
            record(map_command_set_room_property(snapshot(), {kArea, start_room()}, "note",
                                                 std::to_string(pick(3))));
            break;
        case 4:
            record(map_command_delete_room_property(snapshot(), {kArea, start_room()}, "kind"));
            break;
        case 5:
            record(pick(2) == 0
                       ? map_command_add_room_tag(snapshot(), {kArea, start_room()}, "inn")
                       : map_command_remove_room_tag(snapshot(), {kArea, start_room()}, "shop"));
            break;
        case 6: {
            std::vector<MapItem> doomed{MapItem::room(start_room())};
            // About half the deletions also take the first label, if one is left, so that rooms
            // and labels are restored by one undo.
            if (const auto& labels = area().labels; !labels.empty() && pick(2) == 0) {
                doomed.push_back(MapItem::label(labels.front().id));
            }
            record(map_command_delete_selection(snapshot(), kArea, doomed));
            break;
        }
        case 7:
            record(map_command_add_label(kArea, 0, {1, 1, 2, 1}));
            break;
        case 8: {
            const RoomNumber from = start_room();
            // May be the same room as from, so an exit leading back into its own room is tried
            // too.
            const RoomNumber to = start_room();
            tarvex_mapview::view::editor_message::DrawExit drawn{
                from, map::Direction::Up, map::Direction::Down, to, pick(2) == 0};
            if (auto connect = map_command_connect_rooms(snapshot(), kArea, 0, drawn)) {
                record(std::move(connect->command));
            }
            break;
        }
        case 9: {
            const std::vector<MapItem> chosen = some_items();
            // Copying and pasting can both yield nothing, for instance when the chosen rooms are
            // gone; the step then does nothing.
            if (auto copied = copy_selection(area(), chosen, RoomCopying::Allowed)) {
                if (auto pasted = map_command_paste(snapshot(), kArea, *copied,
                                                    {.level = 0, .dx = 1, .dy = 1})) {
                    record(std::move(pasted->command));
                }
            }
            break;
        }
        case 10:
        case 11:
            if (auto run = edit_history_undo(history_, fixture_.mapper())) {
                // Creations from an undo bring back deleted objects and are marked so that
                // answer_one does not refuse them.
                keep(std::move(*run), Origin::Restoring);
            }
            break;
        case 12:
            if (auto run = edit_history_redo(history_, fixture_.mapper())) {
                // A redo makes objects anew, so its creations may fail like those of a first run.
                keep(std::move(*run), Origin::Making);
            }
            break;
        case 13:
            answer_some();
            break;
        default:
            break;
        }
        // In about one step of three the other writer acts as well, past the history, while
        // commands may still be waiting for their answers.
        if (pick(3) == 0) other_writer();
    }

    // Every answer comes, then everything is undone.
    void finish() {
        // A command waiting for a creation cannot be undone, so the loop below would stop early if
        // answers were still due.
        while (!pending_.empty()) {
            answer_one();
        }
        while (auto run = edit_history_undo(history_, fixture_.mapper())) {
            // A refused undo puts its entry back, and trying it again would loop without end.
            // Leaving here keeps the undo list filled, which the final check reports.
            if (run->refused) break;
            keep(std::move(*run), Origin::Restoring);
            // The next undo may concern the objects just restored, so they have to exist, and
            // their new ids have to be known, before it starts.
            while (!pending_.empty()) {
                answer_one();
            }
        }
    }

    void expect_start_plus_other_writer() {
        std::map<RoomNumber, RoomShape> expected = start_rooms_;
        for (const auto& [number, title] : scripted_) {
            // Taken from the map as it is now, since the commands are not expected to touch these
            // rooms; the title is checked against what was last written.
            expected[number] = shape_of(*fixture_.room(kArea, number));
            EXPECT_EQ(expected[number].title, title) << "the other writer's room " << number;
        }
        EXPECT_TRUE(history_.undo.empty()) << "an undo was refused";
        const auto now = rooms_of(area());
        // The loop below looks up expected rooms, so it would miss a room left over from a
        // command. Comparing the sizes catches that.
        EXPECT_EQ(now.size(), expected.size());
        for (const auto& [number, shape] : expected) {
            SCOPED_TRACE(number);
            const auto found = now.find(number);
            // Leaves the whole function when a room is missing, so the iterator is not read past
            // the end.
            ASSERT_NE(found, now.end());
            // Compared field by field, so that a failure names the field that was not restored.
            EXPECT_EQ(found->second.title, shape.title);
            EXPECT_EQ(found->second.x, shape.x);
            EXPECT_EQ(found->second.y, shape.y);
            EXPECT_EQ(found->second.properties, shape.properties);
            EXPECT_EQ(found->second.tags, shape.tags);
            EXPECT_EQ(found->second.exits, shape.exits);
        }
        EXPECT_EQ(labels_of(area()), start_labels_);
    }

private:
    // Gives 0 to count - 1. The count must be at least 1, since 0 would wrap around to a huge
    // upper bound; callers test for empty lists first.
    std::size_t pick(std::size_t count) {
        return std::uniform_int_distribution<std::size_t>(0, count - 1)(random_);
    }
    // Shifts 0 to 7 to the room numbers 1 to 8, which keeps the sentinel out of reach.
    RoomNumber start_room() { return static_cast<RoomNumber>(pick(kStartRooms) + 1); }
    std::vector<MapItem> some_items() {
        std::vector<MapItem> items{MapItem::room(start_room())};
        // Can pick the same room twice, so commands also meet selections with duplicates.
        if (pick(2) == 0) items.push_back(MapItem::room(start_room()));
        return items;
    }
    const tarvex_maps::model::MapperSnapshot& snapshot() {
        // The returned reference points into the snapshot stored here and holds until the next
        // call replaces it.
        held_ = fixture_.mapper().snapshot();
        return *held_;
    }
    const tarvex_maps::model::AreaIndex& area() { return fixture_.area(kArea); }

    // A creation that brings back what a command took away is never refused here: a lost
    // restoration loses the object, which the model would have to follow.
    enum class Origin { Making, Restoring };
    // The origin is stored when the creation is queued, because answer_one has to decide later
    // whether it may be refused.
    struct Pending {
        Creation creation;
        Origin origin;
    };

    void record(std::optional<EditCommand> command) {
        // Random picks often hit something that is gone or has nothing to change, in which case
        // there is nothing to record.
        if (!command) return;
        keep(edit_history_record(history_, fixture_.mapper(), std::move(*command)).run,
             Origin::Making);
    }
    void keep(Run run, Origin origin) {
        for (Creation& creation : run.creations) {
            // Nothing is run here; until answer_one takes the creation out, its command stays
            // pending.
            pending_.push_back({std::move(creation), origin});
        }
    }
    void answer_some() {
        // Tries 0, 1 or 2 answers, so some creations wait across several steps.
        for (std::size_t count = pick(3); count > 0 && !pending_.empty(); --count) {
            answer_one();
        }
    }
    // One waiting creation, picked at random, made or refused.
    void answer_one() {
        // Needs a waiting creation. Picking by index instead of taking the first is what brings
        // the answers out of order.
        const std::size_t index = pick(pending_.size());
        // Moved out before the erase, which shifts the later entries over its place.
        Pending next = std::move(pending_[index]);
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
        // A number is drawn just for creations that may fail, and one in five of those is refused.
        const bool refuse = next.origin == Origin::Making && pick(5) == 0;
        CreationResult result =
            refuse ? refused(next.creation) : run_creation(fixture_.shared_mapper(), next.creation);
        // Failures are reported as well: without an answer the command would stay pending and
        // block the undoing in finish.
        edit_history_record_creation(history_, fixture_.mapper(), result);
    }
    static CreationResult refused(const Creation& creation) {
        const CreatedId failed = std::unexpected(std::string("refused"));
        using tarvex_platform::variant::Overloaded;
        // Builds a failed result without touching the map. The command id, the slot and the
        // replaced id are passed back as they came, so the history can match the failure to its
        // command. A new kind of creation needs a branch here, or the visit does not compile.
        return std::visit(Overloaded{
                              [&](const creation::Exit& exit) {
                                  return CreationResult{created::Exit{failed, exit.follow_up,
                                                                      exit.command_id, exit.slot,
                                                                      exit.room, exit.replaces}};
                              },
                              [&](const creation::Label& label) {
                                  return CreationResult{created::Label{failed, label.command_id,
                                                                       label.slot, label.replaces}};
                              },
                              [&](const creation::Shape& shape) {
                                  return CreationResult{created::Shape{failed, shape.command_id,
                                                                       shape.slot, shape.replaces}};
                              },
                          },
                          creation);
    }
    // The other writer makes rooms as a script does, one above the highest, and retitles them.
    void other_writer() {
        // With no room of its own yet, the writer has to make one first; after that it makes or
        // retitles with equal chance.
        if (scripted_.empty() || pick(2) == 0) {
            // The counter is shared with the retitling below, so no title occurs twice and a lost
            // write would show in the final check.
            const std::string title = "Scripted " + std::to_string(++scripted_count_);
            auto made = mapper::mapper_create_room(fixture_.mapper(), kArea, {.title = title});
            ASSERT_TRUE(made.has_value());
            // The mapper chooses the number. With the sentinel at 1000 it is above 1000, away from
            // the rooms the commands pick.
            scripted_[made->room_number] = title;
            return;
        }
        auto chosen = scripted_.begin();
        // Iterators of a map cannot jump, so this walks to the chosen entry.
        std::advance(chosen, static_cast<std::ptrdiff_t>(pick(scripted_.size())));
        // The expected title is stored first and then written to the map, so both come from one
        // value.
        chosen->second = "Retitled " + std::to_string(++scripted_count_);
        (void)mapper::mapper_upsert_room(fixture_.mapper(), {kArea, chosen->first},
                                         {.title = chosen->second});
    }

    // Must stay in front of the two pictures of the start below: members are initialised in this
    // order, and both read the map from here.
    EditorFixture fixture_{{start_area()}};
    const std::map<RoomNumber, RoomShape> start_rooms_ = rooms_of(fixture_.area(kArea));
    const std::multiset<std::tuple<std::string, float, float, std::int32_t>> start_labels_ =
        labels_of(fixture_.area(kArea));
    std::mt19937 random_;
    EditHistory history_;
    std::vector<Pending> pending_;
    // The numbers of the other writer's rooms with the title last written to each, which is what
    // the final check expects.
    std::map<RoomNumber, std::string> scripted_;
    int scripted_count_ = 0;
    // Keeps the last snapshot alive while a command is being built from it.
    tarvex_maps::model::SharedSnapshot held_;
};

TEST(EditHistoryModel, UndoingEverythingLeavesTheStartAndTheOtherWritersRooms) {
    constexpr std::uint32_t kSeeds = 12;
    constexpr int kSteps = 50;
    for (std::uint32_t seed = 1; seed <= kSeeds; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        // Each seed gets a new map and history, so the runs do not influence one another.
        ModelRun run(seed);
        for (int step = 0; step < kSteps; ++step) {
            run.step();
        }
        run.finish();
        run.expect_start_plus_other_writer();
        // A failed assertion inside ModelRun leaves just the method it is in, so the loop asks
        // here and stops at the first failing seed.
        if (::testing::Test::HasFailure()) break;
    }
}

} // namespace
} // namespace tarvex_ui::windows::map_editor::commands::model_test
