/*
 * Formats floats and geometry as text for debug lines, and writes such lines to standard error.
 * The vector and rectangle texts build each component with the record form of a number.
 */
#include "view/debug_text.hpp"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace tarvex_mapview::view {

bool map_debug_enabled() { return std::getenv("TARVEX_MAP_DEBUG") != nullptr; }

void map_debug_write(const std::string& line) {
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
}

std::string short_number(float value) { return fmt::format("{}", value); }

std::string record_number(float value) {
    std::string text = short_number(value);
    // A point, an exponent, inf or nan already marks the text as a float: 40 becomes 40.0, while
    // 0.5, 1e+20 and nan stay as they are.
    if (text.find_first_of(".eni") == std::string::npos) text += ".0";
    return text;
}

std::string vector_text(tarvex_toolkit::element::Vector vector) {
    return fmt::format("Vector {{ x: {}, y: {} }}", record_number(vector.x),
                       record_number(vector.y));
}

std::string rectangle_text(const tarvex_toolkit::element::Rectangle& rect) {
    return fmt::format("Rectangle {{ x: {}, y: {}, width: {}, height: {} }}", record_number(rect.x),
                       record_number(rect.y), record_number(rect.width),
                       record_number(rect.height));
}

} // namespace tarvex_mapview::view
