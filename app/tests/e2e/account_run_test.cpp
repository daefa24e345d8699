// The cloud account in the real program on a private X server, against the account API's
// stand-in on 127.0.0.1 and a real Secret Service (run under testing/keyring/with-keyring):
// signing in with an e-mailed code, claiming a nickname, an API key shown once, the sessions
// listed and one revoked; then the program started again on the same data folder comes back
// signed in, signs out everywhere, and a third start finds itself signed out with the token
// gone from the keyring. Each later start is a process of its own (this test program run
// again with one step of the run), as a user's restart is.
#include "account_service/account_service.hpp"
#include "credentials/system_credential_store.hpp"
#include "e2e/desktop_run.hpp"
#include "e2e/gui_driver.hpp"
#include "files/read_file.hpp"
#include "record_files/credential_entries.hpp"
#include "settings/account.hpp"
#include "settings/settings.hpp"
#include "testing/child_process.hpp"
#include "testing/http_server.hpp"

#include <QLineEdit>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace tarvex_app::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

constexpr std::chrono::seconds kAccountRunLimit{150};
constexpr std::chrono::minutes kAccountStepLimit{3};
constexpr const char* kAccountEmail = "me@example.com";
// Which later start this process is, and the data folder it starts on.
constexpr const char* kStepVariable = "TARVEX_ACCOUNT_RUN_STEP";
constexpr const char* kHomeVariable = "TARVEX_ACCOUNT_RUN_HOME";
constexpr const char* kStepKeepsSession = "keeps-session";
constexpr const char* kStepSignedOut = "signed-out";

fs::path account_pictures() { return fs::path(TARVEX_ARTIFACTS_DIR) / "account_run"; }

void account_picture(GuiDriver& gui, QWidget& window, const std::string& name) {
    gui.settle();
    EXPECT_THAT(gui.save_picture(window, account_pictures(), name), tarvex_testing::IsOk());
}

// The settings window's close, then the main window's.
void close_account_windows(GuiDriver& gui, QWidget& settings) {
    const std::size_t before = gui.windows().size();
    settings.close();
    EXPECT_TRUE(gui.wait_until([&] { return gui.windows().size() < before; }))
        << "the settings window did not close";
    close_main_window(gui);
}

// The text the Account page shows under `id`, empty when it shows none.
std::string account_text(GuiDriver& gui, const char* id) {
    auto* text = dynamic_cast<tarvex_toolkit::controls::TextView*>(gui.find(id));
    return text == nullptr ? std::string() : text->props().content;
}

// The shown revoke buttons of the session rows, top to bottom.
std::vector<QWidget*> session_revoke_buttons(GuiDriver& gui) {
    std::vector<QWidget*> buttons;
    for (QWidget* window : gui.windows()) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->isVisible() &&
                widget->objectName().startsWith("settings-security-revoke-session-")) {
                buttons.push_back(widget);
            }
        }
    }
    std::ranges::sort(buttons, [](QWidget* a, QWidget* b) {
        return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
    });
    return buttons;
}

// The program's environment on the X server, with the bus of the Secret Service it runs on.
ScopedEnvironment keyring_environment(const std::string& display) {
    return ScopedEnvironment({{"DISPLAY", display}, {"QT_QPA_PLATFORM", "xcb"}});
}

bool keyring_running() {
    const char* service = std::getenv("TARVEX_TEST_SECRET_SERVICE");
    return service != nullptr && std::string_view(service) == "running";
}

// The session token the program keeps between runs: read the way a start reads it.
std::optional<std::string> stored_token(const fs::path& home) {
    auto store = tarvex_platform::credentials::make_system_credential_store();
    return tarvex_records::settings::cloud_session_token_read(
        tarvex_records::record_files::make_secret_context(*store, home));
}

// The stand-in's requests from `from` on, as "METHOD path", " bearer" when authorized.
std::vector<std::string> account_request_lines(const tarvex_testing::HttpServer& server,
                                               std::size_t from) {
    std::vector<std::string> lines;
    const auto requests = server.requests();
    for (std::size_t i = from; i < requests.size(); ++i) {
        std::string line = requests[i].method + " " + requests[i].path;
        if (requests[i].header("authorization")) line += " bearer";
        lines.push_back(std::move(line));
    }
    return lines;
}

