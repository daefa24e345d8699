// The Friends page laid out by the toolkit at a desktop's size, its lists scrolled by the wheel.
#include "element/inspect.hpp"
#include "reconcile/reconciler.hpp"
#include "support/looks.hpp"
#include "uuid/uuid.hpp"
#include "windows/settings/social/update.hpp"
#include "windows/settings/update.hpp"
#include "windows/settings/view.hpp"

#include <QCoreApplication>
#include <QWidget>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_ui::windows::settings::social {
namespace {

using tarvex_ui::testing::settings_look;

namespace element = tarvex_toolkit::element;
namespace lists = tarvex_toolkit::lists;
namespace cloud_account = tarvex_cloud::account::client;
namespace cloud_records = tarvex_cloud::account::records;

// Far more rows than a window 768 pixels high can show, so a count of built rows below 60 proves
// that rows outside the view are left out.
constexpr std::size_t kFriends = 2000;
// Has to lie inside the list with a friend on either side, since EachLineFitsItsPlace also looks
// up kConfirmed - 1 and kConfirmed + 1.
constexpr std::size_t kConfirmed = 1000;

// The group fills the first eight hex digits and the index the last twelve, so user(1, 1000) is
// 00000001-0000-4000-8000-0000000003e8. The group keeps people and offers apart that share index
// 0.
cloud_api::Uuid user(int group, std::size_t index) {
    return tarvex_platform::uuid::parse_uuid(
               fmt::format("{:08x}-0000-4000-8000-{:012x}", group, index))
        .value();
}

std::string id_of(int group, std::size_t index) {
    return tarvex_platform::uuid::format_uuid(user(group, index));
}

// Fills the state by hand instead of loading it. The tests here discard what the updates return,
// so no task runs and the address in the handle is not asked for anything.
settings::State friends_page() {
    cloud_account::CloudAccountHandle handle = cloud_account::cloud_account_handle(
        "http://127.0.0.1:9", cloud_account::CredentialSlot(cloud_account::CloudCredential{"t"}),
        cloud_records::AccountCell(
            cloud_records::CloudAccountSnapshot{.signed_in = true, .email_verified = true}));
    settings::State state = settings::make_state({}, std::move(handle), {});
    state.section = Section::Friends;
    SocialPanel& panel = state.social;
    // The list is optional: without the emplace it would count as not loaded, and the push_back
    // below would have nothing to work on.
    panel.friends.emplace();
    for (std::size_t i = 0; i < kFriends; ++i) {
        panel.friends->push_back({.user_id = user(1, i),
                                  .nickname = fmt::format("friend{:04}", i),
                                  .since = cloud_api::UtcTime{std::chrono::days(19000)}});
    }
    panel.incoming_requests = {{.user_id = user(2, 0), .nickname = "asker"}};
    panel.outgoing_requests = {{.user_id = user(3, 0), .nickname = "asked"}};
    const auto offer = [](const cloud_api::Uuid& id, std::string kind, std::string name) {
        return cloud_api::TransferView{.id = id,
                                       .subject_kind = std::move(kind),
                                       .from_user_id = user(2, 0),
                                       .to_user_id = user(3, 0),
                                       .status = "pending",
                                       .subject_name = std::move(name)};
    };
    panel.transfers_received = {offer(user(5, 0), "area", "Old")};
    panel.transfers_offered = {offer(user(6, 0), "atlas", "New")};
    panel.blocks = {{.user_id = user(4, 0), .nickname = "pest"}};
    // Both confirmations start open, so their lines are already in the list when
    // EachLineFitsItsPlace looks for them.
    panel.confirm_unfriend = user(1, kConfirmed);
    panel.confirm_block = true;
    return state;
}

class FriendsPage {
public:
    explicit FriendsPage(int width = 1024)
        : state_(friends_page()), reconciler_(host_, [this](element::AnyMessage sent) {
              // The message is only queued here and frame() applies it later, so the state does
              // not change while the reconciler is still building widgets from it. A payload that
              // is no settings::Message makes any_cast throw.
              sent_.push_back(std::any_cast<settings::Message>(std::move(sent)));
          }) {
        // The host must be shown: isVisible() is false for a child of a hidden window, and shown()
        // and shown_friends() would then find nothing.
        host_.resize(width, 768);
        host_.show();
    }

