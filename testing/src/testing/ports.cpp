/*
 * Provides loopback ports that misbehave in a chosen way, using raw sockets. Both kinds start from
 * a listener on a port the kernel picks: one is closed at once so that connects are refused, the
 * other is kept open with its queue filled so that connects hang.
 */
#include "testing/ports.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace tarvex_testing {

namespace {

// Queued handshakes tried before the queue must be full; Linux fills it after backlog + 1.
constexpr int kMaxFillers = 64;

// Port and address go in network byte order. Port 0 asks the kernel to choose a free one at bind.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// The caller owns the returned descriptor. Close-on-exec keeps programs started by the test from
// inheriting it and holding the port open.
int listening_socket(int backlog) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) throw std::runtime_error("socket failed");
    sockaddr_in address = loopback(0);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, backlog) != 0) {
        ::close(socket);
        throw std::runtime_error("bind or listen on 127.0.0.1 failed");
    }
    return socket;
}

// Works only on a bound socket, as the kernel's choice is not known before that.
std::uint16_t port_of(int socket) {
    sockaddr_in address{};
    socklen_t size = sizeof address;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("getsockname failed");
    }
    return ntohs(address.sin_port);
}

} // namespace

std::uint16_t closed_port() {
    const int socket = listening_socket(1);
    const std::uint16_t port = port_of(socket);
    ::close(socket);
    return port;
}

// Members are initialised in the order the class declares them, so listener_ must stay declared
// before port_, which is read from it.
StalledPort::StalledPort() : listener_(listening_socket(0)), port_(port_of(listener_)) {
    // Connect without waiting until a handshake is left pending: from then on the queue is
    // full and every later connect hangs.
    for (int i = 0; i < kMaxFillers; ++i) {
        const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (socket < 0) break;
        // Stored before connecting, so the descriptor is kept whatever connect returns; closing a
        // filler early could free its place in the queue.
        fillers_.push_back(socket);
        sockaddr_in address = loopback(port_);
        if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 &&
            errno == EINPROGRESS) {
            return;
        }
    }
    throw std::runtime_error("could not fill the accept queue of a stalled port");
}

// Keep the object alive while connects must hang: once the listener is closed, nothing holds the
// port.
StalledPort::~StalledPort() {
    for (const int socket : fillers_)
        ::close(socket);
    ::close(listener_);
}

} // namespace tarvex_testing
