/*
 * Builds the dialog's element tree from `State` without changing it: a server list of fixed width
 * on the left and one content pane on the right. `content_pane` picks what the right side shows,
 * from an open form down to the selected server with its profiles. Buttons hold ready-made
 * messages, which `connect_dialog_update` handles when they are pressed. The profile lookups
 * return null for "not loaded" and an empty list for "none yet", and the views keep these two
 * apart.
 */
#include "components/connect_dialog/view.hpp"

#include "components/connect_dialog/profile/view.hpp"
#include "components/connect_dialog/server/view.hpp"
#include "icons/icon_font.hpp"

#include <algorithm>

namespace tarvex_ui::components::connect_dialog {
namespace {

namespace icons = tarvex_theme::icons;
using M = Message;

constexpr double kServerPaneWidth = 200;
constexpr double kPanePadding = 15;
constexpr double kServerPaneSpacing = 10;
constexpr double kListSpacing = 2;
constexpr double kRowPaddingVertical = 6;
constexpr double kRowPaddingHorizontal = 10;
constexpr double kScrollbarWidth = 10;
constexpr double kContentSpacing = 12;
constexpr double kServerNameSize = 24;
constexpr double kAddressSize = 13;
constexpr double kProfilesHeadingSize = 18;
constexpr double kEmptyProfilesPadding = 20;
constexpr double kProfileRowSpacing = 10;
constexpr double kProfileButtonPaddingHorizontal = 16;
constexpr double kBigButtonPaddingVertical = 8;
constexpr double kBigButtonPaddingHorizontal = 18;
constexpr double kIconSize = 13;
constexpr double kEditLabelSpacing = 6;
constexpr double kAddressGap = 4;

// Icons are drawn as text, so each label holding one must name this font family; the normal text
// font is not expected to have the glyphs.
element::Font icon_font() {
    return element::Font::with_family(std::string(icons::kIconFontFamily));
}

element::Text pencil() {
    return element::text(icons::icon_text(icons::kPencil)).font(icon_font()).size(kIconSize);
}

element::Text muted(std::string text, const ConnectStyles& styles) {
    return element::text(std::move(text)).color(styles.muted_text);
}

element::Text error_text(std::string text, const ConnectStyles& styles) {
    return element::text(std::move(text)).color(styles.error_text);
}

element::Scrollbar thin_scrollbar() {
    element::Scrollbar bar;
    bar.width = kScrollbarWidth;
    // As wide as the bar and without margin, so the scroller covers the full 10 units.
    bar.scroller_width = kScrollbarWidth;
    bar.margin = 0;
    return bar;
}

// Filling the height lets the list take the room its neighbours in the column leave, so a button
// placed after it stays in view while the list scrolls.
ConnectElement scrolling(ConnectElement content, const ConnectStyles& styles) {
    return element::scrollable<M>(std::move(content))
        .vertical_scrollbar(thin_scrollbar())
        .style(styles.scrollable)
        .height(element::fill);
}

// An empty `message` leaves the button drawn but with nothing to send, which is how `server_pane`
// blocks a row without hiding it.
ConnectElement wide_button(std::string id, ConnectElement label,
                           element::Shared<element::ButtonStyle> style,
                           std::optional<Message> message) {
    return element::button<M>(std::move(label))
        .id(std::move(id))
        .width(element::fill)
        .padding(element::Padding::axes(kRowPaddingVertical, kRowPaddingHorizontal))
        .style(std::move(style))
        .on_press_maybe(std::move(message));
}

ConnectElement big_button(std::string id, std::string label, Message message,
                          const ConnectStyles& styles) {
    return element::button<M>(element::text(std::move(label)))
        .id(std::move(id))
        .padding(element::Padding::axes(kBigButtonPaddingVertical, kBigButtonPaddingHorizontal))
        .style(styles.primary)
        .on_press(std::move(message));
}

ConnectElement server_pane(const State& modal, const ConnectStyles& styles) {
    auto list = element::column<M>().spacing(kListSpacing);
    for (const ServerEntry& server : modal.servers) {
        // With no server selected the optional equals no name, so no row is highlighted.
        const bool selected = modal.selected_server == server.name;
        std::optional<Message> select;
        // While a profile form is open, picking another server would leave it editing a
        // profile of a server no longer shown.
        if (!modal.profile.action) select = SelectServer{server.name};
        // The id is built from the name, so rows have distinct ids as long as the server names
        // differ.
        list.push(wide_button("connect-server-row-" + server.name, element::text(server.name),
                              selected ? styles.list_row_selected : styles.list_row,
                              std::move(select)));
    }
    // A failed first listing ends here as well: it clears `loading_servers` and leaves the list
    // empty.
    if (modal.servers.empty() && !modal.loading_servers)
        list.push(muted("No servers yet.", styles));
    return element::column<M>({muted("Servers", styles).size(kSmallTextSize),
                               scrolling(list.width(element::fill), styles),
                               wide_button("connect-new-server", element::text("+ New Server"),
                                           styles.secondary, server::AddServer{})})
        .width(element::fixed(kServerPaneWidth))
        .height(element::fill)
        .padding(kPanePadding)
        .spacing(kServerPaneSpacing);
}

ConnectElement empty_state(const ConnectStyles& styles) {
    return element::column<M>({element::text("Add a server to get started").size(kHeadingTextSize),
                               muted("Add a server, then a profile to log in with.", styles),
                               big_button("connect-add-first-server", "Add your first server",
                                          server::AddServer{}, styles)})
        .spacing(kFormSpacing);
}

// The messages carry names, not pointers into the state, so they stay valid if the lists are
// replaced before a press is handled. `EditProfile` names only the profile, while `Connect` and
// `OpenOffline` name the server too.
ConnectElement profile_row(const std::string& server, const ProfileEntry& profile,
                           const ConnectStyles& styles) {
    // Filling the width makes the names take the spare room, which pushes the buttons to the row's
    // right end and lines them up across rows.
    auto names =
        element::column<M>(
            {element::text(profile.name)
                 .font(element::Font{.family = "Geist", .weight = element::FontWeight::Bold})})
            .spacing(kListSpacing)
            .width(element::fill);
    // Without this check a profile with no caption would still get a second line and the spacing
    // before it.
    if (!profile.config.caption.empty()) {
        names.push(muted(profile.config.caption, styles).size(kSmallTextSize));
    }
    auto action = [](std::string id, std::string label, element::Shared<element::ButtonStyle> style,
                     Message message) {
        return element::button<M>(element::text(std::move(label)))
            .id(std::move(id))
            .padding(element::Padding::axes(kRowPaddingVertical, kProfileButtonPaddingHorizontal))
            .style(std::move(style))
            .on_press(std::move(message));
    };
    return element::row<M>({names,
                            element::button<M>(pencil())
                                .id("connect-profile-edit-" + profile.name)
                                .padding(element::Padding::axes(2, 6))
                                .style(styles.subtle)
                                .on_press(profile::EditProfile{profile.name}),
                            action("connect-profile-connect-" + profile.name, "Connect",
                                   styles.primary, Connect{server, profile.name}),
                            action("connect-profile-offline-" + profile.name, "Offline",
                                   styles.outline, OpenOffline{server, profile.name})})
        .spacing(kProfileRowSpacing)
        .align_y(element::Alignment::Center);
}

ConnectElement profile_area(const State& modal, const std::string& server,
                            const ConnectStyles& styles) {
    // Tested before the lookup, because a server still being read usually has no entry yet and
    // would otherwise show the load error for a moment.
    if (modal.loading_profiles_for == server) return element::column<M>();
    const std::vector<ProfileEntry>* profiles = profiles_of(modal, server);
    if (!profiles) return error_text("Couldn't load profiles for this server.", styles);
    // Loaded but empty is no error: the pane offers the first profile instead. This button shares
    // its id with the one in `selected_server_content`, which is added only for a list that has
    // entries.
    if (profiles->empty()) {
        return element::container<M>(
                   element::column<M>({element::text("Add a profile to connect").size(16),
                                       big_button("connect-new-profile", "+ New Profile",
                                                  profile::CreateProfile{}, styles)})
                       .spacing(kContentSpacing)
                       .align_x(element::Alignment::Center))
            .width(element::fill)
            .padding(kEmptyProfilesPadding)
            .align_x(element::Alignment::Center)
            .style(styles.plain);
    }
    auto rows = element::column<M>().spacing(kProfileRowSpacing);
    for (const ProfileEntry& profile : *profiles) {
        rows.push(profile_row(server, profile, styles));
    }
    return rows;
}

ConnectElement selected_server_content(const State& modal, const std::string& server,
                                       const ConnectStyles& styles) {
    // The selection is a name, not a pointer, so it can outlast its entry when the list is
    // replaced; the lookup may then be null and the address line says so.
    const ServerEntry* entry = server_named(modal, server);
    // Host "alpha" with port 9000 reads "alpha : 9000". Both arms are converted to
    // `ConnectElement` so that the conditional has one type.
    ConnectElement address =
        entry == nullptr
            ? ConnectElement(error_text("Server details not found?", styles))
            : ConnectElement(
                  muted(entry->config.host + " : " + std::to_string(entry->config.port), styles)
                      .font(element::Font::with_family("Geist Mono"))
                      .size(kAddressSize));
    auto edit = element::button<M>(element::row<M>({pencil(), element::text("Edit")})
                                       .spacing(kEditLabelSpacing)
                                       .align_y(element::Alignment::Center))
                    .id("connect-server-edit")
                    .padding(element::Padding::axes(2, 8))
                    .style(styles.subtle)
                    .on_press(server::EditServer{server});
    // The space between name and button takes the spare width and keeps "Edit" at the right edge.
    // Only the profile area scrolls; the heading rows above it stay put.
    auto column =
        element::column<M>({element::row<M>({element::text(server).size(kServerNameSize),
                                             element::horizontal_space(), edit})
                                .align_y(element::Alignment::Center),
                            address, element::space(element::shrink, element::fixed(kAddressGap)),
                            element::text("Profiles").size(kProfilesHeadingSize),
                            muted("Saved logins for this server.", styles).size(kSmallTextSize),
                            scrolling(element::container<M>(profile_area(modal, server, styles))
                                          .padding(element::Padding::sides(0, 14, 0, 0)),
                                      styles)})
            .spacing(kContentSpacing);
    // Added after the scrolling part, so it stays reachable below a long list. It is left out when
    // the profiles are not loaded, and when there are none, since `profile_area` then shows its
    // own button.
    if (const std::vector<ProfileEntry>* profiles = profiles_of(modal, server);
        profiles && !profiles->empty()) {
        column.push(wide_button("connect-new-profile", element::text("+ New Profile"),
                                styles.secondary, profile::CreateProfile{}));
    }
    return column;
}

// The order is the priority: a server form covers a profile form, and either covers the selected
// server. A covered form remains in the state and shows again once the one above it is closed.
ConnectElement content_pane(const State& modal, const ConnectStyles& styles) {
    // This test also meets the precondition of `server_form_view`, which may be called only while
    // an action is present.
    if (modal.server.action) return server::server_form_view(modal, styles);
    if (modal.profile.action) return profile::profile_pane_view(modal, styles);
    if (!modal.selected_server) {
        // Nothing is known about the list yet, so the pane stays blank; testing `servers.empty()`
        // first would flash the invitation to add a server at users who already have some.
        if (modal.loading_servers) return element::column<M>();
        if (modal.servers.empty()) return empty_state(styles);
        return element::column<M>({muted("Select a server from the list.", styles)});
    }
    return selected_server_content(modal, *modal.selected_server, styles);
}

} // namespace

ConnectElement connect_dialog_view(const State& modal, const ConnectStyles& styles) {
    // The content container fills whatever width the fixed server pane leaves, so resizing the
    // dialog changes only the right side.
    return element::row<M>(
        {server_pane(modal, styles), element::container<M>(content_pane(modal, styles))
                                         .width(element::fill)
                                         .padding(kPanePadding)
                                         .style(styles.plain)});
}

} // namespace tarvex_ui::components::connect_dialog
