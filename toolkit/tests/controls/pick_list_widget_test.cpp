/*
 * Tests a pick list's messages, size and popup by showing elements in a reconciled host and
 * inspecting the combo box that comes out. Choosing an entry sends a message and leaves the shown
 * index alone; the index follows the selection given to the next show(). Entries can be tracked by
 * text or by position, which matters when two share a text. The popup tests click the list open,
 * then look at its widgets or read colours from a picture of it, and close it again before going
 * on.
 */
#include "controls/pick_list_widget.hpp"

#include "controls/painting.hpp"
#include "element/contrast.hpp"
#include "support/reconciled_host.hpp"
#include "testing/picture_colours.hpp"

#include <QAbstractItemView>
#include <QStyledItemDelegate>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace tarvex_toolkit::controls {
namespace {

using namespace element;

struct Chosen {
    std::string option;
};
using PickListMessage = std::variant<Chosen>;

Element<PickListMessage> directions(std::optional<std::string> selected, bool enabled) {
    auto list = pick_list<PickListMessage>({"up", "down", "in"}, std::move(selected))
                    .id("dir")
                    .placeholder("return dir");
    // Without a select handler the list comes out disabled, which is how the enabled flag takes
    // effect.
    if (enabled) list.on_select([](std::string option) { return Chosen{std::move(option)}; });
    return list;
}

TEST(PickListWidget, PickingSendsTheOptionAndTheModelKeepsTheChoice) {
    testing::ReconciledHost<PickListMessage> host;
    host.show(directions(std::nullopt, true));
    auto* list = static_cast<PickListWidget*>(host.reconciler().widget_by_id("dir"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_GT(list->sizeHint().width(), 0);

    // Emits the combo box's own signal instead of opening the popup. Index 1 is "down", and the
    // list must translate it into the option's text.
    emit list->activated(1);
    const auto sent = host.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<Chosen>(sent[0]).option, "down");
    EXPECT_EQ(list->currentIndex(), -1); // until the model picks it

    host.show(directions(std::string("in"), true));
    EXPECT_EQ(list->currentIndex(), 2);
    host.show(directions(std::string("in"), false));
    EXPECT_FALSE(list->isEnabled());
}

TEST(PickListWidget, OptionsSharingATextStayApartByPosition) {
    struct At {
        std::size_t position;
    };
    using Message = std::variant<At>;
    // Both "gate" entries have the same text, so the selection is given as an index and the option
    // argument stays empty. The handler receives an index as well.
    const auto twins = [](std::optional<std::size_t> selected) {
        return Element<Message>(pick_list<Message>({"gate", "gate", "wall"}, std::nullopt)
                                    .selected_index(selected)
                                    .id("dir")
                                    .on_select_index([](std::size_t at) { return At{at}; }));
    };
    testing::ReconciledHost<Message> host;
    host.show(twins(1));
    auto* list = static_cast<PickListWidget*>(host.reconciler().widget_by_id("dir"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex(), 1) << "the second of two alike, not the first";
    // A handler for positions enables the list just as one for texts does.
    EXPECT_TRUE(list->isEnabled());

    emit list->activated(1);
    const auto sent = host.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::get<At>(sent[0]).position, 1u);

    // Three options end at index 2, so 7 selects nothing, and the earlier choice of 1 must not
    // linger.
    host.show(twins(7));
    EXPECT_EQ(list->currentIndex(), -1) << "a position past the end shows nothing";
}

TEST(PickListWidget, ItsSizeFollowsItsOptionsAndTextSize) {
    testing::ReconciledHost<PickListMessage> host;
    const auto listed = [](std::vector<std::string> options, double text_size) {
        return Element<PickListMessage>(pick_list<PickListMessage>(std::move(options), std::nullopt)
                                            .id("dir")
                                            .text_size(text_size));
    };
    host.show(listed({"up", "in"}, 14));
    auto* list = static_cast<PickListWidget*>(host.reconciler().widget_by_id("dir"));
    ASSERT_NE(list, nullptr);
    const QSize narrow = list->sizeHint();
    // Showing equal options again must leave the size hint as it was; the steps after it change
    // one thing at a time, first the options and then the text size.
    host.show(listed({"up", "in"}, 14));
    EXPECT_EQ(list->sizeHint(), narrow);
    host.show(listed({"up", "in", "northwest and further up"}, 14));
    const QSize wide = list->sizeHint();
    EXPECT_GT(wide.width(), narrow.width()) << "a longer option widens it";
    host.show(listed({"up", "in", "northwest and further up"}, 28));
    EXPECT_GT(list->sizeHint().width(), wide.width());
    EXPECT_GT(list->sizeHint().height(), wide.height()) << "a larger text grows it";
}

// The looks of a dark and of a light window: a pick list's popup is its own window, so
// nothing but the style may colour it.
struct PopupCase {
    const char* name;
    Color window;
    Color text;
    Color surface;
    Color accent;
};

PickListStyle popup_style(const PopupCase& look) {
    // Idle, hovered and open share one look, so the pointer resting on the list or an open popup
    // does not alter the expected colours. The menu is set apart, with an accent behind its
    // selected entry.
    const PickListLook list{.text_color = look.text, .background = look.surface};
    return {.idle = list,
            .hovered = list,
            .open = list,
            .menu = {.background = look.surface,
                     .text_color = look.text,
                     .selected_text_color = Color::white(),
                     .selected_background = look.accent}};
}

// A window holds many pick lists it never opens: their popups' widgets come only with an opening.
TEST(PickListWidget, MakesItsPopupOnlyWhenOpened) {
    testing::ReconciledHost<PickListMessage> host;
    host.show(directions(std::string("up"), true));
    auto* list = static_cast<PickListWidget*>(host.reconciler().widget_by_id("dir"));
    ASSERT_NE(list, nullptr);
    // Asking for the size is one of the things that must not build the popup, like the style sheet
    // and the painting below.
    ASSERT_GT(list->sizeHint().width(), 0);
    // As the application's style sheet reaches every widget of a window.
    host.host().setStyleSheet("QWidget { font-size: 13px; }");
    host.settle();
    // Grabbing renders the widget, so the closed list has really been painted before its children
    // are counted.
    list->grab();
    EXPECT_TRUE(list->findChildren<QWidget*>().isEmpty()) << "a closed list made its popup";
    host.click(host.centre_of(*list));
    EXPECT_TRUE(list->view()->window()->isVisible());
    EXPECT_NE(dynamic_cast<QStyledItemDelegate*>(list->itemDelegate()), nullptr)
        << "the popup's rows are not drawn by the styled delegate";
    // Called through QComboBox, where hidePopup() is public; it is virtual, so an override still
    // runs.
    static_cast<QComboBox&>(*list).hidePopup();
}

TEST(PickListWidget, ItsOpenPopupIsDrawnInTheStylesColours) {
    const PopupCase cases[] = {
        {"dark", Color::from_hex(0x0f0f0e), Color::from_hex(0xfffaef), Color::from_hex(0x070706),
         Color::from_hex(0x371782)},
        {"light", Color::from_hex(0xfdf6e3), Color::from_hex(0x44565d), Color::from_hex(0xf4eedc),
         Color::from_hex(0x0b5c97)},
    };
    for (const PopupCase& look : cases) {
        SCOPED_TRACE(look.name);
        testing::ReconciledHost<PickListMessage> host;
        // As a window's host colours the widgets in it.
        QPalette window = host.host().palette();
        window.setColor(QPalette::Window, to_qcolor(look.window));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            window.setColor(role, to_qcolor(look.text));
        host.host().setPalette(window);
        // Made once per look and handed to both shows below, so they differ only in the selection.
        const auto shared_style = Shared<PickListStyle>(popup_style(look));
        const auto shown = [&](std::optional<std::string> selected) {
            host.show(pick_list<PickListMessage>({"north", "east", "south", "west", "up"},
                                                 std::move(selected))
                          .id("dir")
                          .style(shared_style)
                          .on_select([](std::string option) { return Chosen{std::move(option)}; }));
        };
        shown(std::nullopt);
        auto* list = static_cast<PickListWidget*>(host.reconciler().widget_by_id("dir"));
        ASSERT_NE(list, nullptr);
        QComboBox& combo = *list;
        host.click(host.centre_of(*list));
        // The view sits inside the popup, and its window() is the popup's top-level widget rather
        // than the host's window.
        QWidget* popup = list->view()->window();
        ASSERT_TRUE(popup->isVisible());
        const QImage picture = popup->grab().toImage();
        const auto row_area = [&](int row) {
            const QRect rect = list->view()->visualRect(list->model()->index(row, 0));
            // visualRect() is in viewport coordinates while the picture starts at the popup's
            // corner, so the row's origin is mapped across. Without that, a frame or margin around
            // the view would shift the sampled area.
            return QRect(list->view()->viewport()->mapTo(popup, rect.topLeft()), rect.size());
        };
        const auto rows = tarvex_testing::picture_colours(picture, row_area(2));
        // Equal colours have a contrast ratio of 1, so the small upper bounds here ask for a near
        // match, while 4.5 is a lower bound that asks for readable text.
        EXPECT_LT(contrast_ratio(rows.background, look.surface), 1.05)
            << "rows lie on the style's surface";
        EXPECT_GE(rows.contrast, 4.5) << "entries read on it";
        EXPECT_LT(contrast_ratio(rows.ink, look.text), 1.2) << "in the style's text colour";
        // Closed before the next show(), so that the second click opens the popup again with the
        // new selection.
        combo.hidePopup();

        // "east" is option 1, which is why row 1 is sampled below. Its background must now be the
        // accent and no longer the surface.
        shown(std::string("east"));
        host.click(host.centre_of(*list));
        const auto current =
            tarvex_testing::picture_colours(list->view()->window()->grab().toImage(), row_area(1));
        EXPECT_LT(contrast_ratio(current.background, look.accent), 1.05)
            << "the entry under the pointer lies on the accent";
        EXPECT_GE(current.contrast, 4.5);
        combo.hidePopup();
    }
}

} // namespace
} // namespace tarvex_toolkit::controls
