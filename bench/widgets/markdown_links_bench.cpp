#include "markdown_links/markdown_link.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Room notes as a script keeps them: headings, command tags, explicit and web links, a task
// list, a table and a fenced block of script code.
constexpr std::string_view kNotes = R"(## Market square

Stalls line the square. You can <look>, <buy bread> from the baker or head
[north gate](<go north gate>). The notice board says *"see* <read board>*"*.

- [x] fed the <pet cat>
- [ ] ask the guard about the [map](https://example.org/map)

| exit | command |
|------|---------|
| north | <go north> |
| down | `<go down>` stays code |

```ts
send("look"); // <look> inside code is left alone
```

)";

std::string notes_of_size(std::size_t bytes) {
    std::string notes;
    notes.reserve(bytes + kNotes.size());
    while (notes.size() < bytes) {
        notes += kNotes;
    }
    return notes;
}

void bm_extract_markdown_links(benchmark::State& state) {
    const std::string source = notes_of_size(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tarvex_widgets::markdown_links::extract_markdown_links(source));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(bm_extract_markdown_links)->Arg(1 << 10)->Arg(10 << 10)->Arg(100 << 10);

} // namespace
