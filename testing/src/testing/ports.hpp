#pragma once

#include <cstdint>
#include <vector>

namespace tarvex_testing {

/// A port on 127.0.0.1 where nothing listens, so a connect is refused. The port was free a
/// moment ago; another process could take it in between, which tests accept as unlikely.
[[nodiscard]] std::uint16_t closed_port();

/// A port on 127.0.0.1 whose connects neither succeed nor fail: it listens but never
/// accepts, and its accept queue is already full, so the kernel drops further handshakes.
/// Lets a test hold a connect attempt open for as long as it likes.
class StalledPort {
public:
    StalledPort();
    ~StalledPort();
    StalledPort(const StalledPort&) = delete;
    StalledPort& operator=(const StalledPort&) = delete;

    [[nodiscard]] std::uint16_t port() const { return port_; }

private:
    int listener_ = -1;
    std::vector<int> fillers_;
    std::uint16_t port_ = 0;
};

} // namespace tarvex_testing
