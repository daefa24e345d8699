/*
 * Runs the client's connection over real TCP sockets against a scripted server, both on one
 * io_context in one thread, and checks the reports, the bytes sent and the end of its tasks. A
 * connection reports through the callback given to its handle; `Session` joins the text into lines
 * as the runtime does, queues the results on a channel and keeps them as a log of short strings.
 * Nothing moves unless the io_context runs, so tests script the server, connect, then call
 * `run_until` with a condition. The log keeps its history, so repeated events are awaited by
 * count.
 */
#include "session/connection/connection.hpp"

#include "build/build_info.hpp"
#include "channel/unbounded.hpp"
#include "session/connection/limits.hpp"
#include "session/connection/protocol_numbers.hpp"
#include "session/runtime/joined_reports.hpp"
#include "session/styled_line_printers.hpp"
#include "testing/log_transcript.hpp"
#include "testing/matchers.hpp"
#include "testing/mud_server.hpp"
#include "testing/ports.hpp"
#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"
#include "variant/overloaded.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_core::session::connection {
namespace {

namespace asio = boost::asio;
namespace channel = tarvex_platform::channel;
using namespace std::chrono_literals;
using namespace std::string_literals;
using tarvex_testing::GmcpMessage;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;
using tarvex_testing::MudServer;
using tarvex_testing::TelnetCommand;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The limit passed to each `run_until`. The waits are on conditions and their result is asserted,
// so this sets how long a failing test takes, not how long a passing one does.
constexpr auto kWait = 10s;

using tarvex_platform::variant::Overloaded;

using runtime::JoinedConnectionAction;
using Clock = std::chrono::steady_clock;

// A connection's report as the runtime's receiving side makes of it.
struct JoinedEvent {
    // Tells the connections of one handle apart: a later connect gets a greater value, so late
    // reports of an ended connection can be sorted from those of its successor.
    ConnectionGeneration generation;
    JoinedConnectionAction action;
};

// Turns an action into the exact string the tests compare with, so a changed prefix here changes
// what they must look for. The visitor has no catch-all: a new alternative in the variant has to
// be given its text here before this compiles.
std::string describe(const JoinedConnectionAction& action) {
    return std::visit(Overloaded{
                          [](const Echo& e) { return "echo:" + e.text; },
                          [](const Connected&) { return "connected"s; },
                          [](const Disconnected&) { return "disconnected"s; },
                          [](const ReceivedLine& e) { return "line:" + e.line->text; },
                          [](const PartialLine& e) { return "partial:" + e.line->text; },
                          [](const EndPartialLine& e) {
                              // Only `KeptAsPrompt` has its own text; other values of `drop` share
                              // "end-partial", so tests can't tell those apart by the log.
                              return e.drop == PartialLineDrop::KeptAsPrompt ? "end-partial:prompt"s
                                                                             : "end-partial"s;
                          },
                          [](const FlushOutput&) { return "flush"s; },
                          [](const GmcpReceived& e) {
                              // The bar appears only when there is data: a ping reads
                              // "gmcp:Core.Ping", vitals read `gmcp:Char.Vitals|{"hp":10}`.
                              return "gmcp:" + e.name.str() + (e.data ? "|" + e.data->str() : "");
                          },
                          [](const MsdpReceived& e) { return "msdp:" + *e.payload; },
                          [](const GmcpEnabled&) { return "gmcp-on"s; },
                          [](const GmcpDisabled&) { return "gmcp-off"s; },
                          [](const MsdpEnabled&) { return "msdp-on"s; },
                          [](const MsdpDisabled&) { return "msdp-off"s; },
                          [](const PasswordModeStarted&) { return "password-on"s; },
                          [](const PasswordModeEnded&) { return "password-off"s; },
                      },
                      action);
}

// A session runtime stand-in: a real io_context, a runtime channel the test drains, and the
// connection handle that reports into it.
class Session {
public:
    Session() {
        // The callback captures its own copy of `tx`, and the local one ends with the constructor.
        // From then on the channel stays open exactly as long as some copy of the callback lives,
        // which is what `drop_handle_and_wait_for_tasks` waits on.
        auto [tx, rx] = channel::make_unbounded<JoinedEvent>();
        events_rx_.emplace(std::move(rx));
        handle_.emplace(
            [this, tx](ConnectionEvent event) {
                // One report can join into several actions or none, and each goes out under the
                // generation of the report it came from.
                std::vector<JoinedConnectionAction> joined;
                hear(event, joined);
                // `send` stands left of `&& sent`, so the remaining actions are still sent after
                // one has failed. Without any action the result stays true, since nothing was
                // refused.
                bool sent = true;
                for (JoinedConnectionAction& action : joined)
                    sent = tx.send({event.generation, std::move(action)}).has_value() && sent;
                // False tells the connection that the receiving side is gone.
                // `EndsQuietlyOnceTheRuntimeNoLongerReceives` relies on this to see the connection
                // close.
                return sent;
            },
            raw_capture_);
    }

    asio::io_context& io() { return io_; }
    ConnectionHandle& handle() { return *handle_; }

    // Overwrites the request's host and port, so callers fill in only the other fields, such as
    // the budget, the clock or the log path. It only starts the attempt; progress needs
    // `run_until`.
    void connect(std::string host, std::uint16_t port, ConnectRequest request = {}) {
        request.host = std::move(host);
        request.port = port;
        connection_spawn(*handle_, io_.get_executor(), std::move(request));
    }

    // Drains before asking `done`, so a condition that looks at the log sees what the last step of
    // the io_context queued.
    bool run_until(const std::function<bool()>& done) {
        return tarvex_testing::run_until(io_, kWait, [&] {
            drain();
            return done();
        });
    }

