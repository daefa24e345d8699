#pragma once

#include "map/map_json.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

// What the two readers make of one text, as a word a table can hold: "read", or the error.
namespace tarvex_cloud::map::testing {

template <typename T> std::string text_outcome(std::string_view text) {
    auto read = map_from_text<T>(text);
    return read ? "read" : read.error().message();
}

template <typename T> std::string value_outcome(std::string_view text) {
    auto value = parse_answer(text);
    if (!value) return "unparsed: " + value.error().message();
    auto read = map_from_value<T>(*value);
    return read ? "read" : read.error().message();
}

/// The message without the " at line L column C" the text reader adds at its end.
inline std::string without_position(const std::string& message) {
    const std::size_t at = message.rfind(" at line ");
    if (at == std::string::npos) return message;
    std::string_view rest = std::string_view(message).substr(at + 9);
    const auto skip_number = [&rest] {
        const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
        rest.remove_prefix(digits);
        return digits > 0;
    };
    if (!skip_number() || !rest.starts_with(" column ")) return message;
    rest.remove_prefix(8);
    if (!skip_number() || !rest.empty()) return message;
    return message.substr(0, at);
}

/// Reads `text` with both readers; they must agree on the record, and the record must come
/// back from its own pretty and compact text.
template <typename T>::testing::AssertionResult reads_alike(std::string_view text, T* out) {
    auto from_text = map_from_text<T>(text);
    if (!from_text) return ::testing::AssertionFailure() << "text: " << from_text.error().message();
    auto value = parse_answer(text);
    if (!value) return ::testing::AssertionFailure() << "parse: " << value.error().message();
    auto from_value = map_from_value<T>(*value);
    if (!from_value) {
        return ::testing::AssertionFailure() << "value: " << from_value.error().message();
    }
    if (!(*from_text == *from_value)) return ::testing::AssertionFailure() << "readers differ";
    for (const MapTextForm form : {MapTextForm::Pretty, MapTextForm::Compact}) {
        auto again = map_from_text<T>(map_to_text(*from_text, form));
        if (!again || !(*again == *from_text)) {
            return ::testing::AssertionFailure()
                   << "does not read back: " << map_to_text(*from_text, form);
        }
    }
    if (out != nullptr) *out = *from_text;
    return ::testing::AssertionSuccess();
}

/// One text given to both readers: "read", or the error both give (the text reader's without
/// its position); `text_message` when the text reader differs.
struct ReadingCase {
    std::string name;
    std::string text;
    std::string message;
    std::string text_message = "";
};

/// Checks each case with both readers; a text both read must also read back alike.
template <typename T> void expect_readings(std::span<const ReadingCase> cases) {
    for (const ReadingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(value_outcome<T>(c.text), c.message);
        const std::string from_text = c.text_message.empty() ? c.message : c.text_message;
        EXPECT_EQ(without_position(text_outcome<T>(c.text)), from_text);
        if (c.message == "read" && c.text_message.empty()) {
            EXPECT_TRUE(reads_alike<T>(c.text, nullptr));
        }
    }
}

} // namespace tarvex_cloud::map::testing
