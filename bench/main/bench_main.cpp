// The benchmark programs' main: the library's own, except that a benchmark which stops with an
// error makes the program exit with 1, so a run that measured nothing cannot pass for one that
// did (the library reports the error and still exits 0).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Counts the runs that ended in an error as it reports them in `Base`'s format.
template <typename Base> class ErrorCounting : public Base {
public:
    using Base::Base;

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) ++errors_;
        }
        Base::ReportRuns(runs);
    }

    [[nodiscard]] int errors() const { return errors_; }

private:
    int errors_ = 0;
};

// The value of `--name=value` among the arguments, or `fallback`.
std::string_view flag(int argc, char** argv, std::string_view name, std::string_view fallback) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg.size() > name.size() + 3 && arg.starts_with("--") &&
            arg.substr(2, name.size()) == name && arg[name.size() + 2] == '=') {
            fallback = arg.substr(name.size() + 3);
        }
    }
    return fallback;
}

template <typename Reporter> int run(std::unique_ptr<Reporter> reporter) {
    benchmark::RunSpecifiedBenchmarks(reporter.get());
    benchmark::Shutdown();
    if (reporter->errors() == 0) return 0;
    std::fprintf(stderr, "%d benchmark run(s) ended in an error\n", reporter->errors());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Read before Initialize, which takes the library's own flags out of argv.
    const std::string_view format = flag(argc, argv, "benchmark_format", "console");
    const std::string_view color = flag(argc, argv, "benchmark_color", "auto");
    const std::string_view tabular = flag(argc, argv, "benchmark_counters_tabular", "false");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (format == "json") return run(std::make_unique<ErrorCounting<benchmark::JSONReporter>>());
    if (format != "console") {
        // The library's CSV form is on its way out; scripts read the JSON one.
        std::fprintf(stderr, "--benchmark_format: console or json, not %.*s\n",
                     static_cast<int>(format.size()), format.data());
        return 1;
    }
    const bool coloured = color == "true" || color == "yes" || color == "1" ||
                          ((color == "auto") && isatty(STDOUT_FILENO) != 0);
    const bool in_columns = tabular == "true" || tabular == "yes" || tabular == "1";
    int options = benchmark::ConsoleReporter::OO_None;
    if (coloured) options |= benchmark::ConsoleReporter::OO_Color;
    if (in_columns) options |= benchmark::ConsoleReporter::OO_Tabular;
    return run(std::make_unique<ErrorCounting<benchmark::ConsoleReporter>>(
        static_cast<benchmark::ConsoleReporter::OutputOptions>(options)));
}
