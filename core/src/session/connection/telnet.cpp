/*
 * Splits the server's byte stream into text, which goes to the `VtProcessor`, and telnet commands,
 * which are answered by appending to `replies` or reported through the event sink. `receive` calls
 * `step` until the chunk is used up; runs of plain data are handled in bulk, the bytes after an
 * IAC one at a time. The state and the subnegotiation buffer outlive a call, so a command or
 * payload may be split between chunks at any byte. Negotiation switches options on and off, and
 * finished GMCP and MSDP payloads become events.
 */
#include "session/connection/telnet.hpp"

#include "build/build_info.hpp"
#include "logging/log.hpp"
#include "record_files/quoted_text.hpp"
#include "session/connection/limits.hpp"
#include "session/connection/protocol_numbers.hpp"
#include "session/connection/subnegotiation_writers.hpp"
#include "terminal_text/utf8_text.hpp"
#include "text/ascii.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

namespace tarvex_core::session::connection {

using tarvex_platform::text::to_valid_utf8_lossy;
using tarvex_platform::text::trim_white_space;
using tarvex_records::terminal_text::SharedText;
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_core::session::connection::telnet"};

constexpr std::size_t kSubnegotiationCapacity = 64;
constexpr char kGmcpSeparator = ' ';
constexpr std::string_view kCorePing = "Core.Ping";
// How much of a dropped GMCP message's name its warning shows.
constexpr std::size_t kQuotedNameBytes = 80;
constexpr std::string_view kClientName = "tarvex";
constexpr std::string_view kSupportedModules =
    R"(["Char 1","Char.Skills 1","Char.Items 1","Room 1"])";
constexpr std::string_view kReportedVariables[] = {"ROOM",       "ROOM_VNUM",    "ROOM_NAME",
                                                   "ROOM_EXITS", "ROOM_TERRAIN", "AREA_NAME"};
constexpr std::string_view kListedVariables[] = {"REPORTABLE_VARIABLES"};

// Options the server may switch on; a WILL for another one is answered with DONT.
bool is_accepted_remote_option(std::uint8_t option) {
    return option == kOptionEcho || option == kOptionEor || option == kOptionMsdp ||
           option == kOptionMssp || option == kOptionGmcp;
}

bool is_accepted_local_option(std::uint8_t option) {
    return option == kOptionSga || option == kOptionEor;
}

void append_command(std::string& replies, std::uint8_t command, std::uint8_t option) {
    replies += static_cast<char>(kIac);
    replies += static_cast<char>(command);
    replies += static_cast<char>(option);
}

bool is_gmcp_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// A GMCP message name is a package path: at least two non-empty dot-separated words
// ("Char.Vitals"). A frame sent without one would otherwise be stored under its whole payload.
bool is_dotted_gmcp_name(std::string_view name) {
    std::size_t dots = 0;
    // Starting as if after a dot makes a leading dot fail like a doubled one. "Char.Vitals"
    // passes; "Core" has no dot, and "Char." ends on one.
    char previous = '.';
    for (const char c : name) {
        if (c == '.') {
            if (previous == '.') return false;
            ++dots;
        } else if (!is_gmcp_name_character(c)) {
            return false;
        }
        previous = c;
    }
    return dots > 0 && previous != '.';
}

// The index counts from the start of the chunk, not from `from`. It is the chunk's size when no
// IAC is left, so callers can cut a run the same way in both cases.
std::size_t find_iac(std::string_view chunk, std::size_t from) {
    const void* found = std::memchr(chunk.data() + from, kIac, chunk.size() - from);
    if (found == nullptr) return chunk.size();
    return static_cast<std::size_t>(static_cast<const char*>(found) - chunk.data());
}

} // namespace

TelnetState::TelnetState(ProtocolEventSink sink, Now now) : sink_(std::move(sink)), now_(now) {
    subneg_buffer_.reserve(kSubnegotiationCapacity);
}

template <typename... Args>
void TelnetState::log_debug(fmt::format_string<Args...> format, Args&&... args) {
    // The throttle is not asked while debug lines are off, so it counts only lines held back.
    if (!logging::enabled(logging::Level::Debug)) return;
    const WarningThrottle::Admission admitted = debug_lines_.admit(now_());
    if (!admitted.log) return;
    logging::debug(kLog, "{}{}", fmt::format(format, std::forward<Args>(args)...),
                   suppressed_suffix(admitted, "telnet debug lines"));
}

template <typename... Args>
void TelnetState::log_warning(fmt::format_string<Args...> format, Args&&... args) {
    // The throttle is asked before the message is formatted, so a line held back costs no
    // formatting.
    const WarningThrottle::Admission admitted = warnings_.admit(now_());
    if (!admitted.log) return;
    logging::warn(kLog, "{}{}", fmt::format(format, std::forward<Args>(args)...),
                  suppressed_suffix(admitted, "warnings"));
}

void TelnetState::receive(std::string_view chunk, VtProcessor& vt, std::string& replies) {
    std::size_t at = 0;
    while (at < chunk.size())
        at = step(chunk, at, vt, replies);
}

