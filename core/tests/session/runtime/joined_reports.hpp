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
            if constexpr (std::is_same_v<Item, c::ReceivedText>) {
                joiner.join(std::move(item), pieces);
            } else if constexpr (std::is_same_v<Item, c::LineStartsOver>) {
                joiner.start_over(item, pieces);
            } else if constexpr (std::is_same_v<Item, c::ReadStarted>) {
                if (!ends) return;
                ends->note_server_quiet(item.took_all);
                joiner.start_read(*ends, item.after_quiet, pieces);
            } else if constexpr (std::is_same_v<Item, c::QuietChecked>) {
                if (ends) ends->note_server_quiet(item.quiet);
            } else {
                out.emplace_back(std::move(item));
            }
        },
        std::move(report));
    for (ReceivedPiece& piece : pieces) {
        if (ends) {
            if (const auto* line = std::get_if<c::ReceivedLine>(&piece)) ends->heard(*line);
            if (const auto* partial = std::get_if<c::PartialLine>(&piece)) ends->heard(*partial);
        }
        std::visit([&](auto&& item) { out.emplace_back(std::move(item)); }, std::move(piece));
    }
}

} // namespace tarvex_core::session::runtime
