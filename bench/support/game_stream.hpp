#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tarvex_bench {

struct GameStreamOptions {
    std::size_t bytes = 1024 * 1024;
    std::uint32_t seed = 42;
    // Prompts ended by IAC GA and the odd GMCP subnegotiation; leave off when the bytes go
    // straight into the VT processor, which never sees telnet commands.
    bool telnet_commands = false;
};

/// What a busy game server sends: room descriptions, chat and combat in 16, 256 and true
/// colours, OSC 8 links, accented and emoji text, CR LF line ends and prompts. The same seed
/// gives the same bytes, so every run measures the same input.
[[nodiscard]] std::string game_stream(const GameStreamOptions& options);

/// The last line of every `game_lines` stream, so a reader knows it has seen everything.
inline constexpr std::string_view kGameLinesEnd = "The stream ends here.";

struct GameLinesOptions {
    std::size_t lines = 200'000;
    std::uint32_t seed = 42;
    /// The text of the `n`th line meant to fire a trigger (n from 0); none for a stream in
    /// which no line is meant to.
    std::function<std::string(std::size_t)> firing_text{};
    /// One line in this many is a firing line, when there are any.
    std::size_t firing_every = 100;
};

struct GameLines {
    std::string bytes;
    std::size_t firing_lines = 0;
    /// The prompts among the lines, each received as a line of its own.
    std::size_t prompts = 0;
};

/// A busy area line by line: `lines` CR LF ended lines of about 51 bytes, every other one in
/// SGR colour, a prompt ended by IAC GA every 15 to 25 lines, the firing lines among them,
/// then `kGameLinesEnd`. The same options give the same bytes.
[[nodiscard]] GameLines game_lines(const GameLinesOptions& options);

} // namespace tarvex_bench