class AccountRunTest : public DesktopRunTest {
protected:
    // Runs this test program again on the data folder for `step`, on an X server of its own;
    // its output is kept beside the pictures.
    void run_step(const std::string& step) {
        const fs::path self = fs::read_symlink("/proc/self/exe");
        fs::create_directories(account_pictures());
        const fs::path output = account_pictures() / (step + ".output.txt");
        auto child = tarvex_testing::ChildProcess::start(
            self, {.arguments = {"--gtest_filter=AccountRunTest.ALaterStartOfTheProgram"},
                   .environment = {{kStepVariable, step}, {kHomeVariable, home_.string()}},
                   .output = output});
        ASSERT_THAT(child, tarvex_testing::IsOk());
        const auto code = child->wait_for(kAccountStepLimit);
        const std::string log = tarvex_platform::files::read_text_file(output).value_or("");
        ASSERT_EQ(code, std::optional<int>(0)) << "the step " << step << " failed:\n" << log;
        ASSERT_NE(log.find("[  PASSED  ] 1 test"), std::string::npos) << log;
    }
};

TEST_F(AccountRunTest, SignsInKeepsItsSessionAcrossAStartAndSignsOutEverywhere) {
    if (!keyring_running()) GTEST_SKIP() << "runs under testing/keyring/with-keyring";
    tarvex_testing::HttpServer server;
    tarvex_testing::services::AccountService service(server);
    // Two sessions of the same account on other computers, listed before this one's.
    (void)service.sign_in_elsewhere(kAccountEmail);
    (void)service.sign_in_elsewhere(kAccountEmail);

    const ScopedEnvironment environment = keyring_environment(xvfb_->display());
    ASSERT_NO_FATAL_FAILURE(prepare_home());
    tarvex_records::settings::Settings settings = tarvex_records::settings::settings_load(home_);
    settings.api_base_url = server.url("");
    ASSERT_THAT(tarvex_records::settings::settings_save(home_, settings), tarvex_testing::IsOk());
    ASSERT_NO_FATAL_FAILURE(start_program_tooling());

    std::size_t sign_in_from = 0;
    std::string created_key;
    const auto script = [&](GuiDriver& gui) {
        QWidget* window = open_settings_window(gui, "section-Account");
        ASSERT_NE(window, nullptr) << "the settings window did not open";
        ASSERT_TRUE(gui.shows_text("We'll email you a one-time code")) << "no sign-in form";
        account_picture(gui, *window, "01_sign_in");

        sign_in_from = server.requests().size();
        ASSERT_NO_FATAL_FAILURE(fill(gui, "settings-account-email", " me@example.com "));
        press_button(gui, "settings-account-email-code");
        ASSERT_NE(gui.wait_for("settings-account-sent-to"), nullptr) << "no code step";
        const std::string code = service.code_for(kAccountEmail).value_or("");
        ASSERT_FALSE(code.empty());
        // Pasted as the mail shows it, with a space in the middle.
        ASSERT_NO_FATAL_FAILURE(
            fill(gui, "settings-account-code",
                 QString::fromStdString(code.substr(0, 3) + " " + code.substr(3))));
        account_picture(gui, *window, "02_code_step");
        press_button(gui, "settings-account-verify");
        ASSERT_TRUE(gui.wait_until([&] {
            return account_text(gui, "settings-account-signed-in") == "Signed in (no nickname yet)";
        })) << "not signed in: "
            << account_text(gui, "settings-account-error");
        EXPECT_EQ(account_text(gui, "settings-account-info"),
                  "Signed in! Choose a nickname to claim your handle.");
        EXPECT_TRUE(gui.shows_text("Choose your nickname"));
        account_picture(gui, *window, "03_signed_in_claim_nickname");

        ASSERT_NO_FATAL_FAILURE(fill(gui, "settings-account-nickname", "Wanderer"));
        press_button(gui, "settings-account-save-nickname");
        ASSERT_TRUE(gui.wait_until([&] {
            return account_text(gui, "settings-account-signed-in") == "Signed in as Wanderer";
        })) << account_text(gui, "settings-account-error");
        EXPECT_EQ(account_text(gui, "settings-account-info"), "You are now Wanderer.");
        EXPECT_NE(gui.find("settings-account-edit-nickname"), nullptr);
        account_picture(gui, *window, "04_nickname_claimed");

        press_button(gui, "section-Security");
        ASSERT_TRUE(gui.wait_until([&] { return session_revoke_buttons(gui).size() == 3; }))
            << "the three sessions were not listed";
        ASSERT_TRUE(gui.shows_text("No API keys."));
        press_button(gui, "settings-security-create-key");
        auto* key = dynamic_cast<QLineEdit*>(gui.wait_for("settings-created-key"));
        ASSERT_NE(key, nullptr) << "the new key was not shown";
        created_key = key->text().toStdString();
        EXPECT_TRUE(key->isReadOnly());
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.find_prefixed("settings-security-revoke-key-") != nullptr;
        })) << "the key list did not show the new key";
        EXPECT_TRUE(gui.shows_text("…" + created_key.substr(created_key.size() - 8)));
        account_picture(gui, *window, "05_api_key_shown_once");
        press_button(gui, "settings-security-created-key-done");
        EXPECT_TRUE(gui.wait_until([&] { return gui.find("settings-created-key") == nullptr; }))
            << "the key stayed after Done";
        for (QWidget* shown : gui.windows()) {
            for (const QLineEdit* field : shown->findChildren<QLineEdit*>()) {
                EXPECT_NE(field->text().toStdString(), created_key) << "the key stayed after Done";
            }
        }

        // The first row is the oldest session, on another computer.
        gui.click(*session_revoke_buttons(gui).front());
        EXPECT_TRUE(gui.wait_until([&] {
            return service.live_sessions(kAccountEmail) == 2 &&
                   session_revoke_buttons(gui).size() == 2;
        })) << "the session was not revoked";
        EXPECT_EQ(gui.find("settings-security-error"), nullptr);
        account_picture(gui, *window, "06_security_sessions");
        close_account_windows(gui, *window);
    };
    expect_clean_end(run_driven_gui(nullptr, script, kAccountRunLimit), kJoinDeadline);
    if (HasFatalFailure()) return;

    // The code requests and the check carry no authorization; the nickname claim does.
    std::vector<std::string> sign_in;
    for (const std::string& line : account_request_lines(server, sign_in_from)) {
        if (line.starts_with("POST /auth/") || line.starts_with("PATCH /me")) {
            sign_in.push_back(line);
        }
    }
    EXPECT_THAT(sign_in,
                ElementsAre("POST /auth/login", "POST /auth/verify-email", "PATCH /me bearer"));
    // The address went as typed less its spaces.
    EXPECT_EQ(server.requests().at(sign_in_from).body, R"({"email":"me@example.com"})");
    EXPECT_EQ(created_key.rfind("tvx_", 0), 0U) << created_key;
    // The token is in the keyring, not in the fallback file; the account beside it.
    const std::optional<std::string> token = stored_token(home_);
    ASSERT_TRUE(token.has_value()) << "no session token stored";
    EXPECT_FALSE(fs::exists(home_ / ".cloud-session"));
    const auto account = tarvex_records::settings::account_info_load(home_);
    ASSERT_TRUE(account.has_value());
    EXPECT_EQ(account->nickname, std::optional<std::string>("Wanderer"));

    // The next start finds the token and asks for the account with it.
    const std::size_t restart_from = server.requests().size();
    ASSERT_NO_FATAL_FAILURE(run_step(kStepKeepsSession));
    const auto requests = server.requests();
    EXPECT_TRUE(std::any_of(requests.begin() + static_cast<std::ptrdiff_t>(restart_from),
                            requests.end(),
                            [&](const tarvex_testing::RecordedRequest& request) {
                                return request.method == "GET" && request.path == "/me" &&
                                       request.header("authorization") == "Bearer " + *token;
                            }))
        << "the restart did not use the stored session";
    // Sign-out everywhere: the list, the other session ended, this one last.
    std::vector<std::string> sign_out;
    for (const std::string& line : account_request_lines(server, restart_from)) {
        if (line.starts_with("DELETE") || line.starts_with("POST /auth/logout") ||
            line.starts_with("GET /me/sessions")) {
            sign_out.push_back(line);
        }
    }
    ASSERT_GE(sign_out.size(), 3U);
    EXPECT_EQ(std::ranges::count_if(
                  sign_out, [](const std::string& line) { return line.starts_with("DELETE"); }),
              1);
    EXPECT_EQ(sign_out[sign_out.size() - 3], "GET /me/sessions bearer");
    EXPECT_TRUE(sign_out[sign_out.size() - 2].starts_with("DELETE /me/sessions/"));
    EXPECT_EQ(sign_out.back(), "POST /auth/logout bearer");
    EXPECT_EQ(service.live_sessions(kAccountEmail), 0U);
    EXPECT_FALSE(stored_token(home_).has_value()) << "the token stayed in the keyring";

    const std::size_t last_from = server.requests().size();
    ASSERT_NO_FATAL_FAILURE(run_step(kStepSignedOut));
    for (const std::string& line : account_request_lines(server, last_from)) {
        EXPECT_FALSE(line.ends_with(" bearer")) << "a signed-out start sent " << line;
    }
}

