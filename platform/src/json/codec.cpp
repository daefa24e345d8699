#include "json/codec.hpp"

#include <cmath>

namespace tarvex_platform::json {
namespace {

constexpr std::string_view kDoubleName = "f64";
constexpr std::string_view kFloatName = "f32";

// Halfway between the largest float and the next power of two: from here on a double rounds
// to infinity when narrowed.
constexpr double kFloatOverflowThreshold = 0x1.ffffffp127;

} // namespace

namespace detail {

std::optional<Found> found_number(const Number& number) {
    switch (number.kind) {
    case NumberKind::Unsigned:
        return Found::of_unsigned(number.unsigned_value);
    case NumberKind::Signed:
        return Found::of_signed(number.signed_value);
    case NumberKind::Float:
        break;
    }
    const std::optional<double> value = number_to_double(number);
    if (!value) return std::nullopt;
    return Found::of_float(*value);
}

float narrow_to_float(double value) {
    if (std::fabs(value) >= kFloatOverflowThreshold) {
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(value));
    }
    return static_cast<float>(value);
}

} // namespace detail

Result<void> Codec<double>::read(Reader& reader, double& out) {
    auto kind = reader.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != ValueKind::Number) return std::unexpected(reader.invalid_type(kDoubleName));
    auto number = reader.read_number();
    if (!number) return std::unexpected(std::move(number.error()));
    const std::optional<double> value = number_to_double(*number);
    if (!value) return std::unexpected(reader.error("number out of range"));
    out = *value;
    return {};
}

Result<void> Codec<double>::read(const Value& value, double& out) {
    const std::optional<double> number = value.as_f64();
    if (!number) return std::unexpected(Error(invalid_type_message(found_in(value), kDoubleName)));
    out = *number;
    return {};
}

Result<void> Codec<float>::read(Reader& reader, float& out) {
    auto kind = reader.peek();
    if (!kind) return std::unexpected(std::move(kind.error()));
    if (*kind != ValueKind::Number) return std::unexpected(reader.invalid_type(kFloatName));
    auto number = reader.read_number();
    if (!number) return std::unexpected(std::move(number.error()));
    const std::optional<float> value = number_to_float(*number);
    if (!value) return std::unexpected(reader.error("number out of range"));
    out = *value;
    return {};
}

// A tree holds 64-bit numbers already; narrowing them never fails, out of range is infinity.
Result<void> Codec<float>::read(const Value& value, float& out) {
    const std::optional<double> number = value.as_f64();
    if (!number) return std::unexpected(Error(invalid_type_message(found_in(value), kFloatName)));
    out = detail::narrow_to_float(*number);
    return {};
}

} // namespace tarvex_platform::json
