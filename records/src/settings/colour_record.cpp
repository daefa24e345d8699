#include "settings/colour_record.hpp"

#include "variant/overloaded.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <string_view>

namespace tarvex_records::settings {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;
using tarvex_platform::variant::Overloaded;
using tarvex_records::terminal_text::Color;

constexpr std::array<std::string_view, 8> kAnsiNames = {"black", "red",     "green", "yellow",
                                                        "blue",  "magenta", "cyan",  "white"};
constexpr std::string_view kNoColorShape =
    "data did not match any variant of untagged enum ColorWire";
constexpr std::uint64_t kMaxChannel = 255;

json::Value role(std::string_view name) { return json::Value(name); }

std::optional<std::uint8_t> ansi_index(std::string_view name) {
    const auto found = std::ranges::find(kAnsiNames, name);
    if (found == kAnsiNames.end()) return std::nullopt;
    return static_cast<std::uint8_t>(found - kAnsiNames.begin());
}

// An integer member from 0 to 255; floats never fit, even whole ones.
std::optional<std::uint8_t> channel(const json::Object& object, std::string_view key) {
    const json::Value* value = object.find(key);
    if (value == nullptr || value->number_kind() == json::NumberKind::Float) return std::nullopt;
    const std::optional<std::uint64_t> number = value->as_u64();
    if (!number || *number > kMaxChannel) return std::nullopt;
    return static_cast<std::uint8_t>(*number);
}

std::optional<ColorWire> rgb_shape(const json::Object& object) {
    const auto r = channel(object, "r");
    const auto g = channel(object, "g");
    const auto b = channel(object, "b");
    if (!r || !g || !b) return std::nullopt;
    return ColorWire{ColorWire::Rgb{*r, *g, *b}};
}

std::optional<ColorWire> ansi_bold_shape(const json::Object& object) {
    const json::Value* color = object.find("color");
    const json::Value* bold = object.find("bold");
    if (color == nullptr || bold == nullptr) return std::nullopt;
    const std::string* name = color->as_string();
    const std::optional<bool> flag = bold->as_bool();
    if (name == nullptr || !flag) return std::nullopt;
    return ColorWire{ColorWire::AnsiBold{*name, *flag}};
}

Result<terminal_text::Color> color_from_name(const std::string& name, ColorSide side) {
    if (const auto index = ansi_index(name)) return terminal_text::Color::Ansi{*index, true};
    if (name == "echo") return terminal_text::Color::Echo{};
    if (name == "output") return terminal_text::Color::Output{};
    if (name == "warn") return terminal_text::Color::Warn{};
    if (name == "default") {
        if (side == ColorSide::Foreground) return terminal_text::Color::DefaultForeground{};
        return terminal_text::Color::DefaultBackground{};
    }
    return std::unexpected(Error("unknown color \"" + name + "\""));
}

} // namespace

json::Value color_to_script_form(const terminal_text::Color& color) {
    return std::visit(
        Overloaded{
            [](const terminal_text::Color::Ansi& ansi) {
                assert(ansi.index < kAnsiNames.size());
                json::Object object;
                object.insert_or_assign("color", kAnsiNames[ansi.index % kAnsiNames.size()]);
                object.insert_or_assign("bold", ansi.bold);
                return json::Value(std::move(object));
            },
            [](const terminal_text::Color::Rgb& rgb) {
                json::Object object;
                object.insert_or_assign("r", rgb.r);
                object.insert_or_assign("g", rgb.g);
                object.insert_or_assign("b", rgb.b);
                return json::Value(std::move(object));
            },
            [](const terminal_text::Color::Echo&) { return role("echo"); },
            [](const terminal_text::Color::Output&) { return role("output"); },
            [](const terminal_text::Color::Warn&) { return role("warn"); },
            [](const terminal_text::Color::DefaultForeground&) { return role("default"); },
            [](const terminal_text::Color::DefaultBackground&) { return role("default"); },
        },
        color.value);
}

Result<std::optional<ColorWire>> color_wire_from_script_form(const json::Value& value) {
    if (value.is_null()) return std::nullopt;
    if (const std::string* name = value.as_string()) return ColorWire{ColorWire::Name{*name}};
    if (const json::Object* object = value.as_object()) {
        if (auto rgb = rgb_shape(*object)) return rgb;
        if (auto ansi = ansi_bold_shape(*object)) return ansi;
    }
    return std::unexpected(Error(std::string(kNoColorShape)));
}

Result<terminal_text::Color> color_from_wire(const ColorWire& wire, ColorSide side) {
    if (const auto* name = std::get_if<ColorWire::Name>(&wire.value)) {
        return color_from_name(name->text, side);
    }
    if (const auto* rgb = std::get_if<ColorWire::Rgb>(&wire.value)) {
        return terminal_text::Color::Rgb{rgb->r, rgb->g, rgb->b};
    }
    const auto& ansi = std::get<ColorWire::AnsiBold>(wire.value);
    const auto index = ansi_index(ansi.color);
    if (!index) return std::unexpected(Error("unknown ANSI color \"" + ansi.color + "\""));
    return terminal_text::Color::Ansi{*index, ansi.bold};
}

json::Value style_span_to_script_form(const StyleSpan& span) {
    constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();
    json::Object object;
    object.insert_or_assign("begin", std::min(span.begin, kMaxOffset));
    object.insert_or_assign("end", std::min(span.end, kMaxOffset));
    object.insert_or_assign("fg", color_to_script_form(span.fg));
    object.insert_or_assign("bg", color_to_script_form(span.bg));
    return json::Value(std::move(object));
}

} // namespace tarvex_records::settings