    /// Everything reported so far, as text.
    std::vector<std::string> log() {
        drain();
        std::vector<std::string> texts;
        for (const JoinedEvent& event : events_)
            texts.push_back(describe(event.action));
        return texts;
    }
    /// As `log`, for one generation and without the `FlushOutput` after each chunk.
    std::vector<std::string> log_of(ConnectionGeneration generation) {
        // Chunks depend on how TCP delivers the bytes, so leaving out the flushes lets a test
        // compare a connection's whole history exactly.
        drain();
        std::vector<std::string> texts;
        for (const JoinedEvent& event : events_) {
            if (event.generation != generation) continue;
            if (std::holds_alternative<FlushOutput>(event.action)) continue;
            texts.push_back(describe(event.action));
        }
        return texts;
    }
    // Matches a whole entry, not a part: "line:abc" is not found in "line:abcd". An entry from
    // earlier in the test counts too, so use `count` to wait for a repeat.
    bool saw(std::string_view text) {
        const auto texts = log();
        return std::ranges::find(texts, text) != texts.end();
    }
    std::size_t count(std::string_view text) {
        const auto texts = log();
        return static_cast<std::size_t>(std::ranges::count(texts, text));
    }
    // The reference lasts as long as the session, but iterators into it don't outlast a drain that
    // adds events. A loop over it must not run the io_context.
    const std::vector<JoinedEvent>& events() {
        drain();
        return events_;
    }

    /// Drops the handle and runs until every task has ended, which is when the last sender
    /// of the runtime channel is gone. Afterwards the log is complete.
    bool drop_handle_and_wait_for_tasks() {
        // The handle holds a sender through its callback, so it has to go before the channel can
        // close. After this `handle()` has nothing to refer to: read the generation and try any
        // sends beforehand.
        handle_.reset();
        return tarvex_testing::run_until(io_, kWait, [&] { return drain(); });
    }
    // Destroys the receiver, which makes later sends fail. Events already drained stay in the log;
    // those still queued are lost.
    void stop_receiving() { events_rx_.reset(); }

private:
    // As the runtime's receiving side does: the text is joined into lines, anew for each
    // connection.
    void hear(ConnectionEvent& event, std::vector<JoinedConnectionAction>& joined) {
        // A new generation starts with an empty joiner, or text an earlier connection left open
        // would be put before the first line of the next one.
        if (event.generation != joined_generation_) {
            joiner_ = runtime::ReceivedLineJoiner{};
            joined_generation_ = event.generation;
        }
        // Only the action is moved out of the event; its generation is still read by the caller
        // for each joined action.
        runtime::join_report(joiner_, std::move(event.action), joined);
    }

    // True once the channel is closed.
    bool drain() {
        // Without a receiver nothing more can arrive, so this counts as closed, and a wait for the
        // channel's end returns at once.
        if (!events_rx_) return true;
        for (;;) {
            auto event = events_rx_->try_receive();
            // Receiving fails both on an empty and on a closed channel. Only the second is the
            // end; an empty one gives false, and the caller goes on running the io_context.
            if (!event) return event.error().kind == channel::ChannelError::Kind::Closed;
            events_.push_back(std::move(*event));
        }
    }

    // Declared first and therefore destroyed last, after the handle whose connections run on its
    // executor.
    asio::io_context io_;
    std::shared_ptr<std::atomic<bool>> raw_capture_ = std::make_shared<std::atomic<bool>>(false);
    // Optional so that `stop_receiving` can destroy it while the connection is still up.
    std::optional<channel::MpscReceiver<JoinedEvent>> events_rx_;
    runtime::ReceivedLineJoiner joiner_;
    ConnectionGeneration joined_generation_{};
    // Optional so that a test can drop the handle before the session ends and watch the tasks
    // finish.
    std::optional<ConnectionHandle> handle_;
    std::vector<JoinedEvent> events_;
};

std::string connecting_echo(std::string_view host, std::uint16_t port) {
    return "echo:Connecting to " + std::string(host) + ":" + std::to_string(port) + "...";
}

class ConnectionTest : public ::testing::Test {
protected:
    // Steps put on the server before this call are run for the connection it opens; steps added
    // later follow on the open connection. The assertion leaves only this helper, not the test
    // that called it.
    void connect_to_server(ConnectRequest request = {}) {
        session_.connect("127.0.0.1", server_.port(), std::move(request));
        ASSERT_TRUE(session_.run_until([&] { return session_.saw("connected"); }));
    }
    // Sends `text` as one write and waits until the client read it, as a read of its own.
    bool read(const std::string& text) {
        // The count is taken before the write because old flushes stay in the log. With three
        // flushes so far, the wait ends at the fourth, the one that closes the chunk holding
        // `text`.
        const std::size_t flushes = session_.count("flush");
        server_.send(text);
        return session_.run_until([&] { return session_.count("flush") > flushes; });
    }
    // The gap between two of the server's writes: the connection runs meanwhile.
    void pause(std::chrono::milliseconds gap) { session_.io().run_for(gap); }
    // The lines, and the open text the server's silence made prompts.
    std::vector<std::string> lines_and_prompts() {
        // Leaves out partial lines and flushes, whose number depends on how the text was split
        // into reads, and keeps what the user ends up with.
        std::vector<std::string> out;
        for (const std::string& event : session_.log())
            if (event.starts_with("line:") || event == "end-partial:prompt") out.push_back(event);
        return out;
    }

