#pragma once

#include "session/connection/protocol_event.hpp"
#include "session/connection/vt_processor.hpp"
#include "session/warning_throttle.hpp"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_core::session::connection {

/// The telnet side of one connection: separates data from commands, answers option
/// negotiation as a client that never starts one, turns GA/EOR into prompt marks and
/// collects subnegotiations into GMCP and MSDP events. Accepted server options: ECHO
/// (password mode), EOR, MSDP, MSSP, GMCP; options this client performs: SGA, EOR.
///
/// State carries over from chunk to chunk for the whole connection; a new connection starts
/// with a new `TelnetState`. Used on the session's runtime thread only.
///
/// A server can negotiate without end, so the connection's debug lines and its warnings each
/// go through a `WarningThrottle` of their own, timed by `now`.
///
/// A server "Core.Ping" is answered at most once per `kCorePingAnswerInterval` (on `now`): a
/// server that also answers the client's ping would otherwise take each answer for a new ping,
/// and the two would ping each other for the rest of the session. Every ping still reaches the
/// runtime.
class TelnetState {
public:
    using Now = WarningThrottle::Clock::time_point (*)();

    static constexpr std::chrono::seconds kCorePingAnswerInterval{10};

    explicit TelnetState(ProtocolEventSink sink, Now now = WarningThrottle::Clock::now);

    /// Runs one received chunk through the machine: data bytes go to `vt`, prompt marks to
    /// `vt.send_partial_line()`, negotiation answers, handshakes and GMCP answers are
    /// appended to `replies` for the caller to write after the chunk.
    void receive(std::string_view chunk, VtProcessor& vt, std::string& replies);

    /// True when the server offered `option` and this client accepted it.
    [[nodiscard]] bool is_remote_enabled(std::uint8_t option) const {
        return remote_enabled_[option];
    }

private:
    enum class State { Data, Iac, Negotiate, SubOption, SubData, SubIac, Discard, DiscardIac };
    enum class OptionChange { On, Off };

    std::size_t step(std::string_view chunk, std::size_t at, VtProcessor& vt, std::string& replies);
    void step_byte(std::uint8_t byte, VtProcessor& vt, std::string& replies);
    void handle_command(std::uint8_t byte, VtProcessor& vt);
    std::size_t collect_subnegotiation(std::string_view chunk, std::size_t at);
    void append_subnegotiation_byte(char byte);
    void discard_subnegotiation();
    void handle_negotiation(std::uint8_t command, std::uint8_t option, std::string& replies);
    void on_option_changed(std::uint8_t option, OptionChange change, std::string& replies);
    void dispatch_subnegotiation(std::string& replies);
    void dispatch_gmcp(std::string& replies);
    void answer_core_ping(std::string& replies);
    template <typename... Args>
    void log_warning(fmt::format_string<Args...> format, Args&&... args);
    template <typename... Args> void log_debug(fmt::format_string<Args...> format, Args&&... args);

    ProtocolEventSink sink_;
    State state_ = State::Data;
    std::uint8_t command_ = 0;
    std::uint8_t subneg_option_ = 0;
    std::string subneg_buffer_;
    std::array<bool, 256> remote_enabled_{};
    std::array<bool, 256> local_enabled_{};
    Now now_;
    std::optional<WarningThrottle::Clock::time_point> last_ping_answer_;
    WarningThrottle debug_lines_;
    WarningThrottle warnings_;
};

} // namespace tarvex_core::session::connection
