#include "http/own_listeners.hpp"

#include "text/ascii.hpp"

#include <boost/system/error_code.hpp>

#include <mutex>
#include <set>
#include <string>

namespace tarvex_platform::http {
namespace {

std::mutex listeners_mutex;
std::multiset<std::uint16_t> listener_ports;

bool is_own_port(std::uint16_t port) {
    const std::lock_guard lock(listeners_mutex);
    return listener_ports.contains(port);
}

bool reaches_loopback(const boost::asio::ip::address& address) {
    if (address.is_v6()) {
        const boost::asio::ip::address_v6 v6 = address.to_v6();
        if (v6.is_v4_mapped()) {
            return reaches_loopback(
                boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6));
        }
    }
    return address.is_loopback() || address.is_unspecified();
}

} // namespace

OwnListener::OwnListener(std::uint16_t port) : port_(port) {
    const std::lock_guard lock(listeners_mutex);
    listener_ports.insert(port_);
}

OwnListener::~OwnListener() {
    const std::lock_guard lock(listeners_mutex);
    if (auto found = listener_ports.find(port_); found != listener_ports.end())
        listener_ports.erase(found);
}

bool reaches_own_listener(const boost::asio::ip::address& address, std::uint16_t port) {
    return reaches_loopback(address) && is_own_port(port);
}

bool host_reaches_own_listener(std::string_view host, std::uint16_t port) {
    const std::string name = text::to_ascii_lowercase(host);
    if (name == "localhost" || name.ends_with(".localhost")) return is_own_port(port);
    std::string_view literal = host;
    if (literal.size() >= 2 && literal.front() == '[' && literal.back() == ']')
        literal = literal.substr(1, literal.size() - 2);
    boost::system::error_code failure;
    const boost::asio::ip::address address =
        boost::asio::ip::make_address(std::string(literal), failure);
    return !failure && reaches_own_listener(address, port);
}

} // namespace tarvex_platform::http
