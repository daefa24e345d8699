#pragma once

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_testing {

/// The four telnet negotiation verbs, with their wire values.
enum class TelnetCommand : std::uint8_t { Will = 251, Wont = 252, Do = 253, Dont = 254 };

/// What marks a prompt's end.
enum class PromptMark : std::uint8_t { Ga = 249, Eor = 239 };

struct Negotiation {
    TelnetCommand command;
    std::uint8_t option;
    friend bool operator==(const Negotiation&, const Negotiation&) = default;
};

/// A GMCP message as the server received it: the name, and the data after the first space
/// (empty when there was none).
struct GmcpMessage {
    std::string name;
    std::string data;
    friend bool operator==(const GmcpMessage&, const GmcpMessage&) = default;
};

/// A scripted telnet game server on 127.0.0.1 for tests, run by the test's own `io_context`
/// (drive it with `run_until`), so everything it records can be read without locks.
///
/// It listens on a free port from construction and accepts one client. Each `send_…`,
/// `await_line` or `close` call appends a step to its script; the steps run in order once the
/// client is there, each send as a single write on a socket with TCP no-delay, so a test
/// controls how the bytes are split into TCP segments. What the client sends is recorded:
/// negotiation answers, GMCP messages, MSDP payloads and typed lines. Steps queued before the
/// client connects run as soon as it does (a script that only closes makes a server that hangs up
/// at once).
class MudServer {
public:
    explicit MudServer(boost::asio::io_context& io);
    ~MudServer();
    MudServer(const MudServer&) = delete;
    MudServer& operator=(const MudServer&) = delete;

    [[nodiscard]] std::uint16_t port() const;

    /// Writes `bytes` exactly as given.
    void send(std::string_view bytes);
    /// Writes `text` and CR LF.
    void send_line(std::string_view text);
    /// Writes `text` and IAC GA or IAC EOR.
    void send_prompt(std::string_view text, PromptMark mark = PromptMark::Ga);
    /// Writes IAC `command` `option`.
    void negotiate(TelnetCommand command, std::uint8_t option);
    /// Writes IAC SB `option` `payload` IAC SE, doubling 255 bytes in the payload.
    void send_subnegotiation(std::uint8_t option, std::string_view payload);
    /// Writes a GMCP message: the name, and one space and `data` when `data` is not empty.
    void send_gmcp(std::string_view name, std::string_view data);
    /// Writes an MSDP subnegotiation setting `variable` to `value`.
    void send_msdp(std::string_view variable, std::string_view value);
    /// Holds the steps queued after it until the client has sent the line `line`, after any
    /// line an earlier wait was met by; so a test can script "prompt, wait for the command,
    /// answer".
    void await_line(std::string_view line);
    /// Closes the client connection after the steps queued before it.
    void close();
    /// Runs `step` when the script reaches it, between the steps queued around it; a test moves
    /// a clock of its own this way.
    void run(std::function<void()> step);
    /// From now on answers every GMCP "Core.Ping" the client sends with a "Core.Ping" of its
    /// own, ahead of the steps still queued, as some game servers do.
    void answer_core_pings();

    /// A client has connected.
    [[nodiscard]] bool has_client() const;
    /// Every step queued so far has been carried out.
    [[nodiscard]] bool script_done() const;
    /// The client closed its end of the connection (or it broke).
    [[nodiscard]] bool client_closed() const;

    /// Every byte received, as received.
    [[nodiscard]] const std::string& received_bytes() const;
    [[nodiscard]] const std::vector<Negotiation>& negotiations() const;
    [[nodiscard]] bool received_negotiation(TelnetCommand command, std::uint8_t option) const;
    [[nodiscard]] const std::vector<GmcpMessage>& gmcp_messages() const;
    /// A GMCP message of exactly this name arrived.
    [[nodiscard]] bool received_gmcp(std::string_view name) const;
    /// MSDP subnegotiation payloads, with IAC IAC reduced to one byte.
    [[nodiscard]] const std::vector<std::string>& msdp_payloads() const;
    /// Data lines the client sent, each ended by CR LF (not included), IAC IAC reduced.
    [[nodiscard]] const std::vector<std::string>& lines() const;
    /// When each of `lines` was read, on the server's clock.
    [[nodiscard]] const std::vector<std::chrono::steady_clock::time_point>& line_arrivals() const;

private:
    struct State;
    // Shared with the completion handlers of pending operations, which may outlive this
    // object until the io_context drops them.
    std::shared_ptr<State> state_;
};

} // namespace tarvex_testing
