/*
 * Names the byte values that the telnet and MSDP code compares against and writes.
 */
#pragma once

#include <cstdint>

// Telnet command and option numbers (RFC 854, 855, 857, 858, 885) and the MUD protocols
// carried over telnet (MSDP, MSSP, GMCP).
namespace tarvex_core::session::connection {

constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kGa = 249;
constexpr std::uint8_t kEl = 248;
constexpr std::uint8_t kEc = 247;
constexpr std::uint8_t kAyt = 246;
constexpr std::uint8_t kAo = 245;
constexpr std::uint8_t kIp = 244;
constexpr std::uint8_t kBrk = 243;
constexpr std::uint8_t kDm = 242;
constexpr std::uint8_t kNop = 241;
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kEor = 239;

// Option numbers are a separate space from the commands above and the markers below: 1 is ECHO
// here and MSDP_VAR there, so only the position in the stream tells them apart.
constexpr std::uint8_t kOptionEcho = 1;
constexpr std::uint8_t kOptionSga = 3;
constexpr std::uint8_t kOptionEor = 25;
constexpr std::uint8_t kOptionMsdp = 69;
constexpr std::uint8_t kOptionMssp = 70;
constexpr std::uint8_t kOptionGmcp = 201;

constexpr std::uint8_t kMsdpVar = 1;
constexpr std::uint8_t kMsdpVal = 2;
constexpr std::uint8_t kMsdpTableOpen = 3;
constexpr std::uint8_t kMsdpTableClose = 4;
constexpr std::uint8_t kMsdpArrayOpen = 5;
constexpr std::uint8_t kMsdpArrayClose = 6;

} // namespace tarvex_core::session::connection
