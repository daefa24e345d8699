// Recorded sessions replayed through the receive path: each folder under this one holds the bytes
// a connection read, exactly as its raw log keeps them ("received.raw"), the steps of the session
// ("steps": each read's size, the server's silence, a typed command, a trigger), and what the
// player saw ("expected": the main pane's rows with their styles, and the protocol messages).
// The bytes go through the telnet machine and the VT processor read by read, as a connection
// reads them, and on through the runtime's batching, joining, triggers and output; commands go
// out over a real socket. Adding a case is adding a folder; TARVEX_REF_UPDATE=1 writes the
// "expected" of every case from what the runner saw, to be read before it is committed, and
// the case's seed of the receive path's fuzz target.
#include "session/connection/connection_event.hpp"
#include "session/connection/telnet.hpp"
#include "session/connection/vt_processor.hpp"
#include "session/runtime/automation/automation_registry.hpp"
#include "session/runtime/dispatch/arms_fixture.hpp"
#include "session/runtime/received_text_batcher.hpp"
#include "session/styled_line_printers.hpp"
#include "testing/mud_server.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tarvex_core::session::runtime {
namespace {

namespace fs = std::filesystem;
using tarvex_records::terminal_text::SharedText;

const fs::path kCases = fs::path(TARVEX_REFERENCE_SESSIONS_DIR);
// Each case's bytes, cut where its reads end, seed the receive path's fuzz target.
const fs::path kFuzzCorpus = fs::path(TARVEX_RECEIVE_PATH_CORPUS_DIR);
constexpr std::size_t kMaxFuzzCuts = 15;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kCases))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    std::ranges::sort(names);
    return names;
}

std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '\\' || c == '"') {
            out += fmt::format("\\x{:02X}", byte);
        } else {
            out += c;
        }
    }
    return out;
}

// The client's telnet answers as commands and option numbers; a subnegotiation by its first
// word only, so the client's version in its hello does not make a case out of date.
std::string described_replies(std::string_view bytes) {
    constexpr unsigned char kIac = 255, kSb = 250, kSe = 240;
    std::string out;
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
        if (static_cast<unsigned char>(bytes[at]) != kIac) continue;
        const auto command = static_cast<unsigned char>(bytes[at + 1]);
        if (command == kSb && at + 2 < bytes.size()) {
            const std::size_t payload = at + 3;
            std::size_t end = payload;
            while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) != kIac &&
                   bytes[end] != ' ')
                ++end;
            out += fmt::format(" SB {} {}", static_cast<int>(static_cast<unsigned char>(bytes[at + 2])),
                               escaped(bytes.substr(payload, end - payload)));
            while (at + 1 < bytes.size() &&
                   !(static_cast<unsigned char>(bytes[at]) == kIac &&
                     static_cast<unsigned char>(bytes[at + 1]) == kSe))
                ++at;
            continue;
        }
        const char* name = command == 251 ? "WILL" : command == 252 ? "WONT" : command == 253 ? "DO"
                          : command == 254 ? "DONT" : nullptr;
        if (name && at + 2 < bytes.size()) {
            out += fmt::format(" {} {}", name, static_cast<int>(static_cast<unsigned char>(bytes[at + 2])));
            at += 2;
        }
    }
    return out;
}

std::string described(const Style& style) {
    std::ostringstream out;
    PrintTo(style, &out);
    return out.str();
}

// The main pane as the GUI builds it from the updates, with each row's style runs.
class Pane {
public:
    void apply(const BufferUpdate& update) {
        if (update.pane_id != kMainPaneId) return;
        switch (update.kind) {
        case BufferUpdateKind::Append: {
            if (!open_) rows_.emplace_back();
            StyledLine& row = rows_.back();
            const std::size_t at = row.text.size();
            row.text += update.line->text;
            for (const StyleSpan& span : update.line->spans)
                row.spans.push_back({span.style, at + span.start, at + span.end});
            open_ = true;
            return;
        }
        case BufferUpdateKind::EndLine:
            open_ = false;
            return;
        case BufferUpdateKind::DropOpenLine:
            if (open_) rows_.pop_back();
            open_ = false;
            return;
        case BufferUpdateKind::Clear:
            rows_.clear();
            open_ = false;
            return;
        case BufferUpdateKind::AppendTo:
            return;
        }
    }

