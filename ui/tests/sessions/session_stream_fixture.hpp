#pragma once

#include "server_config/profile.hpp"
#include "server_config/server_config.hpp"
#include "session/connection/limits.hpp"
#include "session/registry/runtime_thread_list.hpp"
#include "sessions/open_session.hpp"
#include "sessions/session_records.hpp"
#include "sessions/session_stream.hpp"
#include "sessions/session_update.hpp"
#include "subscription/queue_outlet.hpp"
#include "task/action.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_ui::sessions::testing_support {

namespace subscription = tarvex_toolkit::subscription;
namespace task = tarvex_toolkit::task;
namespace input = components::session_input;
using namespace std::chrono_literals;

constexpr auto kWait = 10s;

// A game server "ice" with a profile "Ayla" below a temporary home, a session opened on it
// the way the main window opens one, and the application's part of running it: the
// subscription's stream, the session update and the tasks it returns.
class SessionStreamFixture : public ::testing::Test {
protected:
    SessionStreamFixture() {
        std::filesystem::create_directories(home_.path() / "ice" / "profiles" / "Ayla");
        tarvex_records::server_config::ServerConfig config{.host = "127.0.0.1",
                                                           .port = server_.port(),
                                                           .trusted_link_hosts = {},
                                                           .trust_all_links = false};
        EXPECT_THAT(
            tarvex_records::server_config::update_server_config(home_.path(), "ice", config),
            tarvex_testing::IsOk());
        std::ofstream(home_.path() / "ice" / "profiles" / "Ayla" / "profile.json")
            << tarvex_records::server_config::profile_config_to_json(
                   {.caption = "Ayla the Bold", .send_on_connect = ""});
    }

    ~SessionStreamFixture() override {
        (void)close();
        tarvex_testing::run_until(io_, kWait, [&] { return stream_done_; });
        (void)tarvex_core::session::registry::runtime_thread_list_drain_and_join();
    }

    void open(SessionStart start) {
        OpenedSession opened = open_session(SessionOpening{.sessions = sessions_,
                                                           .next_session_id = next_id_,
                                                           .settings = nullptr,
                                                           .credentials = nullptr,
                                                           .api_base_url = api_base_url_,
                                                           .cloud_credential = cloud_credential_},
                                            prepare_session(home_.path(), "ice", "Ayla", start));
        id_ = opened.id;
        auto recipes = record().stream(id_).recipes();
        auto output = std::find_if(recipes.begin(), recipes.end(), [](const auto& recipe) {
            return recipe.identity.starts_with("stream:session-output:");
        });
        ASSERT_NE(output, recipes.end());
        recipe_ = *output;
        auto* stream = std::get_if<subscription::Stream>(&recipe_.source);
        ASSERT_NE(stream, nullptr);
        boost::asio::co_spawn(
            io_, stream->run(std::make_shared<subscription::detail::QueueOutlet>(arrived_)),
            [this](const std::exception_ptr&) { stream_done_ = true; });
    }

    sessions::SessionRecord& record() { return sessions_.at(id_); }

    /// Removes the session's record and runs the close it gives, as the application does.
    bool close() {
        const std::optional<task::Command> closing =
            sessions::remove_session_record(sessions_, id_);
        if (!closing) return false;
        task::run_sends(closing->actions());
        return true;
    }

    void apply(sessions::SessionRecordMessage message) {
        if (!sessions_.contains(id_)) return;
        run(sessions::session_record_update(record(), std::move(message)));
    }
    void run(const task::Task<sessions::SessionRecordMessage>& work) {
        work.run_now([this](sessions::SessionRecordMessage message) { apply(std::move(message)); });
    }
    void type(std::string text) {
        apply(sessions::record_message::Session{
            session_message::Input{input::input_message::TextChanged{std::move(text)}}});
        apply(sessions::record_message::Session{
            session_message::Input{input::input_message::Submit{}}});
    }

    // As a player reads a prompt before typing: a prompt without GA/EOR is one once the game
    // has been quiet after it for a while.
    void read_prompt() {
        const auto read = std::chrono::steady_clock::now() +
                          2 * tarvex_core::session::connection::kPromptQuietGap;
        ASSERT_TRUE(run_until([&] { return std::chrono::steady_clock::now() >= read; }));
    }

    bool run_until(const std::function<bool()>& done) {
        return tarvex_testing::run_until(io_, kWait, [&] {
            while (!arrived_.empty()) {
                auto event =
                    std::any_cast<SessionEvent>(recipe_.deliver(std::move(arrived_.front())));
                arrived_.pop_front();
                ++events_;
                apply(sessions::record_message::Runtime{std::move(event)});
            }
            return done();
        });
    }

    std::vector<std::string> main_rows() {
        std::vector<std::string> rows;
        for (const auto& row : record().data.main_buffer->rows)
            rows.push_back(row.line->text);
        return rows;
    }

    tarvex_testing::TempDir home_;
    boost::asio::io_context io_;
    tarvex_testing::MudServer server_{io_};
    sessions::SessionRecords sessions_;
    sessions::SessionId next_id_ = 41;
    sessions::SessionId id_ = 0;
    subscription::Recipe recipe_;
    std::deque<tarvex_toolkit::element::AnyMessage> arrived_;
    int events_ = 0;
    bool stream_done_ = false;
    /// Where sessions opened here find their cloud maps; none by default.
    std::string api_base_url_;
    std::optional<tarvex_cloud::cloud_api::CredentialSlot> cloud_credential_;
};

} // namespace tarvex_ui::sessions::testing_support
