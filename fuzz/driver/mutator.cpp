#include "driver/mutator.hpp"

#include "driver/coverage.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace tarvex_fuzz::driver {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t kMaxStackPower = 4; // up to 2^3 = 8 mutations at once
constexpr std::size_t kMaxRandomInsert = 8;
constexpr std::size_t kMaxRepeat = 64;
constexpr int kMaxByteDelta = 35;
constexpr int kBitsPerByte = 8;

// Bytes that end lines, start escapes, or sit at the edges of ASCII and UTF-8 ranges.
constexpr std::array<std::uint8_t, 22> kInterestingBytes = {
    0x00, 0x01, 0x07, 0x08, '\t', '\n', '\r', 0x1B, ' ',  '"',  '%',
    '\\', 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xE0, 0xED, 0xF4, 0xFE, 0xFF};

// Numbers at the edges of what integer and float readers hold.
constexpr std::array kInterestingNumbers = {
    "0"sv,
    "-0"sv,
    "1"sv,
    "-1"sv,
    "00"sv,
    "01"sv,
    "127"sv,
    "128"sv,
    "255"sv,
    "256"sv,
    "65535"sv,
    "65536"sv,
    "2147483647"sv,
    "2147483648"sv,
    "-2147483649"sv,
    "4294967295"sv,
    "4294967296"sv,
    "9223372036854775807"sv,
    "9223372036854775808"sv,
    "-9223372036854775808"sv,
    "-9223372036854775809"sv,
    "18446744073709551615"sv,
    "18446744073709551616"sv,
    "0.1"sv,
    "1.0"sv,
    "1E2"sv,
    "1e308"sv,
    "1e309"sv,
    "-1e309"sv,
    "4.9e-324"sv,
    "1e-400"sv,
    "3.4028235e38"sv,
    "3.5e38"sv,
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

Mutator::Mutator(std::uint64_t seed, std::vector<std::string> dictionary, std::size_t max_length)
    : random_(seed), dictionary_(std::move(dictionary)), max_length_(max_length) {}

std::size_t Mutator::below(std::size_t bound) {
    return std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
}

void Mutator::mutate(std::string& input, std::string_view other) {
    const std::size_t count = std::size_t{1} << below(kMaxStackPower);
    for (std::size_t i = 0; i < count; ++i) {
        apply(static_cast<Mutation>(below(static_cast<std::size_t>(Mutation::Count))), input,
              other);
    }
    if (input.size() > max_length_) input.resize(max_length_);
}

void Mutator::apply(Mutation mutation, std::string& input, std::string_view other) {
    if (input.empty() && mutation < Mutation::InsertRandomBytes) {
        mutation = Mutation::InsertRandomBytes;
    }
    const std::size_t at = input.empty() ? 0 : below(input.size());
    switch (mutation) {
    case Mutation::FlipBit:
        input[at] = static_cast<char>(input[at] ^ (1 << below(kBitsPerByte)));
        return;
    case Mutation::RandomByte:
        input[at] = static_cast<char>(below(256));
        return;
    case Mutation::InterestingByte:
        input[at] = static_cast<char>(kInterestingBytes[below(kInterestingBytes.size())]);
        return;
    case Mutation::AddToByte: {
        const int delta = static_cast<int>(below(2 * kMaxByteDelta + 1)) - kMaxByteDelta;
        input[at] = static_cast<char>(static_cast<unsigned char>(input[at]) + delta);
        return;
    }
    case Mutation::InsertRandomBytes: {
        std::string bytes(1 + below(kMaxRandomInsert), '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(below(256));
        insert_at_random(input, bytes);
        return;
    }
    case Mutation::InsertRepeatedByte: {
        const char byte =
            input.empty() || below(2) == 0
                ? static_cast<char>(kInterestingBytes[below(kInterestingBytes.size())])
                : input[at];
        insert_at_random(input, std::string(1 + below(kMaxRepeat), byte));
        return;
    }
    case Mutation::EraseRange:
        if (input.empty()) return;
        input.erase(at, pick_length(input.size() - at));
        return;
    case Mutation::InsertCopy:
        if (input.empty()) return;
        insert_at_random(input, std::string(input, at, pick_length(input.size() - at)));
        return;
    case Mutation::OverwriteWithCopy:
        if (input.empty()) return;
        overwrite_at_random(input, std::string(input, at, pick_length(input.size() - at)));
        return;
    case Mutation::InsertToken:
        insert_at_random(input, pick_token());
        return;
    case Mutation::OverwriteWithToken:
        overwrite_at_random(input, pick_token());
        return;
    case Mutation::InsertCompareOperand:
        insert_at_random(input, coverage_compare_operand(random_()));
        return;
    case Mutation::ReplaceNumber: {
        const std::string_view number = kInterestingNumbers[below(kInterestingNumbers.size())];
        const auto digit =
            std::find_if(input.begin() + static_cast<std::ptrdiff_t>(at), input.end(), is_digit);
        if (digit == input.end()) {
            insert_at_random(input, number);
            return;
        }
        const auto end = std::find_if_not(digit, input.end(), is_digit);
        input.replace(digit, end, number);
        return;
    }
    case Mutation::Splice: {
        if (other.empty()) return;
        const std::size_t from = below(other.size());
        const std::string_view piece = other.substr(from, pick_length(other.size() - from));
        if (below(2) == 0) {
            input.resize(std::min(input.size(), at));
            input.append(other.substr(from));
        } else {
            insert_at_random(input, piece);
        }
        return;
    }
    case Mutation::Count:
        return;
    }
}

void Mutator::insert_at_random(std::string& input, std::string_view text) {
    input.insert(below(input.size() + 1), text);
}

void Mutator::overwrite_at_random(std::string& input, std::string_view text) {
    if (text.size() >= input.size()) {
        input.assign(text);
        return;
    }
    input.replace(below(input.size() - text.size() + 1), text.size(), text);
}

std::string_view Mutator::pick_token() {
    if (dictionary_.empty()) return kInterestingNumbers[below(kInterestingNumbers.size())];
    return dictionary_[below(dictionary_.size())];
}

// Short lengths mostly, now and then up to all that is available (which must not be zero).
std::size_t Mutator::pick_length(std::size_t available) {
    constexpr std::size_t kShortLength = 8;
    const std::size_t longest = below(4) == 0 ? available : std::min(available, kShortLength);
    return 1 + below(longest);
}

} // namespace tarvex_fuzz::driver
