#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

} // namespace tarvex_bench
