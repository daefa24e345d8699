#pragma once

// What the benchmarks that start the real program share: which build they measure, and the
// stage it runs on.
#include "program_stage/program_stage.hpp"

#include <cstdint>
#include <cstdlib>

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
};

} // namespace tarvex_bench