    Session session_;
    // Built on the session's io_context, so it must be declared after `session_`: it is then
    // constructed later and destroyed earlier.
    MudServer server_{session_.io()};
};

// Checks the scripted server itself with a bare socket, in both directions, so the connection
// tests can rely on what it sends and records.
TEST(MudServerTest, RunsItsScriptAndRecordsWhatTheClientSends) {
    asio::io_context io;
    MudServer server(io);
    server.negotiate(TelnetCommand::Will, kOptionGmcp);
    server.send_gmcp("Core.Ping", "");
    server.send_prompt("hp> ");
    server.close();

    asio::ip::tcp::socket client(io);
    // A blocking connect works although the io_context has not run yet: the system completes it
    // for a listening socket, and the script starts when `io` runs.
    client.connect({asio::ip::make_address("127.0.0.1"), server.port()});
    // The literals are split where the next character is a hex digit, since a hex escape takes in
    // as many digits as follow: "\x02" joined to "1" would be one escape. The doubled \xFF in the
    // GMCP data and in the second line is Telnet's way to send one such byte as data.
    const std::string sent = "\xFF\xFD\xC9" // DO GMCP
                             "\xFF\xFA\xC9"
                             "Char.Login {\"name\":\"x\xFF\xFF\"}\xFF\xF0" // GMCP
                             "\xFF\xFA\x45\x01ROOM\x02"
                             "1\xFF\xF0" // MSDP
                             "look\r\nsay a\xFF\xFF"
                             "b\r\n"; // two lines
    asio::write(client, asio::buffer(sent));
    std::string received;
    // Reading into a dynamic buffer without a condition goes on until an error, so the completion
    // marks the end of the stream and `received` then holds everything the server wrote.
    std::optional<boost::system::error_code> read_end;
    asio::async_read(client, asio::dynamic_buffer(received),
                     [&](boost::system::error_code error, std::size_t) { read_end = error; });
    ASSERT_TRUE(tarvex_testing::run_until(io, kWait, [&] { return read_end.has_value(); }));

    EXPECT_EQ(*read_end, asio::error::eof);
    // The script's steps in order: the offer, the GMCP message, which has no space after its name
    // as its data is empty, and the prompt with its two-byte end mark.
    EXPECT_EQ(received, "\xFF\xFB\xC9"
                        "\xFF\xFA\xC9"
                        "Core.Ping\xFF\xF0"
                        "hp> \xFF\xF9");
    // The end of the server's output says nothing about how far it has read the client's, so its
    // input is awaited separately.
    ASSERT_TRUE(tarvex_testing::run_until(io, kWait, [&] { return server.lines().size() == 2; }));
    EXPECT_TRUE(server.received_negotiation(TelnetCommand::Do, kOptionGmcp));
    EXPECT_THAT(server.gmcp_messages(),
                ElementsAre(GmcpMessage{"Char.Login", "{\"name\":\"x\xFF\"}"}));
    EXPECT_THAT(server.msdp_payloads(), ElementsAre("\x01ROOM\x02"
                                                    "1"));
    EXPECT_THAT(server.lines(), ElementsAre("look", "say a\xFF"
                                                    "b"));
    // The raw record keeps the protocol bytes and the doubled \xFF, while the parsed messages and
    // lines above show them removed.
    EXPECT_EQ(server.received_bytes(), sent);
}

TEST(MudServerTest, HoldsTheStepsAfterAWaitUntilTheClientSendsThatLine) {
    asio::io_context io;
    MudServer server(io);
    server.send("What is your sex (M/F)? ");
    server.await_line("m");
    server.send("\r\nYou are male.\r\n");
    server.await_line("m");
    server.close();

    asio::ip::tcp::socket client(io);
    client.connect({asio::ip::make_address("127.0.0.1"), server.port()});
    std::string received;
    std::array<char, 256> buffer{};
    // The function starts the next read from its own handler and is captured by reference, like
    // the buffer and `received`. All three must outlive the last run of `io`.
    std::function<void()> read_on = [&] {
        client.async_read_some(asio::buffer(buffer),
                               [&](boost::system::error_code error, std::size_t size) {
                                   if (error) return;
                                   received.append(buffer.data(), size);
                                   read_on();
                               });
    };
    read_on();
    // Compares the whole of what was received, so text sent ahead of its turn makes the wait fail
    // as well.
    const auto receives = [&](std::string_view text) {
        return tarvex_testing::run_until(io, kWait, [&] { return received == text; });
    };
    ASSERT_TRUE(receives("What is your sex (M/F)? "));
    asio::write(client, asio::buffer(std::string_view("f\r\n")));
    ASSERT_TRUE(tarvex_testing::run_until(io, kWait, [&] { return server.lines().size() == 1; }));
    // "f" was recorded as a line but is not the awaited one, so the script still stands at its
    // first wait.
    EXPECT_FALSE(server.script_done());

    asio::write(client, asio::buffer(std::string_view("m\r\n")));
    ASSERT_TRUE(receives("What is your sex (M/F)? \r\nYou are male.\r\n"));
    // The second wait needs a second "m": the first one was taken.
    EXPECT_FALSE(server.script_done());
    asio::write(client, asio::buffer(std::string_view("m\r\n")));
    ASSERT_TRUE(tarvex_testing::run_until(io, kWait, [&] { return server.script_done(); }));
}

// The server offers three options and asks for a fourth. Each gets one answer, and turning on GMCP
// and MSDP also makes the client send its opening messages unasked.
TEST_F(ConnectionTest, NegotiatesGmcpAndMsdpAndAnswersCorePing) {
    server_.negotiate(TelnetCommand::Will, kOptionGmcp);
    server_.negotiate(TelnetCommand::Will, kOptionMsdp);
    server_.negotiate(TelnetCommand::Will, kOptionEor);
    server_.negotiate(TelnetCommand::Do, 24); // terminal type: refused
    connect_to_server();
    // The lists are compared only once below, so all expected answers must be in first: two GMCP
    // messages, two MSDP payloads and four negotiations.
    ASSERT_TRUE(session_.run_until([&] {
        return server_.gmcp_messages().size() == 2 && server_.msdp_payloads().size() == 2 &&
               server_.negotiations().size() == 4;
    }));

    const std::string hello = R"({"client":"tarvex","version":")" +
                              std::string(tarvex_records::build::version()) + R"("})";
    EXPECT_THAT(server_.gmcp_messages(),
                ElementsAre(GmcpMessage{"Core.Hello", hello},
                            GmcpMessage{"Core.Supports.Set",
                                        R"(["Char 1","Char.Skills 1","Char.Items 1","Room 1"])"}));
    // Byte 1 starts a variable's name and byte 2 a value. The second payload is one REPORT with
    // six values, from ROOM to AREA_NAME, not six requests.
    EXPECT_THAT(server_.msdp_payloads(),
                ElementsAre("\x01LIST\x02REPORTABLE_VARIABLES",
                            "\x01REPORT\x02ROOM\x02ROOM_VNUM\x02ROOM_NAME\x02ROOM_EXITS"
                            "\x02ROOM_TERRAIN\x02"
                            "AREA_NAME"));
    EXPECT_THAT(server_.negotiations(),
                ElementsAre(tarvex_testing::Negotiation{TelnetCommand::Do, kOptionGmcp},
                            tarvex_testing::Negotiation{TelnetCommand::Do, kOptionMsdp},
                            tarvex_testing::Negotiation{TelnetCommand::Do, kOptionEor},
                            tarvex_testing::Negotiation{TelnetCommand::Wont, 24}));
    EXPECT_TRUE(session_.saw("gmcp-on"));
    EXPECT_TRUE(session_.saw("msdp-on"));

    server_.send_gmcp("Core.Ping", "");
    server_.send_gmcp("Char.Vitals", R"({"hp":10})");
    server_.send_msdp("ROOM_NAME", "Inn");
    // Waits for the last of the three messages. They arrive in the order sent, so the two GMCP
    // ones are in the log by then and can be checked without a wait.
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("msdp:\x01ROOM_NAME\x02Inn"); }));
    EXPECT_TRUE(session_.saw("gmcp:Core.Ping"));
    EXPECT_TRUE(session_.saw(R"(gmcp:Char.Vitals|{"hp":10})"));
    // Two opening messages plus one ping answer make three. `Char.Vitals` was sent after the ping
    // and gets no answer.
    ASSERT_TRUE(session_.run_until([&] { return server_.gmcp_messages().size() == 3; }));
    EXPECT_EQ(server_.gmcp_messages().back(), (GmcpMessage{"Core.Ping", ""}));
}

