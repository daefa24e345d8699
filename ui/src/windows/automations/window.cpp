#include "windows/automations/window.hpp"

#include "event/event.hpp"
#include "looks/window_looks.hpp"
#include "script_runtime/declaration_generator.hpp"
#include "windows/automations/message.hpp"
#include "windows/automations/session_streams.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/update.hpp"
#include "windows/automations/view.hpp"
#include "windows/box_impl.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <variant>

namespace tarvex_ui::windows {
template class Box<automations::State>;
template class Box<automations::Envelope>;
} // namespace tarvex_ui::windows

namespace tarvex_ui::windows::automations {
namespace {

namespace event = tarvex_toolkit::event;
namespace subscription = tarvex_toolkit::subscription;

constexpr tarvex_toolkit::element::Size kAutomationsWindowMinSize{900, 560};

bool is_character_p(const tarvex_toolkit::keyboard::Key& key) {
    return key.kind == tarvex_toolkit::keyboard::Key::Kind::Character &&
           (key.value == "p" || key.value == "P");
}

struct PagingKey {
    std::string_view name;
    tarvex_toolkit::element::ScrollStep step;
};
constexpr std::array kPagingKeys{
    PagingKey{"PageDown", tarvex_toolkit::element::ScrollStep::PageDown},
    PagingKey{"PageUp", tarvex_toolkit::element::ScrollStep::PageUp},
    PagingKey{"Home", tarvex_toolkit::element::ScrollStep::ToStart},
    PagingKey{"End", tarvex_toolkit::element::ScrollStep::ToEnd},
};

// The palette's keys of this window: Ctrl+P even while a field has the focus, the named keys
// only when no widget took them (a field keeps Home and End for its caret, an editor its
// paging); and the close button.
std::optional<Message> window_key(const event::Event& happened, event::Status status) {
    if (std::holds_alternative<event::CloseRequested>(happened)) return CloseRequested{};
    const auto* press = std::get_if<event::KeyPressed>(&happened);
    if (!press) return std::nullopt;
    if (press->modifiers.control && is_character_p(press->key)) return OpenPalette{};
    if (status == event::Status::Captured) return std::nullopt;
    if (press->key.is_named("Enter")) return PaletteSubmit{};
    if (press->key.is_named("Escape")) return ClosePalette{};
    if (press->key.is_named("ArrowDown")) return PaletteMove{1};
    if (press->key.is_named("ArrowUp")) return PaletteMove{-1};
    for (const PagingKey& paging : kPagingKeys) {
        if (press->key.is_named(paging.name)) return ScrollPage{paging.step};
    }
    return std::nullopt;
}

// The host the session connects to, when its `server.json` could be read.
std::optional<std::string> session_server_host(const sessions::SessionRecords& sessions,
                                               sessions::SessionId session) {
    const auto found = sessions.find(session);
    if (found == sessions.end() || !found->second.data.server_config) return std::nullopt;
    const auto& config = *found->second.data.server_config;
    if (config.host.empty()) return std::nullopt;
    return config.host;
}

// The store the session reads its profile's password from keeps the package secrets too.
std::shared_ptr<tarvex_platform::credentials::CredentialStore>
session_credentials(const sessions::SessionRecords& sessions, sessions::SessionId session) {
    const auto found = sessions.find(session);
    if (found == sessions.end()) return nullptr;
    return found->second.data.credentials;
}

} // namespace

tarvex_toolkit::window::Settings Window::settings() {
    // Closing asks the window first, so unsaved edits are held like any navigation.
    return {.min_size = kAutomationsWindowMinSize, .close_on_request = false};
}

std::string Window::title(const State& state) {
    return "tarvex automations - " + state.server_name;
}

subscription::Subscription<Box<Envelope>> Window::subscription(const State& state) {
    const WindowId own = state.id;
    std::vector<subscription::Subscription<Message>> all;
    all.push_back(subscription::listen([own](const event::Event& happened, event::Status status,
                                             WindowId window) -> std::optional<Message> {
        if (window != own) return std::nullopt;
        return window_key(happened, status);
    }));
    all.push_back(runtime_automation_stream(state.session));
    all.push_back(packages_built_stream(state.session));
    if (std::holds_alternative<SessionStorePage>(state.page)) {
        all.push_back(store_snapshot_stream(state.session));
    }
    return subscription::batch(std::move(all)).map(boxing<Envelope>());
}

WindowUpdate<Box<Envelope>, Request> Window::update(State& state, Box<Envelope> message) {
    return boxed_update<Envelope>(automations_window_update(state, std::move(message->message)));
}

tarvex_toolkit::element::Element<Box<Envelope>>
Window::view(const State& state, const sessions::SessionRecords& sessions) {
    return automations_window_view(state, sessions).map(boxing<Envelope>());
}

Box<State> Window::open(const Open& open, const AppContext& context) {
    State state = make_state({.id = context.id,
                              .server_name = open.server_name.str(),
                              .session = open.session,
                              .home = context.home,
                              .cloud = context.cloud,
                              .server_host = session_server_host(context.sessions, open.session),
                              .advanced_scripting = context.settings.advanced_scripting_features,
                              .credentials = session_credentials(context.sessions, open.session),
                              .look = context.looks.automations});
    state.package_editor.program_version = std::string(context.program_version);
    state.package_editor.declarations =
        tarvex_script::script_runtime::shared_declaration_generator();
    return state;
}

Box<Envelope> boxed(Message message) { return Envelope{std::move(message)}; }

const std::string& window_server_name(const State& window) { return window.server_name; }

void bind_session(State& window, sessions::SessionId session) { window.session = session; }

void set_window_look(State& window, std::shared_ptr<const looks::AutomationsLook> look) {
    window.look = std::move(look);
}

const std::shared_ptr<const looks::AutomationsLook>& window_look(const State& window) {
    return window.look;
}

void set_window_account(
    State& window,
    std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot> account) {
    window.account = std::move(account);
}

const std::shared_ptr<const tarvex_cloud::account::records::CloudAccountSnapshot>&
window_account(const State& window) {
    return window.account;
}

std::vector<Box<Envelope>> boxed_startup_messages() {
    std::vector<Box<Envelope>> boxes;
    for (Message& message : startup_messages()) {
        boxes.push_back(boxed(std::move(message)));
    }
    return boxes;
}

Box<Envelope> link_opened() { return boxed(LinkOpened{}); }

} // namespace tarvex_ui::windows::automations
