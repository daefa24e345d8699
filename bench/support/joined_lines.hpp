#pragma once

#include "session/connection/protocol_event.hpp"
#include "session/runtime/received_line_joiner.hpp"

#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace tarvex_bench {

/// A VT processor's sink that joins its pieces of text into lines as the runtime's receiving side
/// does, handing each piece that makes (`ReceivedPiece&`) to `take`; other reports are dropped.
template <typename Take> auto joining_sink(Take take) {
    namespace c = tarvex_core::session::connection;
    namespace runtime = tarvex_core::session::runtime;
    return [joiner = std::make_shared<runtime::ReceivedLineJoiner>(),
            pieces = std::vector<runtime::ReceivedPiece>(),
            take = std::move(take)](c::ProtocolEvent event) mutable {
        if (auto* text = std::get_if<c::ReceivedText>(&event)) {
            joiner->join(std::move(*text), pieces);
        } else if (const auto* start_over = std::get_if<c::LineStartsOver>(&event)) {
            joiner->start_over(*start_over, pieces);
        }
        for (runtime::ReceivedPiece& piece : pieces)
            take(piece);
        pieces.clear();
    };
}

} // namespace tarvex_bench
