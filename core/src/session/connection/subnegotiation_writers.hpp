#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// Framing of everything this client sends inside telnet subnegotiations. Each writer appends
// to a buffer its caller owns and later writes to the connection; none can fail.
namespace tarvex_core::session::connection {

/// Appends IAC SB `option`, `payload` with every 255 byte doubled, IAC SE.
void telnet_write_subnegotiation(std::uint8_t option, std::string_view payload,
                                 std::string& buffer);

/// Appends `data` for the telnet data stream. A data byte equal to IAC is doubled, or the
/// server would read it as the start of a command.
void telnet_write_data(std::string_view data, std::string& buffer);

/// Appends one GMCP message: the name, then, when there is a data part, one space and the
/// data (JSON text made by the caller, written as given).
void gmcp_send_message(std::string_view name, std::optional<std::string_view> data,
                       std::string& buffer);

/// Appends one MSDP command: MSDP_VAR and the name, then MSDP_VAL and each value in order.
void msdp_write_command(std::string_view name, std::span<const std::string_view> values,
                        std::string& buffer);

} // namespace tarvex_core::session::connection