    // One line per row ("row" or, for the open last one, "open"), each followed by its style
    // runs other than the default.
    [[nodiscard]] std::string transcript() const {
        std::string out;
        for (std::size_t index = 0; index < rows_.size(); ++index) {
            const StyledLine& row = rows_[index];
            const bool last_open = open_ && index + 1 == rows_.size();
            out += fmt::format("{} \"{}\"\n", last_open ? "open" : "row", escaped(row.text));
            for (const StyleSpan& span : row.spans) {
                if (span.start == span.end || span.style == Style{}) continue;
                out += fmt::format("  style {}-{} {}\n", span.start, span.end,
                                   described(span.style));
            }
        }
        return out;
    }

private:
    std::vector<StyledLine> rows_;
    bool open_ = false;
};

class ReferenceSessionTest : public testing_support::ArmsTest,
                             public ::testing::WithParamInterface<std::string> {
protected:
    // What the connection's telnet machine and VT processor report for one read, in order, as
    // the connection task hands it to the runtime; protocol messages are also noted.
    void feed(std::string_view bytes) {
        std::string replies;
        telnet_.receive(bytes, vt_, replies);
        vt_.end_of_chunk();
        if (!replies.empty()) events_ += "reply" + described_replies(replies) + "\n";
        settle();
    }
    void report(connection::ConnectionAction action) {
        ASSERT_TRUE(sender_(
            connection::ConnectionEvent{state_.connection->generation(), std::move(action)}));
    }
    // What the connection task hands on, each alternative taken out of the event in place.
    void relay(connection::ProtocolEvent& event) {
        const auto as = [&]<typename Kind>() {
            auto* alternative = std::get_if<Kind>(&event);
            if (alternative) report(std::move(*alternative));
            return alternative != nullptr;
        };
        (void)(as.operator()<connection::ReceivedText>() ||
               as.operator()<connection::LineStartsOver>() ||
               as.operator()<connection::FlushOutput>() ||
               as.operator()<connection::GmcpReceived>() ||
               as.operator()<connection::MsdpReceived>() ||
               as.operator()<connection::GmcpEnabled>() ||
               as.operator()<connection::GmcpDisabled>() ||
               as.operator()<connection::MsdpEnabled>() ||
               as.operator()<connection::MsdpDisabled>() ||
               as.operator()<connection::PasswordModeStarted>() ||
               as.operator()<connection::PasswordModeEnded>());
    }
    void note(const connection::ProtocolEvent& event) {
        if (const auto* gmcp = std::get_if<connection::GmcpReceived>(&event)) {
            events_ += fmt::format("gmcp {} \"{}\"\n", gmcp->name.str(),
                                   escaped(gmcp->data ? gmcp->data->str() : ""));
        } else if (const auto* msdp = std::get_if<connection::MsdpReceived>(&event)) {
            events_ += fmt::format("msdp \"{}\"\n", escaped(*msdp->payload));
        }
    }
    void settle() {
        ASSERT_TRUE(run_session_until([&] {
            run_queued();
            return state_.script_actions.empty();
        }));
    }
    [[nodiscard]] std::string transcript() {
        for (const SessionOutput& output : received()) {
            if (const auto* batch = std::get_if<event::OutputBatch>(&output.event))
                for (const BufferUpdate& update : *batch->updates)
                    pane_.apply(update);
        }
        if (const SharedBufferUpdates pending = state_.output.take_pending())
            for (const BufferUpdate& update : *pending)
                pane_.apply(update);
        return pane_.transcript() + events_;
    }

    tarvex_testing::MudServer server_{io_};
    Pane pane_;
    std::string events_;
    connection::ConnectionEventSender sender_ = batching_sender(state_.runtime_tx, nullptr);
    // Taken by reference: a by-value event in the sink makes g++ 12 at -O2 misread its
    // alternatives as maybe uninitialized where the call destroys it.
    connection::ProtocolEventSink sink_ = [this](connection::ProtocolEvent&& event) {
        note(event);
        relay(event);
    };
    connection::TelnetState telnet_{sink_};
    connection::VtProcessor vt_{sink_, std::make_shared<std::atomic<bool>>(false)};
};

