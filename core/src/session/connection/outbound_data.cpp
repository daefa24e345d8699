/*
 * Turns commands and GMCP or MSDP messages into finished wire bytes. Each factory fills a local
 * string through a writer and passes it to `make`, which freezes it behind a shared pointer to
 * const, so copies of an item share one buffer.
 */
#include "session/connection/outbound_data.hpp"

#include "session/connection/subnegotiation_writers.hpp"

namespace tarvex_core::session::connection {

namespace {

OutboundData make(OutboundData::Kind kind, std::string bytes) {
    return {kind, std::make_shared<const std::string>(std::move(bytes))};
}

// A CR not followed by LF goes out as CR NUL (RFC 854), or the server reads it together with
// the next byte.
void write_command_text(std::string_view line, std::string& bytes) {
    // Each turn writes up to and including one CR, then looks at what follows. "a\rb" becomes a,
    // CR, NUL, b; a CR at the very end also gets its NUL, as nothing follows it.
    for (std::size_t cr = line.find('\r'); cr != std::string_view::npos; cr = line.find('\r')) {
        telnet_write_data(line.substr(0, cr + 1), bytes);
        line.remove_prefix(cr + 1);
        if (!line.starts_with('\n')) bytes += '\0';
    }
    telnet_write_data(line, bytes);
}

} // namespace

OutboundData OutboundData::command(std::string_view line) {
    std::string bytes;
    // Room for the closing CR LF; escaping can still make the string grow.
    bytes.reserve(line.size() + 2);
    write_command_text(line, bytes);
    bytes += "\r\n";
    return make(Kind::Text, std::move(bytes));
}

OutboundData OutboundData::gmcp(std::string_view name, std::optional<std::string_view> data) {
    std::string bytes;
    gmcp_send_message(name, data, bytes);
    return make(Kind::Bytes, std::move(bytes));
}

OutboundData OutboundData::msdp(std::string_view name, std::span<const std::string_view> values) {
    std::string bytes;
    msdp_write_command(name, values, bytes);
    return make(Kind::Bytes, std::move(bytes));
}

} // namespace tarvex_core::session::connection