// The connection's clock in the ping storm below; the scripted server moves it.
WarningThrottle::Clock::time_point storm_now{};
// A plain function has no captures, which is why the time it returns is kept at namespace scope.
WarningThrottle::Clock::time_point read_storm_now() { return storm_now; }

// A server that pings ten times a second for 12 s and answers every ping of the client's, with
// lines between and a command typed after each tenth ping. The clock is the connection's own,
// moved by the server as it goes, so the run takes no 12 s.
TEST(ConnectionPingStorm, AnswersAtMostOncePerWindowWhileEveryPingAndLineGetsThrough) {
    // 120 pings at 100 ms each make the 12 s, and one line per ten pings makes 12 lines and 12
    // commands. The number of pings has to stay a multiple of ten for the last ones to be followed
    // by a line.
    constexpr int kPings = 120;
    constexpr int kPingsPerLine = 10;
    constexpr auto kPingInterval = 100ms;
    const std::vector<std::string> transcript =
        tarvex_testing::transcript_of([&](tarvex_testing::Transcript& notes) {
            Session session;
            MudServer server(session.io());
            server.answer_core_pings();
            server.negotiate(TelnetCommand::Will, kOptionGmcp);
            // Only queues the script; nothing is sent until the session runs. After ping 10 comes
            // "HP 100 tick 1", then a wait for "look 1". That wait keeps the server in step with
            // the test: the clock moves at most ten steps, 1 s, before a command has to arrive.
            for (int ping = 1; ping <= kPings; ++ping) {
                server.send_gmcp("Core.Ping", "");
                server.run([&] { storm_now += kPingInterval; });
                if (ping % kPingsPerLine != 0) continue;
                const std::string tick = std::to_string(ping / kPingsPerLine);
                server.send_line("HP 100 tick " + tick);
                server.await_line("look " + tick);
            }
            session.connect("127.0.0.1", server.port(), {.clock = read_storm_now});
            // The other half of the exchange: each line seen releases the command the server is
            // waiting for. Without it the script would stop at the first tick.
            for (int tick = 1; tick <= kPings / kPingsPerLine; ++tick) {
                const std::string line = "line:HP 100 tick " + std::to_string(tick);
                ASSERT_TRUE(session.run_until([&] { return session.saw(line); })) << line;
                ASSERT_THAT(
                    connection_socket_send(session.handle(),
                                           OutboundData::command("look " + std::to_string(tick))),
                    IsOk());
            }
            ASSERT_TRUE(session.run_until([&] { return server.script_done(); }));
            // A last line, to be sure the answers to the final pings had their chance.
            server.send_line("done");
            ASSERT_TRUE(session.run_until([&] { return session.saw("line:done"); }));
            // The notes are made after the run, from the client's log and the server's records,
            // each under a prefix of its own so the counts below can tell them apart.
            for (const std::string& text : session.log()) {
                if (text.starts_with("gmcp:") || text.starts_with("line:")) notes.note(text);
            }
            for (const GmcpMessage& message : server.gmcp_messages())
                notes.note("answer:" + message.name);
            for (const std::string& line : server.lines())
                notes.note("typed:" + line);
        });
    const auto count = [&](std::string_view prefix) {
        return std::ranges::count_if(
            transcript, [&](const std::string& entry) { return entry.starts_with(prefix); });
    };
    const auto answers = count("answer:Core.Ping");
    // A range, as the clock moves when the server reaches a step, whatever the client has read by
    // then. At least one answer shows that pings are answered at all, at most two that 120 of them
    // don't bring 120 answers.
    EXPECT_GE(answers, 1);
    EXPECT_LE(answers, 2);
    // The runtime gets the server's own pings and its answers to the client's.
    EXPECT_EQ(count("gmcp:Core.Ping"), kPings + answers);
    EXPECT_EQ(count("line:HP 100 tick "), kPings / kPingsPerLine);
    EXPECT_EQ(count("typed:look "), kPings / kPingsPerLine);
    // 12 s of the clock are within one minute of the log's throttle.
    EXPECT_LE(count("DEBUG tarvex_core::session::connection::telnet: "), WarningThrottle::kBurst);
}

