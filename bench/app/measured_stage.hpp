#pragma once

// What the benchmarks that start the real program share: which build they measure, and the
// stage it runs on.
#include "program_stage/program_stage.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>

namespace tarvex_bench {

/// The program under measure: another build may be measured in this one's place, to compare
/// two builds.
inline const char* measured_program() {
    const char* other = std::getenv("TARVEX_MEASURED_PROGRAM");
    return other != nullptr && *other != '\0' ? other : TARVEX_PROGRAM;
}

/// `bytes` in mebibytes, as the figures are given.
inline double megabytes(std::uint64_t bytes) {
    constexpr double kBytesPerMegabyte = 1024.0 * 1024.0;
    return static_cast<double>(bytes) / kBytesPerMegabyte;
}

/// The measured program on its private X server, clicked through to a session.
struct MeasuredStage : tarvex_testing::ProgramStage {
    MeasuredStage() : ProgramStage(measured_program()) {}

    /// False, with `state` skipped for the stage's error, when the stage could not be set up;
    /// else its game server will greet the session as a game does.
    bool ready(benchmark::State& state) {
        if (!error().empty()) {
            state.SkipWithError(error().c_str());
            return false;
        }
        mud().send_line("Welcome to the test realm.");
        return true;
    }

    /// `open_session`, with `state` skipped for the stage's error when no session opened.
    std::optional<tarvex_testing::ChildProcess>
    open_session_for(benchmark::State& state, const std::function<bool()>& opened) {
        auto program = open_session(opened);
        if (!program) state.SkipWithError(error().c_str());
        return program;
    }
};

} // namespace tarvex_bench