    // As the runtime does: what the widgets sent is applied, then the window is viewed again.
    void frame() {
        // One round is not enough. The list learns its room and width from a message sent once it
        // is laid out, so only a following round can build the rows that fit them.
        for (int round = 0; round < 3; ++round) {
            reconciler_.reconcile(settings_window_view(state_, settings_look()).shared_node());
            // Handling one event may post another, such as a layout request, so the queue is
            // worked off several times before the messages are read.
            for (int settle = 0; settle < 4; ++settle) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            // The exchange empties the queue before the first update, so a message sent during the
            // loop waits for the next round instead of changing the vector being walked.
            for (settings::Message& message : std::exchange(sent_, {}))
                (void)settings_window_update(state_, std::move(message));
        }
    }

    void send(SocialMessage message) {
        (void)settings_window_update(state_, Social{std::move(message)});
        // Lays the page out again before returning, so a test can look at widgets and scroll state
        // right after a send.
        frame();
    }

    SocialPanel& panel() { return state_.social; }

    // A widget shown on the page, by id; none for a row not built.
    QWidget* shown(const std::string& id) {
        QWidget* widget = reconciler_.widget_by_id(id);
        // Visible here does not mean on screen: Qt also reports a built widget as visible when it
        // is scrolled out or covered.
        return widget != nullptr && widget->isVisible() ? widget : nullptr;
    }

    // Maps into the host's coordinates, because widgets with different parents could not be
    // compared by their own positions. The widget must not be null.
    QRect placed(QWidget* widget) { return {widget->mapTo(&host_, QPoint()), widget->size()}; }