TEST_F(ConnectionTest, WhatTheRuntimeSendsAfterGmcpIsOnFollowsTheHandshake) {
    server_.negotiate(TelnetCommand::Will, kOptionGmcp);
    session_.connect("127.0.0.1", server_.port());
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("gmcp-on"); }));

    // Sent as soon as the runtime can know that GMCP is on. The two opening messages must already
    // be ahead of it, so this one has index 2 at the server.
    ASSERT_THAT(connection_socket_send(session_.handle(),
                                       OutboundData::gmcp("Char.Login", R"({"name":"ana"})")),
                IsOk());
    ASSERT_TRUE(session_.run_until([&] { return server_.gmcp_messages().size() == 3; }));
    EXPECT_EQ(server_.gmcp_messages()[0].name, "Core.Hello");
    EXPECT_EQ(server_.gmcp_messages()[2], (GmcpMessage{"Char.Login", R"({"name":"ana"})"}));
}

TEST_F(ConnectionTest, ReceivesStyledLinesLinksAndPrompts) {
    connect_to_server();
    server_.send_line("\x1B[31mred\x1B[0m \x1B[38;2;10;20;30mtrue\x1B[38;5;196m!");
    server_.send_line("go \x1B]8;;send:look%20north\x1B\\north\x1B]8;;\x1B\\ now");
    server_.send_prompt("<100hp> ");
    // The prompt was sent last, so once it shows both lines before it are complete.
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("partial:<100hp> "); }));

    std::vector<SharedLine> lines;
    for (const JoinedEvent& event : session_.events()) {
        if (const auto* line = std::get_if<ReceivedLine>(&event.action))
            lines.push_back(line->line);
    }
    ASSERT_EQ(lines.size(), 2u);
    const Style reset;
    EXPECT_EQ(lines[0]->text, "red true!");
    // Spans run from a start up to, not including, an end. "red true!" gives red 0 to 3, the
    // unstyled space 3 to 4, "true" 4 to 8 and "!" 8 to 9. The empty span at 0 is the default
    // style, replaced before any text came. Palette colour 196 arrives as RGB 255, 0, 0.
    EXPECT_THAT(lines[0]->spans,
                ElementsAre(StyleSpan{reset, 0, 0}, StyleSpan{{.fg = Color::Ansi{1, false}}, 0, 3},
                            StyleSpan{reset, 3, 4}, StyleSpan{{.fg = Color::Rgb{10, 20, 30}}, 4, 8},
                            StyleSpan{{.fg = Color::Rgb{255, 0, 0}}, 8, 9}));
    EXPECT_EQ(lines[1]->text, "go north now");
    // The link covers "north", positions 3 to 8 of "go north now". Its `send:` target becomes a
    // server command with %20 turned into a space.
    EXPECT_THAT(lines[1]->links,
                ElementsAre(LinkSpan{LinkTarget::ServerCommand{SharedText("look north")}, 3, 8}));
}

TEST_F(ConnectionTest, ChunkEndsReportTheOpenLineThenFlush) {
    connect_to_server();
    const ConnectionGeneration generation = session_.handle().generation();
    server_.send_line("abc");
    // Each write is awaited before the next, or both could arrive in one read and share a single
    // flush.
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("line:abc"); }));
    server_.send("prompt> ");
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("partial:prompt> "); }));

    std::vector<std::string> after_connect;
    bool connected = false;
    for (const JoinedEvent& event : session_.events()) {
        if (event.generation != generation) continue;
        // Adds before updating `connected`, so the list starts after the `Connected` report and
        // leaves out that report itself.
        if (connected) after_connect.push_back(describe(event.action));
        connected = connected || std::holds_alternative<Connected>(event.action);
    }
    // A complete line brings no partial report, open text does, and the flush closes each chunk.
    // The io_context is not run after the last wait, so the end of the prompt can't slip in.
    EXPECT_THAT(after_connect, ElementsAre("line:abc", "flush", "partial:prompt> ", "flush"));
}