// Handles one run or one byte from `at`, which must be inside the chunk, and returns where to go
// on. That may be one past the chunk's size when no IAC was found, which ends the loop in
// `receive` as well.
std::size_t TelnetState::step(std::string_view chunk, std::size_t at, VtProcessor& vt,
                              std::string& replies) {
    switch (state_) {
    case State::Data: {
        const std::size_t iac = find_iac(chunk, at);
        if (iac > at) vt.feed(chunk.substr(at, iac - at));
        if (iac < chunk.size()) state_ = State::Iac;
        return iac + 1;
    }
    case State::SubData:
        return collect_subnegotiation(chunk, at);
    // An oversized payload is skipped until a command ends it. The byte after an IAC still has to
    // be looked at, since a doubled IAC is data and does not end it.
    case State::Discard: {
        const std::size_t iac = find_iac(chunk, at);
        if (iac < chunk.size()) state_ = State::DiscardIac;
        return iac + 1;
    }
    case State::Iac:
    case State::Negotiate:
    case State::SubOption:
    case State::SubIac:
    case State::DiscardIac:
        step_byte(static_cast<std::uint8_t>(chunk[at]), vt, replies);
        return at + 1;
    }
    return at + 1;
}

// The states that look at one byte at a time.
void TelnetState::step_byte(std::uint8_t byte, VtProcessor& vt, std::string& replies) {
    // The old state is kept aside and `Data` set first, because the branches below overwrite it
    // where the sequence goes on; setting it afterwards would undo that.
    const State state = state_;
    state_ = State::Data;
    if (state == State::Iac) {
        handle_command(byte, vt);
    } else if (state == State::Negotiate) {
        handle_negotiation(command_, byte, replies);
    } else if (state == State::SubOption) {
        subneg_option_ = byte;
        subneg_buffer_.clear();
        state_ = State::SubData;
    } else if (byte == kSe) {
        // The end of a subnegotiation, kept or discarded.
        if (state == State::SubIac) dispatch_subnegotiation(replies);
    } else if (byte == kIac) {
        // The state is set before the byte is appended: a full buffer makes the append switch to
        // `Discard`, and that must stand.
        state_ = state == State::SubIac ? State::SubData : State::Discard;
        if (state == State::SubIac) append_subnegotiation_byte(static_cast<char>(kIac));
    } else {
        // Any other command abandons an unterminated subnegotiation unsent.
        handle_command(byte, vt);
    }
}

// The byte after an IAC.
void TelnetState::handle_command(std::uint8_t byte, VtProcessor& vt) {
    state_ = State::Data;
    if (byte == kEor || byte == kGa) {
        // Text before the IAC has already been fed by `step`, so `vt` has the whole prompt at this
        // point.
        vt.send_partial_line();
    } else if (byte == kSb) {
        state_ = State::SubOption;
    } else if (byte >= kWill && byte <= kDont) {
        // Kept until the option byte arrives, perhaps in the next chunk.
        command_ = byte;
        state_ = State::Negotiate;
    } else if (byte == kIac) {
        constexpr char kEscapedIac = static_cast<char>(kIac);
        vt.feed(std::string_view(&kEscapedIac, 1));
    }
    // Every other command (NOP, DM, AYT, ... and bytes below EOR) is ignored.
}

std::size_t TelnetState::collect_subnegotiation(std::string_view chunk, std::size_t at) {
    const std::size_t iac = find_iac(chunk, at);
    // Cannot wrap: both places that add to the buffer stop at the cap. A payload of exactly the
    // cap is still kept.
    const std::size_t room = kMaxSubnegotiationBytes - subneg_buffer_.size();
    const std::size_t length = iac - at;
    subneg_buffer_.append(chunk.substr(at, std::min(length, room)));
    if (length > room) {
        discard_subnegotiation();
        // Returns the position of the IAC itself, not the byte after it, so that the `Discard`
        // state sees it and can find the end.
        return iac;
    }
    if (iac < chunk.size()) state_ = State::SubIac;
    return iac + 1;
}

// Escaped 255 bytes count against the cap like every other byte.
void TelnetState::append_subnegotiation_byte(char byte) {
    if (subneg_buffer_.size() >= kMaxSubnegotiationBytes) {
        discard_subnegotiation();
        return;
    }
    subneg_buffer_ += byte;
}

void TelnetState::discard_subnegotiation() {
    state_ = State::Discard;
    subneg_buffer_.clear();
    // `clear` keeps the memory, so a buffer that has grown is swapped for a small one.
    if (subneg_buffer_.capacity() > kSubnegotiationCapacity) {
        std::string fresh;
        fresh.reserve(kSubnegotiationCapacity);
        subneg_buffer_.swap(fresh);
    }
    log_warning("Telnet subnegotiation for option {} exceeds the {} byte cap; discarding it",
                subneg_option_, kMaxSubnegotiationBytes);
}

