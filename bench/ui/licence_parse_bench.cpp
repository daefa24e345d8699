#include "markdown/document.hpp"
#include "windows/settings/licenses/notices.hpp"

#include <benchmark/benchmark.h>

namespace {

// The built-in licence notices parsed as the Licenses section does on its first visit, on
// the GUI thread.
void bm_licence_parse(benchmark::State& state) {
    const std::string_view notices = tarvex_ui::windows::settings::licenses::license_notices();
    if (notices.empty()) state.SkipWithError("no notices built in");
    for (auto _ : state) {
        auto document = tarvex_toolkit::markdown::parse(notices);
        benchmark::DoNotOptimize(document);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * notices.size()));
}
BENCHMARK(bm_licence_parse)->Unit(benchmark::kMillisecond);

} // namespace