// Text the server leaves without a line end is a prompt once it has been silent for the quiet
// gap after it, and only then; a shorter gap joins the pieces into one line, whatever went out
// meanwhile. The server's protocol messages are no text: they do not put the prompt off.
TEST_F(ConnectionTest, OpenTextIsAPromptOnlyOnceTheServerWasQuietForTheGap) {
    connect_to_server();
    ASSERT_TRUE(read("The Temple Of Mid"));
    ASSERT_THAT(connection_socket_send(session_.handle(), OutboundData::command("look")), IsOk());
    // Half the gap is too short to make the text a prompt, so "gaard" must continue it even though
    // a command went out in between.
    pause(kPromptQuietGap / 2);
    ASSERT_TRUE(read("gaard\r\n"));
    EXPECT_THAT(lines_and_prompts(), ElementsAre("line:The Temple Of Midgaard"));

    // Taken before the write, so the time measured can't be shorter than the silence the
    // connection saw.
    const Clock::time_point prompt_sent = Clock::now();
    server_.send("24H 100M > ");
    constexpr std::chrono::milliseconds kTick{50};
    // Dividing two durations gives a plain count, the ticks that fit into two gaps. The loop
    // starts from `0 * ticks` to have a counter of the same type.
    const auto ticks = 2 * kPromptQuietGap / kTick;
    for (auto tick = 0 * ticks; tick < ticks && !session_.saw("end-partial:prompt"); ++tick) {
        server_.send_gmcp("Char.Vitals", R"({"hp":24})");
        pause(kTick);
    }
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("end-partial:prompt"); }));
    EXPECT_GE(Clock::now() - prompt_sent, kPromptQuietGap);
    // The upper bound shows that GMCP leaves the gap running. Had each message restarted it, the
    // loop would have sent them for two whole gaps without a prompt, and this would fail.
    EXPECT_LT(Clock::now() - prompt_sent, 2 * kPromptQuietGap);
    ASSERT_TRUE(read("You go north.\r\n"));
    EXPECT_THAT(lines_and_prompts(), ElementsAre("line:The Temple Of Midgaard",
                                                 "end-partial:prompt", "line:You go north."));
}

// While the runtime holds the connection back, the rest of a line waits in the socket: the
// server was not quiet, however long the wait, so the line comes whole once the runtime catches
// up.
TEST_F(ConnectionTest, TextWaitingInTheSocketIsNoQuietAfterTheLineItContinues) {
    // The budget is exactly as large as the hold taken below, so that one hold uses it up and
    // stops the reading.
    const auto budget =
        ReceiveBudget::make(session_.io().get_executor(), kMaxUnprocessedReceivedBytes);
    connect_to_server({.budget = budget});
    ASSERT_TRUE(read("A bird si"));
    std::optional<ReceiveBudget::Hold> busy = budget->take(kMaxUnprocessedReceivedBytes);
    server_.send("ngs.\r\n");
    // One and a half gaps: long enough for a prompt if the wait were judged by the clock alone,
    // without regard to the bytes waiting in the socket.
    pause(kPromptQuietGap * 3 / 2);
    busy.reset();
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("line:A bird sings."); }));
    EXPECT_THAT(lines_and_prompts(), ElementsAre("line:A bird sings."));
}

TEST_F(ConnectionTest, LinesAreWholeWhereverTheTcpWritesSplitThem) {
    connect_to_server();
    // Mixes what a split could damage: colour sequences, a two-byte character, a link with its
    // terminators and the two-byte line end.
    const std::string line = "\x1B[1;32mcaf\xC3\xA9\x1B[0m \x1B]8;;https://x.test/\x1B\\link"
                             "\x1B]8;;\x1B\\ end\r\n";
    server_.send(line);
    ASSERT_TRUE(
        session_.run_until([&] { return session_.count("line:caf\xC3\xA9 link end") == 1; }));
    // Searches from the newest event back, so it gives the line received last, or an empty one if
    // there is none.
    const auto whole_line = [&] {
        for (auto event = session_.events().rbegin(); event != session_.events().rend(); ++event) {
            if (const auto* received = std::get_if<ReceivedLine>(&event->action)) {
                return *received->line;
            }
        }
        return StyledLine{};
    };
    const StyledLine expected = whole_line();
    // Makes sure the unsplit line really has its link; otherwise the comparisons below could agree
    // on a line without one.
    ASSERT_EQ(expected.links.size(), 1u);

    // Goes through each position that leaves both pieces non-empty, among them the middle of the
    // two-byte character, of an escape sequence and of the line end.
    for (std::size_t split = 1; split < line.size(); ++split) {
        SCOPED_TRACE(split);
        const std::size_t flushes = session_.count("flush");
        server_.send(line.substr(0, split));
        // The first piece is processed as a chunk of its own before the rest is written.
        ASSERT_TRUE(session_.run_until([&] { return session_.count("flush") > flushes; }));
        server_.send(line.substr(split));
        // The unsplit line plus one per split so far: at split 1 the count must reach 2. Waiting
        // for a text already in the log would end at once.
        ASSERT_TRUE(session_.run_until(
            [&] { return session_.count("line:caf\xC3\xA9 link end") == split + 1; }));
        EXPECT_EQ(whole_line(), expected);
    }
}

// Each change has two effects on different sides, the report to the runtime and the reply to the
// server, so both are awaited, for the start and for the end.
TEST_F(ConnectionTest, PasswordModeFollowsTheServersEcho) {
    connect_to_server();
    server_.negotiate(TelnetCommand::Will, kOptionEcho);
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("password-on"); }));
    ASSERT_TRUE(session_.run_until(
        [&] { return server_.received_negotiation(TelnetCommand::Do, kOptionEcho); }));

    server_.negotiate(TelnetCommand::Wont, kOptionEcho);
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("password-off"); }));
    ASSERT_TRUE(session_.run_until(
        [&] { return server_.received_negotiation(TelnetCommand::Dont, kOptionEcho); }));
}

TEST_F(ConnectionTest, SendsCommandsWithLineEndsAndDoubledIac) {
    connect_to_server();
    ASSERT_THAT(connection_socket_send(session_.handle(), OutboundData::command("look")), IsOk());
    ASSERT_THAT(connection_socket_send(session_.handle(), OutboundData::command("say \xFF!")),
                IsOk());
    ASSERT_TRUE(session_.run_until([&] { return server_.lines().size() == 2; }));
    EXPECT_THAT(server_.lines(), ElementsAre("look", "say \xFF!"));
    // The raw bytes show what the parsed lines hide: the line ends added to each command and the
    // \xFF sent twice.
    EXPECT_EQ(server_.received_bytes(), "look\r\nsay \xFF\xFF!\r\n");
}

