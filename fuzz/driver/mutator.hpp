#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_fuzz::driver {

/// Makes new inputs from old ones: bit flips, byte changes, inserts and deletes, copies within
/// the input, splices with another input, dictionary tokens, numbers at the edges of integer and
/// float ranges, and operands the code under test was seen comparing against. Deterministic for
/// a seed, apart from the comparison operands, which depend on what ran.
class Mutator {
public:
    Mutator(std::uint64_t seed, std::vector<std::string> dictionary, std::size_t max_length);

    /// Applies one to eight mutations to `input`, leaving it at most `max_length` bytes long;
    /// `other` is a second input to splice from.
    void mutate(std::string& input, std::string_view other);

    /// A number below `bound`, which must not be zero.
    [[nodiscard]] std::size_t below(std::size_t bound);

private:
    enum class Mutation {
        FlipBit,
        RandomByte,
        InterestingByte,
        AddToByte,
        InsertRandomBytes,
        InsertRepeatedByte,
        EraseRange,
        InsertCopy,
        OverwriteWithCopy,
        InsertToken,
        OverwriteWithToken,
        InsertCompareOperand,
        ReplaceNumber,
        Splice,
        Count,
    };

    void apply(Mutation mutation, std::string& input, std::string_view other);
    void insert_at_random(std::string& input, std::string_view text);
    void overwrite_at_random(std::string& input, std::string_view text);
    [[nodiscard]] std::string_view pick_token();
    [[nodiscard]] std::size_t pick_length(std::size_t available);

    std::mt19937_64 random_;
    std::vector<std::string> dictionary_;
    std::size_t max_length_;
};

} // namespace tarvex_fuzz::driver