void TelnetState::handle_negotiation(std::uint8_t command, std::uint8_t option,
                                     std::string& replies) {
    log_debug("server negotiates command {} option {}", command, option);
    switch (command) {
    case kWill:
        // An option already on gets no answer, so two sides confirming each other cannot loop. A
        // first WILL for GMCP sends DO and the hello; a repeated one sends nothing.
        if (remote_enabled_[option]) return;
        if (!is_accepted_remote_option(option)) {
            // A refusal is not stored, so each repeated offer is refused again.
            append_command(replies, kDont, option);
            return;
        }
        remote_enabled_[option] = true;
        append_command(replies, kDo, option);
        on_option_changed(option, OptionChange::On, replies);
        return;
    case kWont:
        // Already off, which includes an option refused earlier: nothing to confirm.
        if (!remote_enabled_[option]) return;
        remote_enabled_[option] = false;
        append_command(replies, kDont, option);
        on_option_changed(option, OptionChange::Off, replies);
        return;
    case kDo:
        if (local_enabled_[option]) return;
        if (!is_accepted_local_option(option)) {
            append_command(replies, kWont, option);
            return;
        }
        local_enabled_[option] = true;
        append_command(replies, kWill, option);
        return;
    case kDont:
        if (!local_enabled_[option]) return;
        local_enabled_[option] = false;
        append_command(replies, kWont, option);
        return;
    default:
        return;
    }
}

void TelnetState::on_option_changed(std::uint8_t option, OptionChange change,
                                    std::string& replies) {
    const bool on = change == OptionChange::On;
    log_debug("telnet option {} turned {}", option, on ? "on" : "off");
    if (option == kOptionMsdp) {
        if (!on) {
            sink_(MsdpDisabled{});
            return;
        }
        // These follow the DO already in `replies`, so the server learns that the option is
        // accepted before it gets the first commands. The same holds for the GMCP hello below.
        msdp_write_command("LIST", kListedVariables, replies);
        msdp_write_command("REPORT", kReportedVariables, replies);
        sink_(MsdpEnabled{});
    } else if (option == kOptionGmcp) {
        if (!on) {
            sink_(GmcpDisabled{});
            return;
        }
        const std::string hello = fmt::format(R"({{"client":"{}","version":"{}"}})", kClientName,
                                              tarvex_records::build::version());
        gmcp_send_message("Core.Hello", hello, replies);
        gmcp_send_message("Core.Supports.Set", kSupportedModules, replies);
        sink_(GmcpEnabled{});
    } else if (option == kOptionEcho) {
        // A server that takes over echoing is taken to be asking for a password, so the events
        // follow this option.
        if (on) {
            sink_(PasswordModeStarted{});
        } else {
            sink_(PasswordModeEnded{});
        }
    }
}

void TelnetState::dispatch_subnegotiation(std::string& replies) {
    if (subneg_option_ == kOptionGmcp) {
        dispatch_gmcp(replies);
    } else if (subneg_option_ == kOptionMsdp) {
        log_debug("msdp payload of {} bytes received", subneg_buffer_.size());
        // The event gets a copy, as the buffer is reused for the next subnegotiation.
        sink_(MsdpReceived{std::make_shared<const std::string>(subneg_buffer_)});
    }
    // MSSP and every other option: nothing is done with the payload.
}

void TelnetState::dispatch_gmcp(std::string& replies) {
    const std::string text = to_valid_utf8_lossy(subneg_buffer_);
    const std::size_t separator = text.find(kGmcpSeparator);
    // With no space in the text `separator` is `npos` and `substr` takes all of it as the name.
    // The view points into `text`, which must outlive it.
    const std::string_view name = trim_white_space(std::string_view(text).substr(0, separator));
    if (!is_dotted_gmcp_name(name)) {
        log_warning("gmcp message without a package name dropped: {}",
                    tarvex_records::record_files::quoted_text(
                        tarvex_platform::text::truncate_utf8_bytes(name, kQuotedNameBytes)));
        return;
    }
    std::optional<SharedText> data;
    if (separator != std::string::npos) {
        const std::string_view data_text =
            trim_white_space(std::string_view(text).substr(separator + 1));
        // A part holding only white space counts as no data.
        if (!data_text.empty()) data = SharedText(data_text);
    }
    log_debug("gmcp message {} received", name);
    // The ping is answered here and still reported to the sink like any other message.
    if (tarvex_platform::text::equals_ignoring_ascii_case(name, kCorePing))
        answer_core_ping(replies);
    sink_(GmcpReceived{SharedText(name), std::move(data)});
}

void TelnetState::answer_core_ping(std::string& replies) {
    const WarningThrottle::Clock::time_point now = now_();
    // Pings that come too soon get no reply and do not move the time, so a steady stream of them
    // is still answered once the interval has passed.
    if (last_ping_answer_ && now - *last_ping_answer_ < kCorePingAnswerInterval) return;
    last_ping_answer_ = now;
    gmcp_send_message(kCorePing, std::nullopt, replies);
}

} // namespace tarvex_core::session::connection