// One later start of the program, run by the test above in a process of its own.
TEST_F(AccountRunTest, ALaterStartOfTheProgram) {
    const char* step = std::getenv(kStepVariable);
    const char* home = std::getenv(kHomeVariable);
    if (step == nullptr || home == nullptr) GTEST_SKIP() << "a step of the account run";
    const std::string which = step;
    const ScopedEnvironment environment = keyring_environment(xvfb_->display());
    tarvex_records::record_files::set_home_dir_override(home);
    tarvex_jsrt::v8_process::initialize_v8_platform();
    auto tooling = tarvex_jsrt::typescript::Tooling::start(
        {.cache_folder = fs::path(home) / tarvex_records::record_files::kPackageCacheFolder});
    ASSERT_THAT(tooling, tarvex_testing::IsOk());
    tarvex_engine::set_program_tooling(std::shared_ptr(std::move(*tooling)));

    const auto script = [&](GuiDriver& gui) {
        QWidget* window = open_settings_window(gui, "section-Account");
        ASSERT_NE(window, nullptr) << "the settings window did not open";
        if (which == kStepSignedOut) {
            EXPECT_NE(gui.wait_for("settings-account-email-code"), nullptr)
                << "no sign-in form after signing out everywhere";
            EXPECT_EQ(gui.find("settings-account-signed-in"), nullptr);
            account_picture(gui, *window, "09_restart_signed_out");
            close_account_windows(gui, *window);
            return;
        }
        // Signed in from the stored token; the account as the service has it.
        ASSERT_TRUE(gui.wait_until([&] {
            return account_text(gui, "settings-account-signed-in") == "Signed in as Wanderer" &&
                   !gui.shows_text("Checking account status…");
        })) << "the restart is not signed in";
        EXPECT_EQ(account_text(gui, "settings-account-address"), kAccountEmail);
        account_picture(gui, *window, "07_restart_signed_in");

        press_button(gui, "section-Security");
        EXPECT_TRUE(gui.wait_until([&] { return session_revoke_buttons(gui).size() == 2; }))
            << "the sessions left were not listed";
        press_button(gui, "section-Account");
        QWidget* everywhere = gui.wait_for("settings-account-sign-out-everywhere");
        ASSERT_NE(everywhere, nullptr);
        gui.click(*everywhere);
        gui.settle();
        press_button(gui, "settings-account-sign-out");
        EXPECT_TRUE(gui.wait_until([&] {
            return gui.find("settings-account-email-code") != nullptr &&
                   account_text(gui, "settings-account-info") == "Signed out.";
        })) << "not signed out: "
            << account_text(gui, "settings-account-error");
        account_picture(gui, *window, "08_signed_out_everywhere");
        close_account_windows(gui, *window);
    };
    expect_clean_end(run_driven_gui(nullptr, script, kAccountRunLimit), kJoinDeadline);
}

} // namespace
} // namespace tarvex_app::e2e