    std::size_t shown_friends() {
        std::size_t count = 0;
        for (QWidget* widget : host_.findChildren<QWidget*>()) {
            if (widget->isVisible() &&
                widget->objectName().startsWith("settings-social-unfriend-")) {
                ++count;
            }
        }
        return count;
    }

private:
    // The order of these members matters. The reconciler takes the host when it is constructed and
    // its callback writes to sent_, so it is declared last: it is built after both and destroyed
    // before them.
    QWidget host_;
    settings::State state_;
    std::vector<settings::Message> sent_;
    tarvex_toolkit::reconcile::Reconciler reconciler_;
};

// Of two thousand friends a screenful is made; the wheel brings on later ones and drops the
// first.
TEST(SocialPanelLayout, TheWheelScrollsTheFriendsAndOnlyThoseInViewAreMade) {
    FriendsPage page;
    page.frame();
    // The room comes from the list's own size message, so this also shows that frame() delivered
    // it.
    ASSERT_GT(page.panel().scroll.room, 300);
    EXPECT_GT(page.panel().list_width, 500);
    EXPECT_TRUE(page.shown("settings-social-unfriend-" + id_of(1, 0)));
    EXPECT_LT(page.shown_friends(), 60U);
    // The inputs above the lists stay where they are.
    QWidget* input = page.shown("settings-social-nickname");
    ASSERT_NE(input, nullptr);
    const QRect input_at = page.placed(input);

    // A negative line delta scrolls down. Ten notches have to pass 500 pixels, more than 50 a
    // notch, which carries the first friend out of the built rows.
    for (int notch = 0; notch < 10; ++notch)
        page.send(
            ListScrolled{lists::list_event::Wheel{{element::ScrollDelta::Unit::Lines, 0, -1}}});
    EXPECT_GT(page.panel().scroll.offset, 500);
    EXPECT_FALSE(page.shown("settings-social-unfriend-" + id_of(1, 0)));
    const lists::RowLayout& layout = *panel_rows(page.panel())->layout;
    const lists::RowWindow window =
        lists::rows_in_view(layout, page.panel().scroll.offset, page.panel().scroll.room);
    const PanelRow& first = panel_rows(page.panel())->rows[window.first];
    // An index counts within its kind of row, so it names a friend only once the kind is known to
    // be Friend.
    ASSERT_EQ(first.kind, PanelRow::Kind::Friend);
    // The first row in view may be cut off by the upper edge, so the one after it is looked up.
    EXPECT_TRUE(page.shown("settings-social-unfriend-" + id_of(1, first.index + 1)));
    EXPECT_LT(page.shown_friends(), 60U);
    EXPECT_EQ(page.placed(page.shown("settings-social-nickname")), input_at);

    // Back up past the top stops at the top.
    for (int notch = 0; notch < 30; ++notch)
        page.send(
            ListScrolled{lists::list_event::Wheel{{element::ScrollDelta::Unit::Lines, 0, 1}}});
    // Thirty notches up against ten down: the surplus must be swallowed and not leave a negative
    // offset.
    EXPECT_EQ(page.panel().scroll.offset, 0);
    EXPECT_TRUE(page.shown("settings-social-unfriend-" + id_of(1, 0)));
}

// Each kind of line fits the height the list gives it: its widgets stay above the next
// line's, at a desktop's width and at a narrow one where the warnings wrap.
TEST(SocialPanelLayout, EachLineFitsItsPlace) {
    for (const int width : {1024, 560}) {
        SCOPED_TRACE(width);
        FriendsPage page(width);
        page.frame();
        const auto check_in_order = [&](std::size_t row, const std::vector<std::string>& ids) {
            const lists::RowLayout& layout = *panel_rows(page.panel())->layout;
            // Brings the row to the top of the view. Near the end of the list no full view is left
            // below it, so clamped() pulls the offset back.
            page.panel().scroll.offset = layout.top(row);
            page.panel().scroll = lists::clamped(page.panel().scroll, layout);
            // The offset was written past social_panel_update, so the revision is raised by hand
            // to mark the panel as changed.
            ++page.panel().revision;
            page.frame();
            // Starts below zero so that a first widget at the very top passes.
            int bottom = -1;
            for (const std::string& id : ids) {
                SCOPED_TRACE(id);
                QWidget* widget = page.shown(id);
                // A fatal failure leaves only this lambda, so the checks of the other places still
                // run.
                ASSERT_NE(widget, nullptr);
                const QRect at = page.placed(widget);
                EXPECT_GE(at.top(), bottom);
                EXPECT_GE(at.height(), widget->sizeHint().height());
                // The height a wrapped text needs depends on the width it got, which the size hint
                // alone does not tell.
                if (widget->hasHeightForWidth()) {
                    EXPECT_GE(at.height(), widget->heightForWidth(at.width()));
                }
                bottom = at.bottom();
            }
        };
        const auto rows = panel_rows(page.panel());
        const auto index_of = [&](PanelRow::Kind kind, std::size_t index) {
            for (std::size_t i = 0; i < rows->rows.size(); ++i) {
                if (rows->rows[i].kind == kind && rows->rows[i].index == index) return i;
            }
            // ASSERT macros cannot be used in a function that returns a value, so the failure is
            // recorded and a row number is still returned.
            ADD_FAILURE() << "no such row";
            return std::size_t{0};
        };
        // From the very top: incoming request, outgoing request, received offer, own offer, then
        // the first two friends, in that order down the page.
        check_in_order(0, {"settings-social-accept-request-" + id_of(2, 0),
                           "settings-social-cancel-request-" + id_of(3, 0),
                           "settings-social-accept-transfer-" + id_of(5, 0),
                           "settings-social-cancel-transfer-" + id_of(6, 0),
                           "settings-social-unfriend-" + id_of(1, 0),
                           "settings-social-unfriend-" + id_of(1, 1)});
        // Starting one row early puts the line above the confirmation in view too, so it is
        // measured against both neighbours.
        check_in_order(index_of(PanelRow::Kind::UnfriendConfirmation, kConfirmed) - 1,
                       {"settings-social-unfriend-" + id_of(1, kConfirmed - 1),
                        "settings-social-friend-" + id_of(1, kConfirmed),
                        "settings-social-confirm-unfriend-" + id_of(1, kConfirmed),
                        "settings-social-unfriend-" + id_of(1, kConfirmed + 1)});
        check_in_order(index_of(PanelRow::Kind::BlockForm, 0) - 1,
                       {"settings-social-unfriend-" + id_of(1, kFriends - 1),
                        "settings-social-block-nickname", "settings-social-confirm-block",
                        "settings-social-unblock-" + id_of(4, 0)});
    }
}

// The list's messages: its room and width as laid out, the wheel kept inside the list, also
// once a reload shortened it, and a warning that wraps at a narrow width gets the room.
TEST(SocialPanelLayout, ScrollingStaysInsideTheListsAndNarrowWarningsGetTheirLines) {
    settings::State state = friends_page();
    SocialPanel& panel = state.social;
    // Closed first, so that the Block message at the end of the test has to open it.
    panel.confirm_block = false;
    const auto wheel = [&](float notches) {
        (void)social_panel_update(panel, ListScrolled{lists::list_event::Wheel{
                                             {element::ScrollDelta::Unit::Lines, 0, notches}}});
    };
    const auto layout = [&] { return panel_rows(panel)->layout; };
    (void)social_panel_update(panel, ListScrolled{lists::list_event::Resized{{700, 300}}});
    EXPECT_EQ(panel.list_width, 700);
    EXPECT_EQ(panel.scroll.room, 300);
    // Far more notches than the list is long: the offset must stop where the last row meets the
    // lower edge, at the total height less the room of 300.
    wheel(-100000);
    EXPECT_EQ(panel.scroll.offset, layout()->total() - 300);

    (void)social_panel_update(
        panel, FriendsLoaded{LoadStamp{panel.generation, ++panel.load_sequence},
                             std::vector<cloud_api::FriendView>(5, {.user_id = user(1, 0)})});
    // The reload cut 2000 friends to 5, so the old offset lies far past the new end. Counted from
    // there, one notch up would still be past the end and seem to do nothing.
    wheel(1);
    const float end = layout()->total() - 300;
    EXPECT_GT(panel.scroll.offset, 0);
    EXPECT_LT(panel.scroll.offset, end) << "the notch up was spent inside the list's old end";

    // Changes only the width, so a difference in height can come only from wrapping. Without a
    // confirmation row it gives 0 for both widths, and the comparison fails.
    const auto confirmation_height = [&](float width) {
        (void)social_panel_update(panel, ListScrolled{lists::list_event::Resized{{width, 300}}});
        const auto rows = panel_rows(panel);
        for (std::size_t i = 0; i < rows->rows.size(); ++i) {
            if (rows->rows[i].kind == PanelRow::Kind::BlockConfirmation) {
                return rows->layout->height(i);
            }
        }
        return 0.0F;
    };
    (void)social_panel_update(panel, BlockNicknameChanged{"pest"});
    (void)social_panel_update(panel, Block{});
    ASSERT_TRUE(panel.confirm_block);
    EXPECT_GT(confirmation_height(300), confirmation_height(1200));
}

// How many lines a warning takes: never fewer than a sans font wraps it to.
TEST(SocialPanelLayout, WrappedLinesCountWordsThatFitAndBreakLongOnes) {
    struct Case {
        std::string_view text;
        float width;
        std::size_t lines;
    };
    // At 10 points a line of 63 pixels holds ten glyphs.
    const Case cases[] = {
        {"", 63, 1},
        {"short", 63, 1},
        {"four fives", 63, 1},
        {"four fivesix", 63, 2},
        {"aaaaaaaaaaaaaaaaaaaaaaaaa", 63, 3},
        {"éééé éééé", 63, 1},
        {"a b", 0, 2},
    };
    // "four fives" has exactly ten glyphs and fits, while "four fivesix" has twelve and breaks at
    // the space. The accented text is 9 glyphs but 17 bytes, so counting bytes would wrongly give
    // two lines. Empty text still takes a line, and at width 0 each word gets its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(wrapped_lines(c.text, 10, c.width), c.lines);
    }
}

} // namespace
} // namespace tarvex_ui::windows::settings::social
