#include "support/inspector_run.hpp"

#include <fstream>
#include <iterator>

namespace tarvex_inspector::testing {
namespace {

std::string read_whole(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

tarvex_platform::Result<InspectorRun> InspectorRun::start(tarvex_testing::ChildOptions options) {
    InspectorRun run;
    // The shell only sends the two streams apart, then becomes the program.
    std::vector<std::string> arguments{"-c", "exec \"$0\" \"$@\" >\"$OUT_FILE\" 2>\"$ERR_FILE\"",
                                       TARVEX_INSPECTOR_PROGRAM};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    options.arguments = std::move(arguments);
    options.environment.emplace_back("OUT_FILE", (run.dir_->path() / "out").string());
    options.environment.emplace_back("ERR_FILE", (run.dir_->path() / "err").string());
    auto started = tarvex_testing::ChildProcess::start("/bin/sh", std::move(options));
    if (!started) return std::unexpected(std::move(started.error()));
    run.process_.emplace(std::move(*started));
    return run;
}

std::string InspectorRun::standard_output() const { return read_whole(dir_->path() / "out"); }

std::string InspectorRun::standard_error() const { return read_whole(dir_->path() / "err"); }

} // namespace tarvex_inspector::testing
