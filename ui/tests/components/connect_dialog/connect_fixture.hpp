#pragma once

#include "components/connect_dialog/profile/tasks.hpp"
#include "components/connect_dialog/server/tasks.hpp"
#include "components/connect_dialog/styles.hpp"
#include "components/connect_dialog/update.hpp"
#include "support/looks.hpp"
#include "testing/fake_credential_store.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <variant>

namespace tarvex_ui::components::connect_dialog {

/// The dialog's styles in a main window of the default settings.
inline const ConnectStyles& default_styles() {
    static const ConnectStyles kStyles =
        connect_styles(*tarvex_ui::testing::default_looks().main_window);
    return kStyles;
}

/// A home folder with servers made on disk, and a dialog over it.
struct ConnectFixture : ::testing::Test {
    tarvex_testing::TempDir home;
    std::shared_ptr<tarvex_testing::FakeCredentialStore> store =
        std::make_shared<tarvex_testing::FakeCredentialStore>();
    ConnectServices services{.home = home.path(), .store = store, .key = {}};

    void add_server(const std::string& name, std::uint16_t port = 23) {
        ASSERT_TRUE(
            server::create_server(home.path(), name, {.host = name + ".example", .port = port}));
    }
    void add_profile(const std::string& server, const std::string& name,
                     std::string send_on_connect = "") {
        ASSERT_TRUE(profile::create_profile(
            home.path(), server, name,
            {.caption = "", .send_on_connect = std::move(send_on_connect)}));
    }
    /// The dialog as opening makes it, with the server list its task reads fed back in.
    State open() {
        Opening opening = connect_dialog_open(services);
        const auto& actions = opening.task.actions();
        for (std::size_t index = 0; index < actions.size(); ++index) {
            if (actions[index].name != "task_load_servers") continue;
            if (auto loaded = opening.task.run_work(index)) {
                (void)connect_dialog_update(opening.state, std::move(*loaded));
            }
        }
        return std::move(opening.state);
    }
    /// Runs the update and, for each background task it returns, the task's work, feeding the
    /// results back in order; focus and other widget actions are skipped.
    static void settle(State& modal, Update update) {
        const Task task = std::move(update.task);
        for (std::size_t index = 0; index < task.actions().size(); ++index) {
            if (auto result = task.run_work(index)) {
                settle(modal, connect_dialog_update(modal, std::move(*result)));
            }
        }
    }
};

/// Whether `T` is one of the alternatives of the variant `Variant`.
template <typename T, typename Variant> inline constexpr bool kIsAlternative = false;
template <typename T, typename... Alternatives>
inline constexpr bool
    kIsAlternative<T, std::variant<Alternatives...>> = (std::is_same_v<T, Alternatives> || ...);

/// The `T` a dialog message holds, looking inside the form halves' own messages; none when it
/// holds something else.
template <typename T> const T* message_if(const Message& message) {
    if constexpr (kIsAlternative<T, server::Message>) {
        const auto* form = std::get_if<server::Message>(&message);
        return form ? std::get_if<T>(form) : nullptr;
    } else if constexpr (kIsAlternative<T, profile::Message>) {
        const auto* form = std::get_if<profile::Message>(&message);
        return form ? std::get_if<T>(form) : nullptr;
    } else {
        return std::get_if<T>(&message);
    }
}
template <typename T> bool holds(const Message& message) {
    return message_if<T>(message) != nullptr;
}
/// As `message_if`, throwing `std::bad_variant_access` (which fails the test) for another.
template <typename T> const T& message_as(const Message& message) {
    const T* held = message_if<T>(message);
    if (!held) throw std::bad_variant_access();
    return *held;
}

} // namespace tarvex_ui::components::connect_dialog
