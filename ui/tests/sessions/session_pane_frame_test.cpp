#include "sessions/session_pane_frame.hpp"

#include "element/inspect.hpp"
#include "terminal_buffer/terminal_buffer.hpp"
#include "widgets/icons/icon_set.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarvex_ui::sessions {
namespace {

namespace element = tarvex_toolkit::element;
namespace pfm = pane_frame_message;
using tarvex_core::session::runtime::TitleBarSpec;
using widgets::icons::Icon;
using Message = PaneFrameMessage;

constexpr sessions::SessionId kSession = 4;
constexpr sessions::SessionPaneId kMain{kSession, 0};
constexpr sessions::SessionPaneId kMapPane{kSession, 2};    // a terminal, named "Map" by its script
constexpr sessions::SessionPaneId kGaugesPane{kSession, 3}; // widgets only, title bar always shown
constexpr sessions::SessionPaneId kGonePane{kSession, 7};   // its entry has already gone

SharedBuffer new_buffer() {
    return std::make_shared<TerminalBuffer>(terminal_buffer::terminal_buffer_new(10));
}

PaneBuffer pane_entry(PaneId id, std::string name, SharedBuffer buffer, TitleBarSpec title_bar) {
    PaneBuffer entry;
    entry.buffer = std::move(buffer);
    entry.record.id = id;
    entry.record.name = sessions::SharedText(std::move(name));
    entry.record.title_bar = title_bar;
    return entry;
}

sessions::SessionRecords one_session() {
    sessions::SessionRecord record;
    record.id = kSession;
    record.server_name = sessions::SharedText("ice");
    record.data.profile_name = sessions::SharedText("hero");
    record.data.main_buffer = new_buffer();
    record.data.input.input_id = "session-input-4";
    record.data.panes.emplace(2, pane_entry(2, "Map", new_buffer(), TitleBarSpec::Normal));
    record.data.panes.emplace(3, pane_entry(3, "Gauges", nullptr, TitleBarSpec::AlwaysShow));
    sessions::SessionRecords store;
    store.emplace(kSession, std::move(record));
    return store;
}

struct Window {
    std::optional<sessions::SessionId> active_session = kSession;
    std::set<sessions::SessionPaneId> hidden{};
    bool show_hidden = false;
    bool hide_pane_headers = false;
};

tarvex_toolkit::pane_grid::Content<Message> frame(const sessions::SessionRecords& store,
                                                  sessions::SessionPaneId pane, const Window& w) {
    const PaneFrameWindow window{.active_session = w.active_session,
                                 .hidden_panes = w.hidden,
                                 .show_hidden = w.show_hidden,
                                 .hide_pane_headers = w.hide_pane_headers};
    return session_pane_view(pane, store, window, looks::Appearance{});
}

std::string id_of(sessions::SessionPaneId pane, const std::string& part) {
    return "pane-" + std::to_string(pane.session) + "-" + std::to_string(pane.pane) + "-" + part;
}

// The session message a press of `found` sends, or none when it sends another kind.
std::optional<SessionMessage> session_message_of(const element::Found<Message>& found) {
    const auto message = found.message();
    if (!message) return std::nullopt;
    const auto* session = std::get_if<pfm::Session>(&*message);
    if (!session || session->session != kSession) return std::nullopt;
    return session->message;
}

TEST(SessionPaneFrame, TheTitleBarShowsWhenForcedInMenuModeOrWhileHeadersAreOn) {
    struct Case {
        const char* name;
        sessions::SessionPaneId pane;
        bool main_forced;
        bool show_hidden;
        bool hide_pane_headers;
        bool title_bar;
    };
    const std::vector<Case> cases{
        {"headers on", kMapPane, false, false, false, true},
        {"headers hidden", kMain, false, false, true, false},
        {"headers hidden, other pane", kMapPane, false, false, true, false},
        {"main pane forced by its session", kMain, true, false, true, true},
        {"other pane always-show", kGaugesPane, false, false, true, true},
        {"menu mode shows every header", kMapPane, false, true, true, true},
        {"menu mode, main pane", kMain, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = one_session();
        store.at(kSession).data.main_header_forced = c.main_forced;
        const auto content =
            frame(store, c.pane,
                  {.show_hidden = c.show_hidden, .hide_pane_headers = c.hide_pane_headers});
        EXPECT_EQ(content.title.has_value(), c.title_bar);
        EXPECT_EQ(content.controls.has_value(), c.title_bar);
    }
}

TEST(SessionPaneFrame, TheConnectionButtonFollowsTheConnectionState) {
    struct Case {
        bool connected;
        bool ever_connected;
        std::string label;
        bool disconnects;
    };
    const std::vector<Case> cases{
        {false, false, "Connect", false},
        {false, true, "Reconnect", false},
        {true, true, "Disconnect", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto store = one_session();
        store.at(kSession).data.connected = c.connected;
        store.at(kSession).data.ever_connected = c.ever_connected;
        const auto content = frame(store, kMain, {});
        ASSERT_TRUE(content.controls.has_value());
        const auto button = element::find_by_id(*content.controls, id_of(kMain, "connection"));
        EXPECT_EQ(button.text(), c.label);
        const auto sent = session_message_of(button);
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(std::holds_alternative<session_message::Disconnect>(*sent), c.disconnects);
        EXPECT_EQ(std::holds_alternative<session_message::Connect>(*sent), !c.disconnects);
    }
}

TEST(SessionPaneFrame, OnlyTheMainPaneHasACloseButtonAndItClosesTheSession) {
    const auto store = one_session();
    const auto main = frame(store, kMain, {});
    const auto close =
        session_message_of(element::find_by_id(*main.controls, id_of(kMain, "close")));
    ASSERT_TRUE(close.has_value());
    EXPECT_TRUE(std::holds_alternative<session_message::Close>(*close));
    const auto other = frame(store, kMapPane, {});
    EXPECT_FALSE(element::find_by_id(*other.controls, id_of(kMapPane, "close")));
    EXPECT_TRUE(element::find_by_id(*other.controls, id_of(kMapPane, "hide")));
}

TEST(SessionPaneFrame, TheActiveSessionsTitleIsEmphasised) {
    struct Case {
        const char* name;
        std::optional<sessions::SessionId> active;
        float text_alpha;
        float tab_alpha;
        float bar_factor;
    };
    const std::vector<Case> cases{
        {"active", kSession, 1.0F, 0.08F, 0.06F},
        {"another session active", sessions::SessionId{9}, 0.45F, 0.03F, 0.02F},
        {"none active", std::nullopt, 0.45F, 0.03F, 0.02F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto store = one_session();
        const auto content = frame(store, kMain, {.active_session = c.active});
        ASSERT_TRUE(content.title.has_value());
        const auto title = element::find_first(*content.title, [](const element::Node& node) {
            const auto* text = std::get_if<element::TextProps>(&node.props);
            return text && text->content == "hero (ice)";
        });
        const auto* text = title.props<element::TextProps>();
        ASSERT_NE(text, nullptr);
        EXPECT_FLOAT_EQ(text->color->a, c.text_alpha);
        EXPECT_FLOAT_EQ(*text->size, 13);
        const auto* tab = element::find_by_id(*content.title, id_of(kMain, "title"))
                              .props<element::ContainerProps>();
        ASSERT_NE(tab, nullptr);
        EXPECT_FLOAT_EQ(std::get<element::Color>(*tab->style->background).a, c.tab_alpha);
        EXPECT_EQ(tab->style->border.radius, (element::Radius{6, 6, 0, 0}));
        // The bar's tint is the theme's text colour (opaque by default) scaled.
        EXPECT_FLOAT_EQ(std::get<element::Color>(*content.title_style.background).a, c.bar_factor);
    }
}

TEST(SessionPaneFrame, AHiddenPaneIsCoveredAndItsEyeIsStruckThrough) {
    const auto store = one_session();
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        Window window{.show_hidden = true};
        if (hidden) window.hidden.insert(kMapPane);
        const auto content = frame(store, kMapPane, window);
        EXPECT_EQ(static_cast<bool>(element::find_by_id(content.body, id_of(kMapPane, "cover"))),
                  hidden);
        const auto hide = element::find_by_id(*content.controls, id_of(kMapPane, "hide"));
        const auto icon = element::find_first(content.controls.value(), [](const element::Node& n) {
            return n.kind() == element::Kind::VectorImage;
        });
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon.props<element::VectorImageProps>()->svg,
                  widgets::icons::icon_svg(hidden ? Icon::EyeSlash : Icon::Eye));
        const auto sent = hide.message();
        ASSERT_TRUE(sent.has_value());
        const auto* toggle = std::get_if<pfm::TogglePaneHidden>(&*sent);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->pane, kMapPane);
    }
}

TEST(SessionPaneFrame, OtherPanesShowTheirTerminalOrWidgetsAndNeverFocusTheInput) {
    struct Case {
        const char* name;
        sessions::SessionPaneId pane;
        std::string title;
        bool terminal;
    };
    const std::vector<Case> cases{
        {"terminal pane in its script's case", kMapPane, "Map", true},
        {"widgets-only pane", kGaugesPane, "Gauges", false},
        {"entry gone", kGonePane, "pane#7", false},
    };
    const auto is_canvas = [](const element::Node& n) { return n.kind() == element::Kind::Canvas; };
    const auto focuses_input = [](const element::Node& n) {
        const auto* area = std::get_if<element::MouseAreaProps>(&n.props);
        return area && area->on_release.has_value();
    };
    const auto store = one_session();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto content = frame(store, c.pane, {});
        ASSERT_TRUE(content.title.has_value());
        EXPECT_TRUE(element::find_by_text(*content.title, c.title));
        EXPECT_EQ(static_cast<bool>(element::find_first(content.body, is_canvas)), c.terminal);
        EXPECT_FALSE(element::find_first(content.body, focuses_input));
    }
    // The main pane's terminal does focus the input line on release.
    const auto main = frame(store, kMain, {});
    EXPECT_TRUE(element::find_first(main.body, is_canvas));
    EXPECT_TRUE(element::find_first(main.body, focuses_input));
}

TEST(SessionPaneFrame, APaneOfAClosedSessionIsEmptyWithoutTitleBar) {
    const auto content = frame(sessions::SessionRecords{}, kMain, {.show_hidden = true});
    EXPECT_FALSE(content.title.has_value());
    EXPECT_EQ(content.body.node().kind(), element::Kind::Space);
}

} // namespace
} // namespace tarvex_ui::sessions
