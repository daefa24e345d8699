/*
 * Decides whether an IP address belongs to this machine or to a non-public range. Host text is
 * parsed into raw bytes first, and IPv6 forms that carry an IPv4 address are judged by the IPv4
 * rules.
 */
#include "url/internal_address.hpp"

#include <boost/asio/ip/address.hpp>

#include <algorithm>
#include <string>

namespace tarvex_platform::url {
namespace {

// at + 3 must stay within the 16 bytes; the callers pass 12 or 2.
std::array<std::uint8_t, 4> embedded_ipv4(const std::array<std::uint8_t, 16>& address,
                                          std::size_t at) {
    return {address[at], address[at + 1], address[at + 2], address[at + 3]};
}

bool starts_with_bytes(const std::array<std::uint8_t, 16>& address,
                       std::initializer_list<std::uint8_t> prefix) {
    return std::equal(prefix.begin(), prefix.end(), address.begin());
}

} // namespace

bool is_internal_ipv4(const std::array<std::uint8_t, 4>& address) {
    const std::uint8_t a = address[0];
    const std::uint8_t b = address[1];
    if (a == 0 || a == 10 || a == 127 || a >= 224) return true;
    // The mask keeps the upper four bits, so b from 16 to 31 matches: 31 & 0xF0 is 16, while 32 &
    // 0xF0 is 32.
    if (a == 172 && (b & 0xF0) == 16) return true;
    if (a == 192 && b == 168) return true;
    if (a == 169 && b == 254) return true;
    // The upper two bits select b from 64 to 127.
    if (a == 100 && (b & 0xC0) == 64) return true;
    return false;
}

bool is_internal_ipv6(const std::array<std::uint8_t, 16>& address) {
    const auto zero_through = [&](std::size_t end) {
        return std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(end),
                           [](std::uint8_t byte) { return byte == 0; });
    };
    // ::/96 holds :: and ::1 as well as the compatible forms.
    if (zero_through(12)) {
        if (zero_through(16)) return true;
        if (zero_through(15) && address[15] == 1) return true;
        return is_internal_ipv4(embedded_ipv4(address, 12));
    }
    if (zero_through(10) && address[10] == 0xFF && address[11] == 0xFF) {
        return is_internal_ipv4(embedded_ipv4(address, 12));
    }
    if (starts_with_bytes(address, {0x00, 0x64, 0xFF, 0x9B, 0, 0, 0, 0, 0, 0, 0, 0})) {
        return is_internal_ipv4(embedded_ipv4(address, 12));
    }
    // In this form the IPv4 address follows the first two bytes: 2002:7f00:1:: carries 127.0.0.1.
    if (address[0] == 0x20 && address[1] == 0x02)
        return is_internal_ipv4(embedded_ipv4(address, 2));
    // Masking the lowest bit matches both fc and fd.
    if ((address[0] & 0xFE) == 0xFC) return true;
    if (address[0] == 0xFE && (address[1] & 0x80) == 0x80) return true; // fe80::/10, fec0::/10
    return address[0] == 0xFF;
}

std::optional<bool> internal_host_literal(std::string_view host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    boost::system::error_code error;
    const boost::asio::ip::address address =
        boost::asio::ip::make_address(std::string(host), error);
    // Nothing means "not an address", which callers must keep apart from false, a public address.
    if (error) return std::nullopt;
    if (address.is_v4()) return is_internal_ipv4(address.to_v4().to_bytes());
    return is_internal_ipv6(address.to_v6().to_bytes());
}

} // namespace tarvex_platform::url
