/*
 * Makes coloured or plain test text and turns bytes into what the VT processor produces from them.
 * The generators walk the same short word list, so their outputs can be compared with and without
 * colour. The two converters share one feeding loop and differ in what they keep: one translates
 * pieces into buffer updates, the other collects finished lines.
 */
#include "support/buffer_updates.hpp"

#include "session/connection/vt_processor.hpp"
#include "support/joined_lines.hpp"

#include <fmt/format.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <variant>

namespace tarvex_bench {
namespace {

namespace connection = tarvex_core::session::connection;
namespace runtime = tarvex_core::session::runtime;
using tarvex_core::session::runtime::BufferUpdate;
using tarvex_core::session::runtime::BufferUpdateKind;

constexpr std::size_t kChunkBytes = 4096;
constexpr std::size_t kWordsPerRow = 24;
// The last word holds two-byte characters, so sizes taken from this table are bytes, not
// characters: it counts as 6.
constexpr std::array<std::string_view, 8> kWords = {"goblin", "sword",   "the",   "north",
                                                    "glows",  "ancient", "HP:42", "déjà"};

// One word's SGR: a colour of one of the three kinds, now and then with an attribute.
std::string sgr_for(std::mt19937& random) {
    std::uniform_int_distribution<int> pick(0, 255);
    const int kind = pick(random) % 3;
    std::string sgr;
    if (kind == 0) sgr = fmt::format("\x1b[{}m", 30 + pick(random) % 8);
    if (kind == 1) sgr = fmt::format("\x1b[38;5;{}m", pick(random));
    if (kind == 2)
        sgr = fmt::format("\x1b[38;2;{};{};{}m", pick(random), pick(random), pick(random));
    // One of these is added to every word. The last ends bold, underline and background, so an
    // attribute set by one word carries on over the next ones until that code or a full reset
    // comes.
    constexpr std::array<std::string_view, 4> kAttributes = {"\x1b[1m", "\x1b[4m", "\x1b[44m",
                                                             "\x1b[22;24;49m"};
    return sgr +
           std::string(kAttributes[static_cast<std::size_t>(pick(random)) % kAttributes.size()]);
}

/// Feeds `bytes` to a VT processor in 4 KiB chunks, each piece the runtime makes of its text to
/// `take`.
void process(std::string_view bytes, std::function<void(runtime::ReceivedPiece&)> take) {
    // The processor is local, so no style or open line carries over from one call to the next.
    connection::VtProcessor vt(tarvex_bench::joining_sink(std::move(take)),
                               std::make_shared<std::atomic<bool>>(false));
    // Cuts fall wherever 4,096 bytes end, even inside an escape sequence or a character. For
    // 10,000 bytes the pieces are 4,096, 4,096 and 1,808, as substr shortens the last.
    for (std::size_t at = 0; at < bytes.size(); at += kChunkBytes) {
        vt.feed(bytes.substr(at, kChunkBytes));
        vt.end_of_chunk();
    }
}

/// One word's SGR and the word, then a space.
std::string coloured_word(std::mt19937& random, std::size_t index) {
    return sgr_for(random) + std::string(kWords[index % kWords.size()]) + ' ';
}

} // namespace

// A whole line becomes an append followed by a line end. A partial line is appended without one
// and so leaves the row open, until an end-of-partial piece drops it. Other kinds of piece give no
// update.
std::vector<BufferUpdate> buffer_updates(std::string_view bytes) {
    std::vector<BufferUpdate> updates;
    process(bytes, [&updates](runtime::ReceivedPiece& event) {
        if (const auto* line = std::get_if<connection::ReceivedLine>(&event)) {
            updates.push_back({BufferUpdateKind::Append, 0, line->line});
            updates.push_back({BufferUpdateKind::EndLine, 0, nullptr});
        } else if (const auto* partial = std::get_if<connection::PartialLine>(&event)) {
            updates.push_back({BufferUpdateKind::Append, 0, partial->line});
        } else if (std::holds_alternative<connection::EndPartialLine>(event)) {
            updates.push_back({BufferUpdateKind::DropOpenLine, 0, nullptr});
        }
    });
    return updates;
}

std::vector<tarvex_core::session::SharedLine> received_lines(std::string_view bytes) {
    std::vector<tarvex_core::session::SharedLine> lines;
    process(bytes, [&lines](runtime::ReceivedPiece& event) {
        if (auto* line = std::get_if<connection::ReceivedLine>(&event)) {
            // The piece arrives by non-const reference, so its line can be moved out instead of
            // sharing it.
            lines.push_back(std::move(line->line));
        }
    });
    return lines;
}

std::string dense_sgr_stream(std::size_t rows, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string stream;
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t word = 0; word < kWordsPerRow; ++word) {
            // Adding the row shifts the words by one per line: row 0 starts with "goblin", row 1
            // with "sword". The 24 words are three rounds of the list.
            stream += coloured_word(random, row + word);
        }
        // The reset stands before the line end so that no colour or attribute leaks into the next
        // row.
        stream += "\x1b[0m\r\n";
    }
    return stream;
}

std::string plain_text(std::size_t text_bytes) {
    std::string text;
    // Stops after the word that reaches the size, so the text can run a few bytes over: asking for
    // 10 gives "goblin sword ", 13 bytes.
    for (std::size_t word = 0; text.size() < text_bytes; ++word) {
        text += kWords[word % kWords.size()];
        text += ' ';
    }
    return text;
}

std::string dense_sgr_text(std::size_t text_bytes, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::string stream;
    std::size_t text = 0;
    for (std::size_t word = 0; text < text_bytes; ++word) {
        // Counts the word and its space but not the escapes, so the returned string is longer than
        // `text_bytes`. The visible text is the same as plain_text gives for that size.
        text += kWords[word % kWords.size()].size() + 1;
        stream += coloured_word(random, word);
    }
    return stream;
}

} // namespace tarvex_bench
