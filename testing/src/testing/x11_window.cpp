#include "testing/x11_window.hpp"

#include "testing/child_process.hpp"
#include "text/ascii.hpp"

#include <X11/Xlib.h>

#include <charconv>
#include <sstream>

namespace tarvex_testing {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;

std::vector<std::pair<std::string, std::string>> on(const std::string& display) {
    return {{"DISPLAY", display}};
}

std::optional<long> number_in(std::string_view text) {
    text = tarvex_platform::text::trim_ascii_white_space(text);
    int base = 10;
    if (text.starts_with("0x")) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    const auto [end, failure] =
        std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

Result<std::vector<std::string>> visible_windows_of(const std::string& display, pid_t pid) {
    // xdotool search ends with code 1 when nothing matches, which run_tool reports as a
    // failure; asking through the shell keeps "none yet" apart from a real failure.
    auto found = run_tool("sh",
                          {"-c", "xdotool search --onlyvisible --pid " + std::to_string(pid) +
                                     "; code=$?; [ $code -le 1 ] || exit $code"},
                          on(display));
    if (!found) return std::unexpected(std::move(found.error()));
    std::vector<std::string> windows;
    std::istringstream lines(*found);
    for (std::string line; std::getline(lines, line);) {
        if (!tarvex_platform::text::trim_ascii_white_space(line).empty())
            windows.emplace_back(tarvex_platform::text::trim_ascii_white_space(line));
    }
    return windows;
}

Result<WindowGeometry> window_geometry(const std::string& display, const std::string& window) {
    auto shell = run_tool("xdotool", {"getwindowgeometry", "--shell", window}, on(display));
    if (!shell) return std::unexpected(std::move(shell.error()));
    WindowGeometry geometry;
    int seen = 0;
    std::istringstream lines(*shell);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string_view key = std::string_view(line).substr(0, equals);
        const std::optional<long> value = number_in(std::string_view(line).substr(equals + 1));
        if (!value) continue;
        for (auto [name, field] :
             {std::pair{"X", &geometry.x}, std::pair{"Y", &geometry.y},
              std::pair{"WIDTH", &geometry.width}, std::pair{"HEIGHT", &geometry.height}}) {
            if (key == name) {
                *field = static_cast<int>(*value);
                ++seen;
            }
        }
    }
    if (seen != 4) return std::unexpected(Error("xdotool gave no full geometry: " + *shell));
    return geometry;
}

Result<std::string> window_property(const std::string& display, const std::string& window,
                                    std::string_view name) {
    auto printed = run_tool("xprop", {"-id", window, std::string(name)}, on(display));
    if (!printed) return std::unexpected(std::move(printed.error()));
    const std::size_t equals = printed->find('=');
    if (equals == std::string::npos) {
        return std::unexpected(Error("the window has no " + std::string(name) + ": " + *printed));
    }
    return std::string(tarvex_platform::text::trim_ascii_white_space(
        std::string_view(*printed).substr(equals + 1)));
}

bool motif_hints_say_undecorated(std::string_view hints) {
    // flags, functions, decorations, input mode, status; bit 1 of flags: decorations given.
    constexpr long kDecorationsGiven = 0x2;
    std::vector<long> fields;
    while (!hints.empty()) {
        const std::size_t comma = hints.find(',');
        const std::optional<long> value = number_in(hints.substr(0, comma));
        if (!value) return false;
        fields.push_back(*value);
        hints = comma == std::string_view::npos ? std::string_view() : hints.substr(comma + 1);
    }
    return fields.size() >= 3 && (fields[0] & kDecorationsGiven) != 0 && fields[2] == 0;
}

Result<void> click_in_window(const std::string& display, const std::string& window, int x, int y) {
    auto clicked = run_tool(
        "xdotool",
        {"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"},
        on(display));
    if (!clicked) return std::unexpected(std::move(clicked.error()));
    return {};
}

Result<void> press_keys(const std::string& display, const std::vector<std::string>& keys) {
    std::vector<std::string> arguments{"key"};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    auto pressed = run_tool("xdotool", arguments, on(display));
    if (!pressed) return std::unexpected(std::move(pressed.error()));
    return {};
}

Result<void> request_window_close(const std::string& display, const std::string& window) {
    const auto id = number_in(window);
    if (!id) return std::unexpected(Error("not a window id: " + window));
    Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return std::unexpected(Error("cannot open display " + display));
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = static_cast<Window>(*id);
    event.xclient.message_type = XInternAtom(connection, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(connection, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const Status sent =
        XSendEvent(connection, static_cast<Window>(*id), False, NoEventMask, &event);
    XCloseDisplay(connection);
    if (sent == 0) return std::unexpected(Error("cannot send the close request to " + window));
    return {};
}

} // namespace tarvex_testing
