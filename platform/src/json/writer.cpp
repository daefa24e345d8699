#include "json/writer.hpp"

#include "json/float_text.hpp"

#include <fmt/format.h>

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>

namespace tarvex_platform::json {
namespace {

constexpr std::size_t kIndentWidth = 2;
constexpr std::size_t kIntegerBufferSize = 24;

// The escape written for each byte below 0x80 that cannot appear as itself; empty for the
// rest. Control characters without a short form become \u00XX with lower-case digits.
constexpr std::array<std::string_view, 0x80> make_escapes() {
    std::array<std::string_view, 0x80> escapes{};
    constexpr std::array<std::string_view, 0x20> kControls = {
        "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
        "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
        "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
        "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f"};
    for (std::size_t byte = 0; byte < kControls.size(); ++byte)
        escapes[byte] = kControls[byte];
    escapes['"'] = "\\\"";
    escapes['\\'] = "\\\\";
    return escapes;
}
constexpr std::array<std::string_view, 0x80> kEscapes = make_escapes();

std::string_view non_finite_name(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

} // namespace

Writer::Writer(WriterOptions options) : options_(options) {}

void Writer::begin_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (level_has_entries_.empty()) return;
    if (level_has_entries_.back()) out_ += ',';
    level_has_entries_.back() = true;
    if (options_.layout == Layout::Compact) return;
    out_ += '\n';
    out_.append(level_has_entries_.size() * kIndentWidth, ' ');
}

void Writer::begin_container(char bracket) {
    begin_value();
    out_ += bracket;
    level_has_entries_.push_back(false);
}

void Writer::end_container(char bracket) {
    assert(!level_has_entries_.empty() && !after_key_);
    const bool had_entries = level_has_entries_.back();
    level_has_entries_.pop_back();
    if (had_entries && options_.layout == Layout::Pretty) {
        out_ += '\n';
        out_.append(level_has_entries_.size() * kIndentWidth, ' ');
    }
    out_ += bracket;
}

void Writer::write_null() {
    begin_value();
    out_ += "null";
}

void Writer::write_bool(bool value) {
    begin_value();
    out_ += value ? "true" : "false";
}

void Writer::write_signed(std::int64_t value) {
    begin_value();
    std::array<char, kIntegerBufferSize> digits{};
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    assert(ec == std::errc{});
    out_.append(digits.data(), end);
}

void Writer::write_unsigned(std::uint64_t value) {
    begin_value();
    std::array<char, kIntegerBufferSize> digits{};
    auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    assert(ec == std::errc{});
    out_.append(digits.data(), end);
}

// Whether a float can be written as a number; a non-finite one is written as null or recorded
// as the writer's failure.
bool Writer::accept_float(bool finite, std::string_view shown) {
    if (finite) return true;
    if (options_.non_finite_floats == NonFiniteFloats::Refuse && !error_) {
        error_ = Error(fmt::format("cannot write the non-finite float {} as JSON", shown));
    }
    // A refused float still takes its place, so the document's shape stays whole and the
    // caller's later end_object or end_array stays valid; `finish` reports the refusal.
    write_null();
    return false;
}

void Writer::write_double(double value) {
    if (!accept_float(std::isfinite(value), non_finite_name(value))) return;
    begin_value();
    append_double(out_, value);
}

void Writer::write_float(float value) {
    if (!accept_float(std::isfinite(value), non_finite_name(value))) return;
    begin_value();
    append_float(out_, value);
}

void Writer::write_string(std::string_view text) {
    begin_value();
    append_escaped(text);
}

void Writer::append_escaped(std::string_view text) {
    out_ += '"';
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= kEscapes.size() || kEscapes[byte].empty()) continue;
        out_.append(text.data() + run, i - run);
        out_ += kEscapes[byte];
        run = i + 1;
    }
    out_.append(text.data() + run, text.size() - run);
    out_ += '"';
}

void Writer::begin_array() { begin_container('['); }
void Writer::end_array() { end_container(']'); }
void Writer::begin_object() { begin_container('{'); }
void Writer::end_object() { end_container('}'); }

void Writer::write_key(std::string_view name) {
    assert(!level_has_entries_.empty() && !after_key_);
    begin_value();
    append_escaped(name);
    out_ += options_.layout == Layout::Pretty ? ": " : ":";
    after_key_ = true;
}

Result<std::string> Writer::finish() && {
    assert(level_has_entries_.empty() && "a container was left open");
    if (error_) return std::unexpected(std::move(*error_));
    return std::move(out_);
}

} // namespace tarvex_platform::json
