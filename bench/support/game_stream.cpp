/*
 * Generates server output for benchmarks in two shapes. The first mixes colours, links, multi-byte
 * words and prompts at random until a byte count is reached; the second writes a set number of
 * lines, with trigger-firing lines and prompts at known rates, and reports how many of both it
 * wrote. Both draw from a generator seeded by the options, so the order and number of draws are
 * part of the output.
 */
#include "support/game_stream.hpp"

#include <fmt/format.h>

#include <iterator>
#include <random>
#include <string_view>

namespace tarvex_bench {

std::string game_stream(const GameStreamOptions& options) {
    std::mt19937 random(options.seed);
    // Written as UTF-8 bytes, with characters of two, three and four bytes among the plain ASCII
    // words.
    const std::string_view words[] = {"the",
                                      "goblin",
                                      "caf\xC3\xA9",
                                      "\xE2\x80\x94",
                                      "north",
                                      "sword",
                                      "\xF0\x9F\x97\xA1",
                                      "gl\xC3\xB6wing",
                                      "hits",
                                      "you",
                                      "\xE6\x9D\xB1\xE4\xBA\xAC",
                                      "tavern"};
    std::string stream;
    // The size is checked between rounds, so the last round runs past it. One round adds far less
    // than 1,024 bytes, so the string never has to grow.
    stream.reserve(options.bytes + 1024);
    while (stream.size() < options.bytes) {
        switch (random() % 6) {
        case 0:
            stream += fmt::format("\x1B[1;3{}m", random() % 8);
            break;
        case 1:
            stream += fmt::format("\x1B[38;5;{}m", random() % 256);
            break;
        case 2:
            stream += fmt::format("\x1B[38;2;{};{};{}m\x1B[48;2;{};{};{}m", random() % 256,
                                  random() % 256, random() % 256, random() % 64, random() % 64,
                                  random() % 64);
            break;
        case 3:
            // OSC 8 opens a link with its target, then comes the visible text, and the same
            // sequence with an empty target closes it.
            stream += "\x1B]8;;send:look%20north\x1B\\north\x1B]8;;\x1B\\ ";
            break;
        case 4:
            stream += "\x1B]8;;https://example.test/help\x1B\\help\x1B]8;;\x1B\\ ";
            break;
        default:
            stream += "\x1B[0m";
            break;
        }
        const int count = 3 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            stream += words[random() % std::size(words)];
            stream += ' ';
        }
        // About one round in three ends the line, so a line often holds several rounds with
        // different styles.
        if (random() % 3 == 0) stream += "\r\n";
        if (random() % 40 == 0) {
            stream += "\x1B[32m<100hp 50mv>\x1B[0m ";
            if (options.telnet_commands) stream += "\xFF\xF9";
        }
        // The option is tested first, so without telnet commands this draw is not made. The two
        // settings therefore give different streams for one seed, not the same text with commands
        // added.
        if (options.telnet_commands && random() % 200 == 0) {
            // The literal is split because the C of "Char" is a hex digit and would otherwise be
            // read as part of the escape before it.
            stream += "\xFF\xFA\xC9"
                      "Char.Vitals {\"hp\":100,\"maxhp\":120,\"mv\":50}\xFF\xF0";
        }
    }
    return stream;
}

namespace {

// Room, combat and chat lines of 36 to 47 bytes once the number is in.
constexpr std::string_view kLineFormats[] = {
    "The goblin hits you with a rusty blade for {}.",
    "You parry the troll's clumsy swing at you ({}).",
    "[Newbie] Hilde: where is the orc lair, {} east?",
    "A hooded figure walks in from the north ({}).",
    "Obvious exits: north, east, south and {} down.",
    "Your sword glows softly in the dark room {}.",
};

std::string game_line_text(std::mt19937& random, std::size_t line) {
    const std::string_view format = kLineFormats[random() % std::size(kLineFormats)];
    // The modulo keeps the number to three digits at most, which bounds the line length. A format
    // picked at run time is not checked at compile time, so each entry must be valid for one
    // argument.
    return fmt::format(fmt::runtime(format), line % 1000);
}

} // namespace

GameLines game_lines(const GameLinesOptions& options) {
    constexpr int kFewestLinesPerPrompt = 15;
    constexpr int kPromptSpread = 11;
    std::mt19937 random(options.seed);
    GameLines stream;
    // A coloured line of 47 bytes takes 7 for the colour, 4 for the reset and 2 for the line end:
    // 60 in all.
    constexpr std::size_t kLongestLineBytes = 64;
    stream.bytes.reserve(options.lines * kLongestLineBytes);
    int until_prompt = kFewestLinesPerPrompt;
    for (std::size_t line = 0; line < options.lines; ++line) {
        const bool fires = options.firing_text && line % options.firing_every == 0;
        const std::string text =
            fires ? options.firing_text(stream.firing_lines++) : game_line_text(random, line);
        if (line % 2 == 0) {
            stream.bytes += fmt::format("\x1B[1;3{}m{}\x1B[0m\r\n", 1 + random() % 7, text);
        } else {
            stream.bytes += text;
            stream.bytes += "\r\n";
        }
        // The first prompt follows the 15th line. After that the gap is 15 plus 0 to 10 lines.
        if (--until_prompt > 0) continue;
        stream.bytes += fmt::format("<{}hp {}mv> \xFF\xF9", 100 + random() % 900, random() % 300);
        ++stream.prompts;
        until_prompt = kFewestLinesPerPrompt + static_cast<int>(random() % kPromptSpread);
    }
    // Comes on top of the requested number of lines and is counted in neither total.
    stream.bytes += kGameLinesEnd;
    stream.bytes += "\r\n";
    return stream;
}

} // namespace tarvex_bench
