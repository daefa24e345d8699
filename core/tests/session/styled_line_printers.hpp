#pragma once

#include "session/styled_line.hpp"

#include <ostream>
#include <variant>

// Readable test failure output for line values.
namespace tarvex_core::session {

inline void PrintTo(const Color& color, std::ostream* out) {
    std::visit(
        [out](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, Color::Ansi>) {
                *out << "Ansi(" << int{c.index} << (c.bold ? ",bold)" : ")");
            } else if constexpr (std::is_same_v<T, Color::Rgb>) {
                *out << "Rgb(" << int{c.r} << "," << int{c.g} << "," << int{c.b} << ")";
            } else if constexpr (std::is_same_v<T, Color::DefaultForeground>) {
                *out << (c.bold ? "DefaultForeground(bold)" : "DefaultForeground");
            } else if constexpr (std::is_same_v<T, Color::DefaultBackground>) {
                *out << "DefaultBackground";
            } else if constexpr (std::is_same_v<T, Color::Echo>) {
                *out << "Echo";
            } else if constexpr (std::is_same_v<T, Color::Output>) {
                *out << "Output";
            } else {
                *out << "Warn";
            }
        },
        color.value);
}

inline void PrintTo(const Style& style, std::ostream* out) {
    *out << "{";
    PrintTo(style.fg, out);
    *out << " on ";
    PrintTo(style.bg, out);
    *out << "}";
}

inline void PrintTo(const StyleSpan& span, std::ostream* out) {
    PrintTo(span.style, out);
    *out << "[" << span.start << "," << span.end << ")";
}

inline void PrintTo(const LinkTarget& target, std::ostream* out) {
    std::visit(
        [out](const auto& t) {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, LinkTarget::Url>) {
                *out << "Url(" << t.url.str() << ")";
            } else if constexpr (std::is_same_v<T, LinkTarget::ServerCommand>) {
                *out << "ServerCommand(" << t.command.str() << ")";
            } else if constexpr (std::is_same_v<T, LinkTarget::ScriptCommand>) {
                *out << "ScriptCommand(" << t.command.str() << ")";
            } else {
                *out << "ScriptCallback(" << t.session_id << "," << t.callback_id << ")";
            }
        },
        target.value);
}

inline void PrintTo(const LinkSpan& link, std::ostream* out) {
    PrintTo(link.target, out);
    *out << "[" << link.start << "," << link.end << ")";
}

inline void PrintTo(const StyledLine& line, std::ostream* out) {
    *out << "\"" << line.text << "\" spans";
    for (const StyleSpan& span : line.spans) {
        *out << " ";
        PrintTo(span, out);
    }
    *out << " links";
    for (const LinkSpan& link : line.links) {
        *out << " ";
        PrintTo(link, out);
    }
    if (line.raw) *out << " raw \"" << *line.raw << "\"";
}

} // namespace tarvex_core::session
