#pragma once

#include <boost/asio/ip/address.hpp>

#include <cstdint>
#include <string_view>

// The program's own listeners on this machine (its script inspectors) are out of every script's
// reach, whatever the script was granted: a script that reached one could drive another
// session's scripts with all of that session's rights.

namespace tarvex_platform::http {

/// Marks `port` as one of the program's own listeners while it lives. Every listener the program
/// opens holds one for as long as it listens. Any thread.
class OwnListener {
public:
    explicit OwnListener(std::uint16_t port);
    ~OwnListener();
    OwnListener(const OwnListener&) = delete;
    OwnListener& operator=(const OwnListener&) = delete;

private:
    std::uint16_t port_;
};

/// Whether connecting to `address` and `port` reaches one of the program's own listeners: the
/// port is one of theirs and the address is this machine's loopback or the unspecified address
/// (which reaches loopback listeners too), in IPv4, IPv6 or the IPv4-mapped form.
[[nodiscard]] bool reaches_own_listener(const boost::asio::ip::address& address,
                                        std::uint16_t port);

/// The same for a URL host as `Url::host` serialises it: "localhost" and names below it, which
/// resolve to loopback, or an address literal ("127.0.0.1", "[::1]").
[[nodiscard]] bool host_reaches_own_listener(std::string_view host, std::uint16_t port);

} // namespace tarvex_platform::http
