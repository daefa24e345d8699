#pragma once

#include "session/connection/connection_event.hpp"
#include "session/runtime/received_line_joiner.hpp"

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_core::session::runtime {

namespace c = connection;

/// What the telnet machine and the VT processor report, with the text joined into lines as the
/// runtime's receiving side joins it.
using JoinedProtocolEvent =
    std::variant<c::ReceivedLine, c::PartialLine, c::EndPartialLine, c::FlushOutput,
                 c::GmcpReceived, c::MsdpReceived, c::GmcpEnabled, c::GmcpDisabled, c::MsdpEnabled,
                 c::MsdpDisabled, c::PasswordModeStarted, c::PasswordModeEnded>;

/// What a connection reports, with the text joined into lines; the server's silence after open
/// text shows as the prompt it makes.
using JoinedConnectionAction =
    std::variant<c::Echo, c::Connected, c::Disconnected, c::ReceivedLine, c::PartialLine,
                 c::EndPartialLine, c::FlushOutput, c::GmcpReceived, c::MsdpReceived,
                 c::GmcpEnabled, c::GmcpDisabled, c::MsdpEnabled, c::MsdpDisabled,
                 c::PasswordModeStarted, c::PasswordModeEnded>;

/// The receiving side's handling of text for a test that reads what a connection or its VT
/// processor reports: each report is joined by `joiner` and the result appended to `out`.
template <typename Joined, typename Report>
void join_report(ReceivedLineJoiner& joiner, Report report, std::vector<Joined>& out) {
    std::vector<ReceivedPiece> pieces;
    std::visit(
        [&](auto&& item) {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, c::ReceivedText> ||
                          std::is_same_v<Item, c::LineStartsOver> ||
                          std::is_same_v<Item, c::ServerWentQuiet>) {
                joiner.take_in(std::move(item), pieces);
            } else {
                out.emplace_back(std::move(item));
            }
        },
        std::move(report));
    for (ReceivedPiece& piece : pieces)
        std::visit([&](auto&& item) { out.emplace_back(std::move(item)); }, std::move(piece));
}

} // namespace tarvex_core::session::runtime