// The fuzz target's input: a flags byte, the number of cuts, each cut as two bytes (low first),
// then the bytes.
std::string fuzz_seed(const std::string& bytes, const std::vector<std::size_t>& read_ends) {
    std::string seed(1, '\0');
    const std::size_t cuts = std::min(read_ends.size(), kMaxFuzzCuts);
    seed += static_cast<char>(cuts);
    for (std::size_t index = 0; index < cuts; ++index) {
        seed += static_cast<char>(read_ends[index] & 0xFF);
        seed += static_cast<char>((read_ends[index] >> 8) & 0xFF);
    }
    return seed + bytes;
}

TEST_P(ReferenceSessionTest, ReplaysToWhatThePlayerSaw) {
    const fs::path folder = kCases / GetParam();
    const std::string bytes = read_file(folder / "received.raw");
    ASSERT_TRUE(connect_to(server_.port()));
    // The rows from here on: the connection's own notices name a port of this run.
    (void)received();
    (void)state_.output.take_pending();

    std::istringstream steps(read_file(folder / "steps"));
    std::size_t at = 0;
    std::vector<std::size_t> read_ends;
    for (std::string step; std::getline(steps, step);) {
        if (step.empty() || step.starts_with('#')) continue;
        SCOPED_TRACE(step);
        if (step.starts_with("read ")) {
            const std::string count = step.substr(5);
            const std::size_t size = count == "rest" ? bytes.size() - at : std::stoul(count);
            ASSERT_LE(at + size, bytes.size()) << "the steps read past the recorded bytes";
            feed(std::string_view(bytes).substr(at, size));
            at += size;
            if (at < bytes.size()) read_ends.push_back(at);
        } else if (step == "quiet") {
            report(connection::ServerWentQuiet{});
            settle();
        } else if (step.starts_with("type ")) {
            (void)run_with_follow_ups(action::CommandInput{SharedText(step.substr(5))});
            settle();
        } else if (step.starts_with("trigger ")) {
            // "trigger PATTERN => COMMANDS"
            const std::string rule = step.substr(8);
            const std::size_t arrow = rule.find(" => ");
            ASSERT_NE(arrow, std::string::npos);
            ASSERT_TRUE(automation::registry_insert_trigger(
                registry(),
                {.body = {automation::AutomationBody::Template{SharedText(rule.substr(arrow + 4))}},
                 .name = SharedText("t" + std::to_string(at) + step),
                 .patterns = testing_support::texts({rule.substr(0, arrow)})}));
        } else {
            FAIL() << "unknown step";
        }
    }
    EXPECT_EQ(at, bytes.size()) << "the steps leave recorded bytes unread";

    const std::string seen = transcript();
    const fs::path seed_file = kFuzzCorpus / ("recorded-" + GetParam());
    const std::string seed = fuzz_seed(bytes, read_ends);
    if (std::getenv("TARVEX_REF_UPDATE")) {
        std::ofstream(folder / "expected", std::ios::binary) << seen;
        std::ofstream(seed_file, std::ios::binary) << seed;
        return;
    }
    EXPECT_EQ(read_file(seed_file), seed) << seed_file.string() << " is not this case's seed";
    const std::string expected = read_file(folder / "expected");
    std::istringstream seen_lines(seen);
    std::istringstream expected_lines(expected);
    std::string seen_line;
    std::string expected_line;
    for (int number = 1;; ++number) {
        const bool more_seen = static_cast<bool>(std::getline(seen_lines, seen_line));
        const bool more_expected = static_cast<bool>(std::getline(expected_lines, expected_line));
        if (!more_seen && !more_expected) break;
        ASSERT_EQ(more_seen ? seen_line : "(nothing)", more_expected ? expected_line : "(nothing)")
            << "line " << number << " of " << (folder / "expected").string() << "; all seen:\n"
            << seen;
    }
}

INSTANTIATE_TEST_SUITE_P(Recorded, ReferenceSessionTest, ::testing::ValuesIn(case_names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::ranges::replace(name, '-', '_');
                             return name;
                         });

} // namespace
} // namespace tarvex_core::session::runtime
