// Verifying and unpacking an npm tarball: a 5 MB package of 2,000 files.
#include "crypto/sha512.hpp"
#include "npm_resolver/tarball_cache.hpp"
#include "testing/npm_registry.hpp"
#include "testing/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>

namespace {

using tarvex_script::npm_resolver::NpmDist;

// Only verification and unpacking are timed. The tarball and its digest are built once, before the
// loop.
void BM_TarballVerifyAndUnpack(benchmark::State& state) {
    std::vector<tarvex_testing::TarEntry> entries;
    std::size_t bytes = 0;
    for (int i = 0; i < 2000; ++i) {
        // File 27 is 2,500 times 'b' (27 % 26 = 1), and the numbered trailer keeps files with the
        // same letter from being identical.
        std::string data(2500, static_cast<char>('a' + i % 26));
        data += fmt::format("// file {}\n", i);
        bytes += data.size();
        entries.push_back({.path = fmt::format("package/lib/dir{}/file{}.js", i % 40, i),
                           .data = std::move(data)});
    }
    const std::string tarball = tarvex_testing::make_tarball(entries);
    // The integrity is computed from the very bytes being verified, so the check has to hash the
    // whole tarball and succeeds.
    const NpmDist dist{.tarball = "https://registry.invalid/x.tgz",
                       .shasum = std::nullopt,
                       .integrity = "sha512-" + tarvex_platform::crypto::sha512_base64(tarball)};
    tarvex_testing::TempDir home;
    int round = 0;
    for (auto _ : state) {
        // A new folder per round means an unpack never meets files of the round before. The
        // removal runs with the clock paused.
        const std::filesystem::path folder = home.path() / std::to_string(round++);
        auto verified = tarvex_script::npm_resolver::verify_tarball(tarball, dist);
        auto unpacked = tarvex_script::npm_resolver::unpack_tarball(tarball, folder);
        if (!verified || !unpacked) state.SkipWithError("tarball refused");
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    // The rate counts the unpacked file contents, not the size of the tarball.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_TarballVerifyAndUnpack)->Unit(benchmark::kMillisecond);

} // namespace
