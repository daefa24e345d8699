/*
 * Builds telnet subnegotiations in memory. The GMCP and MSDP writers put together a payload and
 * pass it to `telnet_write_subnegotiation`, which adds the framing and escapes the payload through
 * `telnet_write_data`.
 */
#include "session/connection/subnegotiation_writers.hpp"

#include "session/connection/protocol_numbers.hpp"

namespace tarvex_core::session::connection {
namespace {

constexpr char kIacByte = static_cast<char>(kIac);
constexpr char kGmcpSeparator = ' ';

} // namespace

void telnet_write_subnegotiation(std::uint8_t option, std::string_view payload,
                                 std::string& buffer) {
    constexpr std::size_t kFrameBytes = 5;
    // Doubled 255 bytes are not counted, so a payload with some may still grow the buffer.
    buffer.reserve(buffer.size() + payload.size() + kFrameBytes);
    buffer += kIacByte;
    buffer += static_cast<char>(kSb);
    buffer += static_cast<char>(option);
    telnet_write_data(payload, buffer);
    buffer += kIacByte;
    buffer += static_cast<char>(kSe);
}

void telnet_write_data(std::string_view data, std::string& buffer) {
    while (!data.empty()) {
        const std::size_t iac = data.find(kIacByte);
        if (iac == std::string_view::npos) {
            buffer += data;
            return;
        }
        // Copies up to and including the 255, then adds the second one: 1, 255, 2 goes out as 1,
        // 255, 255, 2.
        buffer.append(data.substr(0, iac + 1));
        buffer += kIacByte;
        data.remove_prefix(iac + 1);
    }
}

void gmcp_send_message(std::string_view name, std::optional<std::string_view> data,
                       std::string& buffer) {
    std::string payload(name);
    // An empty `data` still writes the space; only a missing one leaves the name alone.
    if (data) {
        payload += kGmcpSeparator;
        payload += *data;
    }
    telnet_write_subnegotiation(kOptionGmcp, payload, buffer);
}

void msdp_write_command(std::string_view name, std::span<const std::string_view> values,
                        std::string& buffer) {
    std::string payload;
    payload += static_cast<char>(kMsdpVar);
    payload += name;
    for (const std::string_view value : values) {
        payload += static_cast<char>(kMsdpVal);
        payload += value;
    }
    telnet_write_subnegotiation(kOptionMsdp, payload, buffer);
}

} // namespace tarvex_core::session::connection
