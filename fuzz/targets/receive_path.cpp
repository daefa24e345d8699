// The connection's receive path: bytes from the server through the telnet machine and the VT
// processor, whose pieces the runtime's receiving side joins into lines. The input is split into
// chunks at positions it names; every line reported is well formed and free of control
// characters, and the complete lines, protocol messages and telnet answers are the same as when
// the bytes arrive in one chunk.
#include "session/connection/telnet.hpp"
#include "session/runtime/received_line_joiner.hpp"
#include "support/check.hpp"
#include "support/input_reader.hpp"
#include "support/line_checks.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace {

namespace connection = tarvex_core::session::connection;
namespace runtime = tarvex_core::session::runtime;
using tarvex_core::session::StyledLine;
using tarvex_fuzz::Controls;
using tarvex_fuzz::require;

constexpr std::size_t kMaxCuts = 15;
constexpr std::uint8_t kRawCaptureFlag = 1;

// What must not depend on how the bytes were cut into chunks.
struct Outcome {
    std::vector<StyledLine> lines;
    std::vector<std::string> messages;
    std::string replies;

    bool operator==(const Outcome&) const = default;
};

std::string describe(const connection::ProtocolEvent& event) {
    if (const auto* gmcp = std::get_if<connection::GmcpReceived>(&event)) {
        return "gmcp " + gmcp->name.str() + (gmcp->data ? "|" + gmcp->data->str() : "");
    }
    if (const auto* msdp = std::get_if<connection::MsdpReceived>(&event)) {
        return "msdp " + *msdp->payload;
    }
    return "event " + std::to_string(event.index());
}

// Feeds `chunks` to a fresh connection's telnet machine and VT processor, checking each line
// as it comes.
Outcome receive(const std::vector<std::string_view>& chunks, bool raw_capture) {
    Outcome outcome;
    runtime::ReceivedLineJoiner joiner;
    const connection::ProtocolEventSink sink = [&outcome,
                                                &joiner](connection::ProtocolEvent event) {
        std::vector<runtime::ReceivedPiece> pieces;
        if (auto* text = std::get_if<connection::ReceivedText>(&event)) {
            joiner.join(std::move(*text), pieces);
        } else if (const auto* starting = std::get_if<connection::LineStartsOver>(&event)) {
            joiner.start_over(*starting, pieces);
        } else if (!std::holds_alternative<connection::FlushOutput>(event)) {
            outcome.messages.push_back(describe(event));
        }
        for (const runtime::ReceivedPiece& piece : pieces) {
            if (const auto* line = std::get_if<connection::ReceivedLine>(&piece)) {
                tarvex_fuzz::require_well_formed(*line->line, Controls::Refused, "received line");
                outcome.lines.push_back(*line->line);
            } else if (const auto* partial = std::get_if<connection::PartialLine>(&piece)) {
                tarvex_fuzz::require_well_formed(*partial->line, Controls::Refused, "partial line");
            }
        }
    };
    connection::TelnetState telnet(sink);
    connection::VtProcessor vt(sink, std::make_shared<std::atomic<bool>>(raw_capture));
    for (const std::string_view chunk : chunks) {
        // A read never gives zero bytes.
        if (chunk.empty()) continue;
        telnet.receive(chunk, vt, outcome.replies);
        vt.end_of_chunk();
    }
    // A partial line left open is shown but never delivered whole, however it was cut.
    return outcome;
}

void require_same_lines(const std::vector<StyledLine>& cut, const std::vector<StyledLine>& whole) {
    const auto [cut_line, whole_line] = std::ranges::mismatch(cut, whole);
    if (cut_line == cut.end() && whole_line == whole.end()) return;
    const auto text_of = [](const auto& line, const auto& end) {
        return line == end ? std::string("(no line)") : "\"" + line->text + "\"";
    };
    tarvex_fuzz::fail(std::source_location::current(),
                      "complete line {} depends on where chunks end: {} cut, {} whole",
                      cut_line - cut.begin(), text_of(cut_line, cut.end()),
                      text_of(whole_line, whole.end()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader input(data, size);
    const bool raw_capture = (input.byte() & kRawCaptureFlag) != 0;
    std::vector<std::size_t> cuts(input.byte() % (kMaxCuts + 1));
    for (std::size_t& cut : cuts)
        cut = input.u16();
    const std::string_view bytes = input.rest();
    for (std::size_t& cut : cuts)
        cut %= bytes.size() + 1;
    std::ranges::sort(cuts);

    std::vector<std::string_view> chunks;
    std::size_t start = 0;
    for (const std::size_t cut : cuts) {
        chunks.push_back(bytes.substr(start, cut - start));
        start = cut;
    }
    chunks.push_back(bytes.substr(start));

    const Outcome whole = receive({bytes}, raw_capture);
    const Outcome cut = receive(chunks, raw_capture);
    require_same_lines(cut.lines, whole.lines);
    require(cut.messages == whole.messages, "protocol messages do not depend on where chunks end");
    require(cut.replies == whole.replies, "telnet answers do not depend on where chunks end");
    return 0;
}
