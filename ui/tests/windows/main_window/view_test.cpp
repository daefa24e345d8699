/*
 * Builds the main window's element tree from a hand-made State and checks which elements it holds,
 * in what order, and which message each one sends. A test makes the state with window_state,
 * adjusts it, and passes it with the session records to main_window_view. The element finders then
 * pick nodes out of the tree by id, text or kind, and sent_as unpacks the message a found element
 * carries. The pane grid is reached by calling its builder by hand, and its resize message is also
 * fed back through main_window_update to see the layout change.
 */
#include "windows/main_window/view.hpp"

#include "element/inspect.hpp"
#include "support/app_fixture.hpp"
#include "support/looks.hpp"
#include "widgets/icons/icon_set.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::windows::main_window {
namespace {

namespace element = tarvex_toolkit::element;
using tarvex_ui::testing::default_looks;
using tarvex_ui::testing::looks_of;

// The account fields the tests vary. The defaults give a signed-out account with nothing to
// report, so a case names just what it changes, as {.out_of_date = true} does.
struct Account {
    bool signed_in = false;
    bool email_verified = true;
    bool out_of_date = false;
    std::optional<std::string> offered_upgrade{};
};

// Copies the fields into an account snapshot and gives it to make_state as a shared pointer to
// const. Every state made here belongs to window 7.
State window_state(const Account& account = {}) {
    tarvex_cloud::account::records::CloudAccountSnapshot snapshot;
    snapshot.signed_in = account.signed_in;
    snapshot.email_verified = account.email_verified;
    snapshot.out_of_date = account.out_of_date;
    snapshot.offered_upgrade_version = account.offered_upgrade;
    return make_state(testing::window_id(7),
                      std::make_shared<const tarvex_cloud::account::records::CloudAccountSnapshot>(
                          std::move(snapshot)));
}

// Returns a store with one record, filed under the same id the record itself carries, so that a
// lookup by session id and the record agree.
sessions::SessionRecords one_session(sessions::SessionId id) {
    sessions::SessionRecord record;
    record.id = id;
    record.server_name = sessions::SharedText("ice");
    sessions::SessionRecords store;
    // The key comes from the parameter and not from record.id, so moving the record in the same
    // call can't disturb it.
    store.emplace(id, std::move(record));
    return store;
}

// Lays the session out as one column with one pane and makes it active. The column is pushed
// before the rebuild, so the grid is derived from a layout that already has it.
void show_main_pane(State& state, sessions::SessionId session) {
    state.layout.columns.push_back(pane_layout::PaneColumn{pane_layout::PaneNode({session, 0}), 1});
    pane_layout::rebuild_pane_grid(state.layout);
    state.layout.active_session = session;
}

// The ids among `wanted` that the tree holds, in tree order.
std::vector<std::string> ids_in_order(const element::Element<Message>& tree,
                                      const std::set<std::string>& wanted) {
    // An id that occurs twice is listed twice and a missing one is left out, so comparing the
    // result with an expected vector checks presence, count and order at once.
    std::vector<std::string> found;
    for (const auto& hit : element::find_all(
             tree, [&](const element::Node& node) { return wanted.contains(node.id); })) {
        found.push_back(hit.id());
    }
    return found;
}

// A copy: the message an inspected element hands out is a temporary.
template <typename T> std::optional<T> sent_as(const std::optional<Message>& message) {
    // Nothing comes back in two cases: the element sends no message, or it sends one of another
    // type. The result alone doesn't tell them apart.
    if (!message) return std::nullopt;
    if (const T* inner = std::get_if<T>(&*message)) return *inner;
    return std::nullopt;
}

TEST(MainWindowView, TheTitleBarShowsTheToolbarOnlyInMenuMode) {
    const std::set<std::string> toolbar{"toolbar-connect", "toolbar-automations",
                                        "toolbar-map-editor", "toolbar-settings"};
    struct Case {
        const char* name;
        bool menu_mode;
        std::optional<sessions::SessionId> active;
        bool record;
        // The toolbar ids expected, in tree order. Empty means that none of the four may appear.
        std::vector<std::string> buttons;
        bool title;
    };
    // The third case is the subtle one: session 3 is active but the store is empty. The view has
    // to find the record and not just see an id, so it shows the same two buttons as with no
    // session at all.
    const std::vector<Case> cases{
        {"menu mode, no session",
         true,
         std::nullopt,
         false,
         {"toolbar-connect", "toolbar-settings"},
         false},
        {"menu mode, active session",
         true,
         sessions::SessionId{3},
         true,
         {"toolbar-connect", "toolbar-automations", "toolbar-map-editor", "toolbar-settings"},
         false},
        {"menu mode, active session without record",
         true,
         sessions::SessionId{3},
         false,
         {"toolbar-connect", "toolbar-settings"},
         false},
        {"menu closed", false, sessions::SessionId{3}, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = window_state();
        // show_hidden is the layout flag behind menu mode. With it off, the title text stands
        // where the toolbar would be.
        state.layout.show_hidden = c.menu_mode;
        state.layout.active_session = c.active;
        const auto sessions = c.record ? one_session(3) : sessions::SessionRecords{};
        const auto tree = main_window_view(state, sessions, default_looks());
        EXPECT_EQ(ids_in_order(tree, toolbar), c.buttons);
        const auto title = element::find_by_text(tree, "tarvex");
        EXPECT_EQ(static_cast<bool>(title), c.title);
        // Every title bar message arrives wrapped as the window's title bar message.
        const auto menu = sent_as<TitleBar>(element::find_by_id(tree, "title-menu").message());
        // This runs for every case, so the menu button has to exist with the toolbar shown or not.
        // The assertion ends the test before an empty result is dereferenced.
        ASSERT_TRUE(menu.has_value());
        EXPECT_EQ(menu->message, TitleBarMessage::MenuPressed);
    }
}

TEST(MainWindowView, TheDragAreaMovesOnPressAndTogglesMaximizeOnDoubleClick) {
    const auto tree = main_window_view(window_state(), {}, default_looks());
    const auto* area =
        element::find_by_id(tree, "title-drag-area").props<element::MouseAreaProps>();
    ASSERT_NE(area, nullptr);
    const auto found = element::find_by_id(tree, "title-drag-area");
    // Both handlers are optional and are dereferenced next, so a missing one has to end the test
    // here.
    ASSERT_TRUE(area->on_press && area->on_double_click);
    // The props hold what the area itself sends. deliver turns that into the window's own Message,
    // which has to be a TitleBar around the inner message; std::get throws if it is anything else.
    EXPECT_EQ(std::get<TitleBar>(found.deliver(*area->on_press)).message,
              TitleBarMessage::MoveWindow);
    EXPECT_EQ(std::get<TitleBar>(found.deliver(*area->on_double_click)).message,
              TitleBarMessage::ToggleMaximize);
}

TEST(MainWindowView, AccountNoticesSitBetweenTheTitleBarAndTheBody) {
    const std::set<std::string> parts{"title-bar", "notice-verify-email", "notice-out-of-date",
                                      "empty-state"};
    struct Case {
        const char* name;
        Account account;
        std::vector<std::string> order;
    };
    // The verify notice needs a signed-in account: signed out with an unverified address shows
    // nothing. The out-of-date notice has no such condition, as the last case shows with signed_in
    // left at false.
    const std::vector<Case> cases{
        {"signed out", {.signed_in = false, .email_verified = false}, {"title-bar", "empty-state"}},
        {"verified", {.signed_in = true, .email_verified = true}, {"title-bar", "empty-state"}},
        {"both notices",
         {.signed_in = true, .email_verified = false, .out_of_date = true},
         {"title-bar", "notice-verify-email", "notice-out-of-date", "empty-state"}},
        {"out of date only",
         {.out_of_date = true},
         {"title-bar", "notice-out-of-date", "empty-state"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tree = main_window_view(window_state(c.account), {}, default_looks());
        EXPECT_EQ(ids_in_order(tree, parts), c.order);
    }
    // Both notices are raised together, so that one tree offers both links.
    const auto tree = main_window_view(
        window_state({.signed_in = true, .email_verified = false, .out_of_date = true}), {},
        default_looks());
    // These messages are checked by type alone: an optional that holds a value means the type
    // matched.
    EXPECT_TRUE(sent_as<OpenSettings>(element::find_by_text(tree, "Open Settings").message()));
    // The link's text begins with a line break, so the search text has to carry it too.
    EXPECT_TRUE(sent_as<OpenDownloadPage>(
        element::find_by_text(tree, "\nGet it at https://tarvex.app/download").message()));
}

TEST(MainWindowView, TheEmptyStateInvitesToConnect) {
    const auto tree = main_window_view(window_state(), {}, default_looks());
    EXPECT_TRUE(element::find_by_text(tree, "No active sessions"));
    EXPECT_TRUE(element::find_by_text(tree, "Choose a server and profile to connect."));
    // The button sits in the body but sends a title bar message, so a press takes the same way
    // through the update as one made in the title bar.
    const auto pressed =
        sent_as<TitleBar>(element::find_by_text(tree, "Connect to a server").message());
    ASSERT_TRUE(pressed.has_value());
    EXPECT_EQ(pressed->message, TitleBarMessage::ConnectPressed);
}

TEST(MainWindowView, TheUpdateCardLiesAboveTheConnectDialogAndEachBackdropClosesOnlyItsOwn) {
    struct Case {
        const char* name;
        bool dialog;
        std::optional<std::string> upgrade;
        // The overlay ids from the bottom up: what comes later in the tree lies above what comes
        // earlier.
        std::vector<std::string> layers;
    };
    const std::vector<Case> cases{
        {"nothing open", false, std::nullopt, {}},
        {"dialog", true, std::nullopt, {"connect-backdrop", "connect-card"}},
        {"update", false, "2.1.0", {"update-backdrop", "update-card"}},
        {"both: the card above the dialog",
         true,
         "2.1.0",
         {"connect-backdrop", "connect-card", "update-backdrop", "update-card"}},
    };
    const std::set<std::string> overlays{"connect-backdrop", "connect-card", "update-backdrop",
                                         "update-card"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = window_state({.offered_upgrade = c.upgrade});
        // The dialog is open exactly when this optional holds a value, so a default-made one is
        // enough to show it.
        if (c.dialog) state.connect_dialog.emplace();
        const auto tree = main_window_view(state, {}, default_looks());
        EXPECT_EQ(ids_in_order(tree, overlays), c.layers);
        if (c.dialog) {
            // With both layers open, each backdrop must still send its own message. A press beside
            // the update card counts as "remind me later" and not as skipping the version.
            EXPECT_TRUE(sent_as<CloseConnectDialog>(
                element::find_by_id(tree, "connect-backdrop").message()));
        }
        if (c.upgrade) {
            EXPECT_TRUE(sent_as<RemindUpgradeLater>(
                element::find_by_id(tree, "update-backdrop").message()));
            EXPECT_TRUE(element::find_by_text(tree, "tarvex 2.1.0 is ready to download."));
        }
    }
    // Both cards sit inside an opaque wrapper, so a press on a card never reaches a backdrop.
    State state = window_state({.offered_upgrade = "2.1.0"});
    state.connect_dialog.emplace();
    const auto tree = main_window_view(state, {}, default_looks());
    // Looks for an opaque node whose single child is a card. A wrapper with a second child, or a
    // card nested deeper, would not count, so the expected two are one wrapper for each card.
    const auto opaque_cards = element::find_all(tree, [](const element::Node& node) {
        return node.kind() == element::Kind::Opaque && node.children.size() == 1 &&
               (node.children.front()->id == "connect-card" ||
                node.children.front()->id == "update-card");
    });
    EXPECT_EQ(opaque_cards.size(), 2U);
    struct Button {
        std::string text;
        // A plain function pointer, because each button expects another message type and sent_as
        // needs that type at compile time. The lambdas below capture nothing, which is what lets
        // them convert to it.
        bool (*sends)(const std::optional<Message>&);
    };
    // The double negation makes a bool of the optional, which doesn't convert to one by itself in
    // a return.
    const std::vector<Button> buttons{
        {"Visit download page", [](const auto& m) { return !!sent_as<OpenDownloadPage>(m); }},
        {"Remind me later", [](const auto& m) { return !!sent_as<RemindUpgradeLater>(m); }},
        {"Skip this version", [](const auto& m) { return !!sent_as<SkipUpgradeVersion>(m); }},
    };
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.text);
        EXPECT_TRUE(button.sends(element::find_by_text(tree, button.text).message()));
    }
}

TEST(MainWindowView, ResizeGripsOnlyWhileNotMaximized) {
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximized" : "restored");
        State state = window_state();
        state.maximized = maximized;
        const auto tree = main_window_view(state, {}, default_looks());
        // A set counts distinct edges: if two grips sent the same edge, it would hold seven
        // entries instead of eight and the check would fail.
        std::set<ResizeEdge> directions;
        for (const auto& area : element::find_all(tree, [](const element::Node& node) {
                 return node.kind() == element::Kind::MouseArea;
             })) {
            // The search also finds mouse areas that are no grips, such as the title bar's drag
            // area. Their message has another type, so sent_as drops them.
            if (const auto resize = sent_as<ResizeHandlePressed>(area.message())) {
                directions.insert(resize->edge);
            }
        }
        EXPECT_EQ(directions.size(), maximized ? 0U : 8U);
        const auto toggle = element::find_by_id(tree, "window-maximize");
        // The icon is found by address: the node has to be the very object that is the button's
        // first child. Going by kind alone could pick up another vector image in the tree.
        const auto icon = element::find_first(tree, [&](const element::Node& node) {
            return node.kind() == element::Kind::VectorImage &&
                   toggle.node()->children.front().get() == &node;
        });
        ASSERT_TRUE(icon);
        // The icon shows what a press will do, not the present state: Restore while maximized,
        // Maximize otherwise.
        EXPECT_EQ(icon.props<element::VectorImageProps>()->svg,
                  widgets::icons::icon_svg(maximized ? widgets::icons::Icon::Restore
                                                     : widgets::icons::Icon::Maximize));
    }
}

TEST(MainWindowView, ThePaneGridTellsTheUpdateItsSizeAtEachLayout) {
    State state = window_state();
    auto sessions = one_session(3);
    show_main_pane(state, 3);
    const auto tree = main_window_view(state, sessions, default_looks());
    // The grid is not in the tree as such. The area holds a builder that is called with a size, so
    // the test calls build and on_resize itself.
    const auto* responsive =
        element::find_by_id(tree, "pane-grid-area").props<element::ResponsiveProps>();
    ASSERT_NE(responsive, nullptr);
    ASSERT_TRUE(responsive->on_resize);
    // Both sizes go through the same state, so the second pass shows that a new size replaces the
    // stored one.
    for (const element::Size size : {element::Size{800, 560}, element::Size{640, 300}}) {
        const auto grid = responsive->build(size);
        ASSERT_EQ(grid->kind(), element::Kind::PaneGrid);
        EXPECT_EQ(std::get<element::PaneGridProps>(grid->props).panes.size(), 1U);
        // on_resize answers with a type-erased value, and the cast throws if that is not a
        // Message.
        const auto told = std::any_cast<Message>(responsive->on_resize(size));
        const auto* resized = std::get_if<GridResized>(&told);
        ASSERT_NE(resized, nullptr);
        EXPECT_EQ(resized->size.width, size.width);
        EXPECT_EQ(resized->size.height, size.height);
        (void)main_window_update(state, told, sessions);
        // Handling the message is what writes the size to the layout: 800 by 560 on the first
        // pass, 640 by 300 on the second.
        EXPECT_EQ(state.layout.grid_width, size.width);
        EXPECT_EQ(state.layout.grid_height, size.height);
    }
}

TEST(MainWindowView, APaneClickSaysWhetherThePaneHeadersAreHidden) {
    State state = window_state();
    const auto sessions = one_session(3);
    show_main_pane(state, 3);
    // State and sessions are the same in both passes. Just the looks made from the settings
    // differ, so a change in the message can come from nowhere else.
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        tarvex_records::settings::Settings settings;
        settings.hide_pane_headers = hidden;
        const auto tree = main_window_view(state, sessions, looks_of(settings));
        const auto* responsive =
            element::find_by_id(tree, "pane-grid-area").props<element::ResponsiveProps>();
        ASSERT_NE(responsive, nullptr);
        const auto grid = responsive->build(element::Size{800, 560});
        const auto& props = std::get<element::PaneGridProps>(grid->props);
        ASSERT_EQ(props.panes.size(), 1U);
        // The visibility of the headers travels inside the click message, taken from the looks the
        // view was built with.
        const auto clicked =
            std::get<PaneClicked>(std::any_cast<Message>(props.on_click(props.panes[0].id)));
        EXPECT_EQ(clicked.pane, props.panes[0].id);
        EXPECT_EQ(clicked.headers, hidden ? PaneHeaders::Hidden : PaneHeaders::Shown);
    }
}

} // namespace
} // namespace tarvex_ui::windows::main_window