// A runtime holding its whole budget gets no more text, while what it sends still goes out;
// once it gives back, the text the server sent meanwhile arrives.
TEST_F(ConnectionTest, AnExhaustedBudgetHoldsBackReadingButNotWriting) {
    // "first" is longer than the budget of 1 and still arrives, so the budget decides whether to
    // read at all, not how much. Holding that single unit is enough to stop it.
    const auto budget = ReceiveBudget::make(session_.io().get_executor(), 1);
    connect_to_server({.budget = budget});
    server_.send_line("first");
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("line:first"); }));
    std::optional<ReceiveBudget::Hold> held = budget->take(1);

    server_.send_line("second");
    // Shows that the server has written the line, so that its absence from the log below is due to
    // the client not reading.
    ASSERT_TRUE(session_.run_until([&] { return server_.script_done(); }));
    // Read the line before the command, had the task read at all.
    ASSERT_THAT(connection_socket_send(session_.handle(), OutboundData::command("look")), IsOk());
    ASSERT_TRUE(session_.run_until([&] { return server_.lines().size() == 1; }));
    EXPECT_THAT(server_.lines(), ElementsAre("look"));
    EXPECT_FALSE(session_.saw("line:second"));

    // Ending the hold gives the budget back, and reading must go on without another event to
    // prompt it.
    held.reset();
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("line:second"); }));
}

TEST_F(ConnectionTest, DisconnectEndsTheConnectionOnce) {
    connect_to_server();
    // Read now because the handle is gone by the time the log is compared.
    const ConnectionGeneration generation = session_.handle().generation();
    session_.handle().signal_shutdown();
    ASSERT_TRUE(session_.run_until([&] { return server_.client_closed(); }));
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("echo:Disconnected."); }));
    EXPECT_THAT(connection_socket_send(session_.handle(), OutboundData::command("look")),
                HasError("Socket no longer exists"));

    // A second shutdown of an ended connection must add nothing. The log is compared only after
    // all tasks have ended, so a repeated report could not come too late to be seen.
    session_.handle().signal_shutdown();
    ASSERT_TRUE(session_.drop_handle_and_wait_for_tasks());
    EXPECT_THAT(session_.log_of(generation),
                ElementsAre(connecting_echo("127.0.0.1", server_.port()), "echo:Connected.",
                            "connected", "disconnected", "echo:Disconnected."));
}

TEST_F(ConnectionTest, ASecondConnectEndsTheFirstAndTakesOverSends) {
    connect_to_server();
    const ConnectionGeneration first = session_.handle().generation();
    MudServer second_server(session_.io());
    session_.connect("127.0.0.1", second_server.port());
    // The generation changes within the connect call itself; the io_context has not run since.
    const ConnectionGeneration second = session_.handle().generation();
    EXPECT_GT(second, first);
    // In between, sends go nowhere: the first connection no longer takes them and the second is
    // not up yet. "early" is refused, not kept for later, so "hello" is the first line the second
    // server gets.
    EXPECT_THAT(connection_socket_send(session_.handle(), OutboundData::command("early")),
                HasError("Socket no longer exists"));

    // Looks at the second generation only, as the first connection's "connected" is already in the
    // log.
    ASSERT_TRUE(session_.run_until(
        [&] { return std::ranges::count(session_.log_of(second), "connected"s) == 1; }));
    ASSERT_THAT(connection_socket_send(session_.handle(), OutboundData::command("hello")), IsOk());
    ASSERT_TRUE(session_.run_until([&] { return second_server.lines().size() == 1; }));
    EXPECT_EQ(second_server.lines()[0], "hello");
    EXPECT_TRUE(server_.lines().empty());

    ASSERT_TRUE(session_.drop_handle_and_wait_for_tasks());
    // Being replaced reads like a disconnect the user asked for, with "Disconnected." and not
    // "Connection lost".
    EXPECT_THAT(session_.log_of(first),
                ElementsAre(connecting_echo("127.0.0.1", server_.port()), "echo:Connected.",
                            "connected", "disconnected", "echo:Disconnected."));
}

