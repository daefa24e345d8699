/*
 * Carries SIGTERM from the signal handler to the Qt event loop through a pipe. The pipe is opened
 * before the handler is installed, so the handler has a descriptor to write to. A byte written
 * before the notifier exists waits in the pipe and ends the loop once it runs.
 */
#include "entry/session_end.hpp"

#include "logging/log.hpp"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>

namespace tarvex_app::entry {
namespace {

namespace logging = tarvex_platform::logging;

constexpr logging::Target kLog{"tarvex_app::entry"};

// The signal handler may only write to a pipe; the event loop reads the other end.
std::array<int, 2> session_end_pipe = {-1, -1};

extern "C" void on_session_end(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(session_end_pipe[1], &byte, 1);
}

} // namespace

void catch_session_end() {
    if (session_end_pipe[0] >= 0) return;
    // Non-blocking at both ends: a full pipe cannot stall the handler, and the draining read
    // returns -1 once the pipe is empty instead of hanging the event loop.
    if (pipe2(session_end_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction action = {};
    action.sa_handler = on_session_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

void quit_on_session_end(QObject& owner) {
    if (session_end_pipe[0] < 0) return;
    auto* notifier = new QSocketNotifier(session_end_pipe[0], QSocketNotifier::Read, &owner);
    QObject::connect(notifier, &QSocketNotifier::activated, &owner, [] {
        char byte = 0;
        while (read(session_end_pipe[0], &byte, 1) > 0) {
        }
        logging::info(kLog, "the desktop session is ending; closing");
        QCoreApplication::exit(0);
    });
}

} // namespace tarvex_app::entry
