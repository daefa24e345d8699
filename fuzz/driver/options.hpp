#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvex_fuzz::driver {

/// The command line, in libFuzzer's form so that scripts work with either engine:
/// `target [-flag=value ...] [corpus folder or input file ...]`.
struct Options {
    /// -max_total_time: stop after this long; zero runs until -runs is used up.
    std::chrono::seconds max_total_time{0};
    /// -runs: stop after this many runs of mutated inputs; none for no limit.
    std::optional<std::uint64_t> runs;
    /// -max_len: longest input made.
    std::size_t max_length = 4096;
    /// -timeout: longest one run may take, in seconds; generous, since a shared machine
    /// under load can stall a run that takes milliseconds for seconds.
    std::chrono::seconds timeout{60};
    /// -seed: the mutator's seed; none picks one from the clock.
    std::optional<std::uint64_t> seed;
    /// -dict: a token dictionary.
    std::optional<std::filesystem::path> dictionary;
    /// -artifact_prefix: failing inputs are saved with this prefix.
    std::string artifact_prefix;
    /// -new_inputs: a folder that receives every input that reached new coverage.
    std::optional<std::filesystem::path> new_inputs_folder;
    /// Folders are corpora to start from; files are inputs to run once each.
    std::vector<std::filesystem::path> paths;
};

/// The options, or none with `problem` saying which argument is wrong.
[[nodiscard]] std::optional<Options> parse_options(const std::vector<std::string>& arguments,
                                                   std::string& problem);

} // namespace tarvex_fuzz::driver