TEST(ConnectionFailureTest, EachFailureGivesItsEchoSequence) {
    // At most one of the three flags is set, and it picks the port to connect to.
    // `after_connecting` lists the reports that follow the connecting echo.
    struct Case {
        const char* name;
        std::string host;
        bool server;
        bool refused;
        bool stalled;
        std::vector<std::string> after_connecting;
    };
    // The first three never get a connection, so they have no "connected" and no "disconnected".
    // The last one does, and its end is a loss because the server closed it. Names under
    // `.invalid` are reserved and don't resolve.
    const std::vector<Case> cases = {
        {"host that does not resolve",
         "nonexistent.invalid",
         false,
         false,
         false,
         {"echo:Connection failed"}},
        {"refused port", "127.0.0.1", false, true, false, {"echo:Connection failed"}},
        {"connect time-out", "127.0.0.1", false, false, true, {"echo:Connection failed"}},
        {"server that closes at once",
         "127.0.0.1",
         true,
         false,
         false,
         {"echo:Connected.", "connected", "disconnected", "echo:Connection lost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session session;
        MudServer server(session.io());
        server.close();
        std::optional<tarvex_testing::StalledPort> stalled;
        if (c.stalled) stalled.emplace();
        // 4000 is used only for the host that does not resolve, where no port is reached.
        const std::uint16_t port = c.server    ? server.port()
                                   : c.refused ? tarvex_testing::closed_port()
                                   : c.stalled ? stalled->port()
                                               : 4000;
        // The short time-out is for the stalled port, which would otherwise hold up the test.
        session.connect(c.host, port, {.connect_timeout = 200ms});
        ASSERT_TRUE(session.run_until([&] {
            const auto log = session.log();
            // One more than the case lists, for the connecting echo: two entries for a failed
            // attempt, five for the server that closes.
            return log.size() == c.after_connecting.size() + 1;
        }));
        EXPECT_THAT(connection_socket_send(session.handle(), OutboundData::command("look")),
                    HasError("Socket no longer exists"));

        // The wait above ends at the expected number of reports. Only after the tasks have ended
        // does the comparison show that no further one followed.
        ASSERT_TRUE(session.drop_handle_and_wait_for_tasks());
        std::vector<std::string> expected = {connecting_echo(c.host, port)};
        expected.insert(expected.end(), c.after_connecting.begin(), c.after_connecting.end());
        EXPECT_THAT(session.log(), ElementsAreArray(expected));
    }
}

// Stops an attempt in three ways before its outcome is known. Unlike an open connection, which
// ends with "disconnected" and an echo, it must fall silent after the connecting echo and leave
// its callback unused.
TEST(ConnectionShutdownTest, AConnectionStoppedWhileConnectingReportsNothingMore) {
    enum class Stop { Disconnect, SecondConnect, DropHandle };
    for (const Stop stop : {Stop::Disconnect, Stop::SecondConnect, Stop::DropHandle}) {
        SCOPED_TRACE(static_cast<int>(stop));
        Session session;
        MudServer server(session.io());
        tarvex_testing::StalledPort stalled;
        bool first_on_connect_ran = false;
        bool second_on_connect_ran = false;
        session.handle().set_on_connect([&] { first_on_connect_ran = true; });
        session.connect("127.0.0.1", stalled.port());
        const ConnectionGeneration first = session.handle().generation();
        const std::string connecting = connecting_echo("127.0.0.1", stalled.port());
        // Makes sure the attempt is under way, so the stop meets a running task.
        ASSERT_TRUE(session.run_until([&] { return session.saw(connecting); }));

        switch (stop) {
        case Stop::Disconnect:
            session.handle().signal_shutdown();
            break;
        case Stop::SecondConnect:
            // Set between the two connects, so it belongs to the second attempt; the first one's
            // callback must not run in its place.
            session.handle().set_on_connect([&] { second_on_connect_ran = true; });
            session.connect("127.0.0.1", server.port());
            ASSERT_TRUE(session.run_until([&] { return session.saw("connected"); }));
            break;
        // Nothing to do here: dropping the handle is the step that follows for all three cases.
        case Stop::DropHandle:
            break;
        }
        ASSERT_TRUE(session.drop_handle_and_wait_for_tasks());
        EXPECT_THAT(session.log_of(first), ElementsAre(connecting));
        EXPECT_FALSE(first_on_connect_ran);
        EXPECT_EQ(second_on_connect_ran, stop == Stop::SecondConnect);
    }
}

TEST_F(ConnectionTest, OnConnectRunsOnceBeforeSendsAreOpen) {
    std::vector<Result<void>> attempts;
    // Tries a send from inside the callback and keeps the result, which shows whether sends are
    // open at that moment.
    session_.handle().set_on_connect([&] {
        attempts.push_back(
            connection_socket_send(session_.handle(), OutboundData::command("auto")));
    });
    connect_to_server();
    // What the callback queues for the runtime is handled after the task's next wait, when
    // the socket slot is filled; a direct send from inside it is still refused.
    ASSERT_EQ(attempts.size(), 1u);
    EXPECT_THAT(attempts[0], HasError("Socket no longer exists"));
    ASSERT_THAT(connection_socket_send(session_.handle(), OutboundData::command("later")), IsOk());
    ASSERT_TRUE(session_.run_until([&] { return server_.lines().size() == 1; }));
    // Still one after more traffic, so the callback ran for the connect and not again.
    EXPECT_EQ(attempts.size(), 1u);
}

TEST_F(ConnectionTest, EndsQuietlyOnceTheRuntimeNoLongerReceives) {
    connect_to_server();
    session_.stop_receiving();
    // The connection finds out only when a report is refused, so the server has to send something
    // for it to report.
    server_.send_line("anyone there?");
    ASSERT_TRUE(session_.run_until([&] { return server_.client_closed(); }));
}

TEST_F(ConnectionTest, RawLogHoldsExactlyTheBytesReceived) {
    tarvex_testing::TempDir home;
    const auto path = home.path() / "session.raw.log";
    {
        // Longer than the new content and readable by others, so that leftover text or old
        // permissions would show below. The inner scope closes the file before the connection
        // opens it.
        std::ofstream old(path);
        old << "an older log, longer than the new one";
    }
    ::chmod(path.c_str(), 0644);
    server_.send("abc\xFF\xF9");
    server_.close();
    connect_to_server({.raw_log_path = path});
    // The loss is awaited before the file is read, as the server closes only after its bytes are
    // written.
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("echo:Connection lost"); }));

    std::ifstream file(path, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(file), {}};
    // The two protocol bytes after "abc" are no text, yet they belong in the file: it holds what
    // came from the socket, before any parsing.
    EXPECT_EQ(content, "abc\xFF\xF9");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask leaves only the permission bits. 0600 lets the owner alone read and write, although
    // the file was there before with 0644.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(ConnectionTest, AnUnwritableRawLogLeavesTheConnectionAlone) {
    tarvex_testing::TempDir home;
    server_.send_line("welcome");
    // The parent folder does not exist, so the log can't be opened. The connection must still come
    // up and deliver its line.
    connect_to_server({.raw_log_path = home.path() / "missing-folder" / "x.raw.log"});
    ASSERT_TRUE(session_.run_until([&] { return session_.saw("line:welcome"); }));
    // The folder must not be created on the way either.
    EXPECT_FALSE(std::filesystem::exists(home.path() / "missing-folder"));
}

} // namespace
} // namespace tarvex_core::session::connection
