#pragma once

#include "session/connection/connection_event.hpp"
#include "session/runtime/received_line_ends.hpp"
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

/// What a connection reports, with the text joined into lines; a read's start and the checks
/// whether the server went quiet are left out.
using JoinedConnectionAction =
    std::variant<c::Echo, c::Connected, c::Disconnected, c::ReceivedLine, c::PartialLine,
                 c::EndPartialLine, c::FlushOutput, c::GmcpReceived, c::MsdpReceived,
                 c::GmcpEnabled, c::GmcpDisabled, c::MsdpEnabled, c::MsdpDisabled,
                 c::PasswordModeStarted, c::PasswordModeEnded>;

/// The receiving side's handling of text for a test that reads what a connection or its VT
/// processor reports: each report is joined by `joiner` and the result appended to `out`. With
/// `ends`, each read takes one of its requests and the connection's word on whether the server
/// went quiet goes to it, as the batcher has it do.
template <typename Joined, typename Report>
void join_report(ReceivedLineJoiner& joiner, ReceivedLineEnds* ends, Report report,
                 std::vector<Joined>& out) {
    std::vector<ReceivedPiece> pieces;
    std::visit(
        [&](auto&& item) {
            using Item = std::decay_t<decltype(item)>;
            if constexpr (std::is_same_v<Item, c::ReceivedText> ||
                          std::is_same_v<Item, c::LineStartsOver>) {
                joiner.take_in(std::move(item), ends, pieces);
            } else if constexpr (std::is_same_v<Item, c::ReadStarted>) {
                if (ends) ends->note_server_quiet(item.took_all);
                joiner.take_in(item, ends, pieces);
            } else if constexpr (std::is_same_v<Item, c::QuietChecked>) {
                if (ends) ends->note_server_quiet(item.quiet);
            } else if constexpr (std::is_same_v<Item, c::FlushOutput>) {
                // The read's end: it shows nothing of its own.
                joiner.take_in(item, ends, pieces);
                out.emplace_back(item);
            } else {
                out.emplace_back(std::move(item));
            }
        },
        std::move(report));
    for (ReceivedPiece& piece : pieces)
        std::visit([&](auto&& item) { out.emplace_back(std::move(item)); }, std::move(piece));
}

} // namespace tarvex_core::session::runtime
