// The engine behind every fuzz target while the project builds with GCC: runs the committed
// corpus, then mutates it and keeps each input that reaches new coverage. Targets keep
// libFuzzer's entry point, so a clang build can link them with -fsanitize=fuzzer instead.
#include "driver/coverage.hpp"
#include "driver/dictionary.hpp"
#include "driver/failure_report.hpp"
#include "driver/leak_check.hpp"
#include "driver/mutator.hpp"
#include "driver/options.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

// Large allocations asked for by an input, and runaway memory, are failures like any other.
extern "C" const char* __asan_default_options() {
    return "hard_rss_limit_mb=2560:max_allocation_size_mb=1024:allocator_may_return_null=0:"
           "detect_leaks=1";
}
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1:halt_on_error=1:abort_on_error=1";
}

namespace tarvex_fuzz::driver {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kStatusInterval{30};
constexpr int kUsageStatus = 2;
// How far back the newest inputs reach when half the picks favour them.
constexpr std::size_t kRecentInputs = 16;

std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::filesystem::path> files_in(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::ranges::sort(files);
    return files;
}

class Engine {
public:
    Engine(const Options& options, std::vector<std::string> dictionary)
        : options_(options), seed_(options.seed.value_or(static_cast<std::uint64_t>(
                                 Clock::now().time_since_epoch().count()))),
          mutator_(seed_, std::move(dictionary), options.max_length) {}

    /// Runs each input once; every one is checked for leaks.
    void replay(const std::vector<std::filesystem::path>& files) {
        for (const std::filesystem::path& file : files) {
            run(read_file(file), LeakCheckPolicy::Always);
            fmt::print(stderr, "==fuzz== ran {}\n", file.string());
        }
        fmt::print(stderr, "==fuzz== done: {} inputs ran without a failure\n", files.size());
    }

    /// Runs the seeds of `folders`, then mutates until the time or run limit.
    void fuzz(const std::vector<std::filesystem::path>& folders) {
        run_seeds(folders);
        // The seed repeats a run's mutations (-seed=N), though not its timing.
        fmt::print(stderr,
                   "==fuzz== {} inputs of the corpus ran, {} edges; mutating with -seed={}\n",
                   corpus_.size(), coverage_edges_reached(), seed_);
        const Clock::time_point deadline = started_ + options_.max_total_time;
        Clock::time_point next_status = started_ + kStatusInterval;
        std::uint64_t mutated_runs = 0;
        while (!options_.runs || mutated_runs < *options_.runs) {
            const Clock::time_point now = Clock::now();
            if (options_.max_total_time.count() != 0 && now >= deadline) break;
            if (now >= next_status) {
                print_status("status");
                next_status = now + kStatusInterval;
            }
            fuzz_once();
            ++mutated_runs;
        }
        print_status("done");
    }

private:
    void run_seeds(const std::vector<std::filesystem::path>& folders) {
        keep_if_new(std::string(), LeakCheckPolicy::Always);
        for (const std::filesystem::path& folder : folders) {
            for (const std::filesystem::path& file : files_in(folder)) {
                std::string input = read_file(file);
                run(input, LeakCheckPolicy::Always);
                corpus_.push_back(std::move(input));
            }
        }
    }

    void fuzz_once() {
        std::string input = corpus_[pick_input()];
        mutator_.mutate(input, corpus_[mutator_.below(corpus_.size())]);
        keep_if_new(std::move(input), LeakCheckPolicy::WithinShareOfTime);
    }

    // Half the picks go to the newest inputs, which are where the search is moving.
    std::size_t pick_input() {
        if (mutator_.below(2) == 0) return mutator_.below(corpus_.size());
        return corpus_.size() - 1 - mutator_.below(std::min(corpus_.size(), kRecentInputs));
    }

    void keep_if_new(std::string input, LeakCheckPolicy leaks) {
        if (!run(input, leaks)) return;
        if (options_.new_inputs_folder) save_new_input(input);
        corpus_.push_back(std::move(input));
    }

    // Runs one input from an allocation of exactly its size, so that reading one byte past
    // its end is caught; true when it reached new coverage.
    bool run(std::string_view input, LeakCheckPolicy leaks) {
        const std::vector<std::uint8_t> bytes(input.begin(), input.end());
        begin_run(bytes);
        leak_check_begin_run();
        coverage_begin_run();
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        const bool reached_new = coverage_end_run();
        end_run();
        ++total_runs_;
        if (leak_check_end_run(leaks, Clock::now() - started_)) {
            fail_current_run("memory leak: the run left memory nothing refers to (see above)");
        }
        return reached_new;
    }

    void save_new_input(std::string_view input) {
        const std::filesystem::path file =
            *options_.new_inputs_folder / fmt::format("input-{:08}", ++saved_inputs_);
        std::ofstream(file, std::ios::binary)
            .write(input.data(), static_cast<std::streamsize>(input.size()));
    }

    void print_status(std::string_view what) const {
        const double seconds = std::chrono::duration<double>(Clock::now() - started_).count();
        fmt::print(stderr,
                   "==fuzz== {}: {} runs in {:.0f} s, {:.0f} runs/s, {} edges, {} inputs in "
                   "corpus\n",
                   what, total_runs_, seconds, seconds > 0 ? total_runs_ / seconds : 0.0,
                   coverage_edges_reached(), corpus_.size());
    }

    const Options& options_;
    std::uint64_t seed_;
    Mutator mutator_;
    std::vector<std::string> corpus_;
    Clock::time_point started_ = Clock::now();
    std::uint64_t total_runs_ = 0;
    std::uint64_t saved_inputs_ = 0;
};

int run_engine(const Options& options) {
    std::vector<std::string> dictionary;
    if (options.dictionary) {
        std::string problem;
        auto tokens = read_dictionary(*options.dictionary, problem);
        if (!tokens) {
            fmt::print(stderr, "==fuzz== {}\n", problem);
            return kUsageStatus;
        }
        dictionary = std::move(*tokens);
    }
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;
    for (const std::filesystem::path& path : options.paths) {
        (std::filesystem::is_directory(path) ? folders : files).push_back(path);
    }
    install_failure_reporting(
        {.artifact_prefix = options.artifact_prefix, .timeout = options.timeout});
    install_leak_counting();
    Engine engine(options, std::move(dictionary));
    if (folders.empty() && !files.empty()) {
        engine.replay(files);
    } else {
        engine.fuzz(folders);
    }
    return 0;
}

} // namespace
} // namespace tarvex_fuzz::driver

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string problem;
    const auto options = tarvex_fuzz::driver::parse_options(arguments, problem);
    if (!options) {
        fmt::print(stderr,
                   "{}\nusage: {} [-max_total_time=S] [-runs=N] [-max_len=N] [-timeout=S] "
                   "[-seed=N] [-dict=FILE] [-artifact_prefix=P] [-new_inputs=DIR] "
                   "[corpus folder or input file ...]\n",
                   problem, argv[0]);
        return tarvex_fuzz::driver::kUsageStatus;
    }
    return tarvex_fuzz::driver::run_engine(*options);
}
