#include "extension/widget_message.hpp"
#include "markdown/view.hpp"
#include "markdown_links/document_cache.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

namespace markdown = tarvex_toolkit::markdown;
using tarvex_widgets::extension::WidgetMessage;

// A help page as packages ship them: prose with command tags, a list and fenced script code,
// which is highlighted when the document is parsed.
constexpr std::string_view kPage = R"(### Hunting

Use <hunt> to track, then <kill rat> or [flee](<flee>) when hurt.

- check <score> often
- see the [wiki](https://example.org/wiki)

```ts
import { send } from "tarvex:core";
export function hunt(target: string): void {
    send(`kill ${target}`); // one line of many
}
```

)";

std::string page_of_size(std::size_t bytes) {
    std::string page;
    page.reserve(bytes + kPage.size());
    while (page.size() < bytes)
        page += kPage;
    return page;
}

// A Markdown element's build: a source never seen (arg 1 = 0) is expanded, parsed and
// highlighted; one already interned (arg 1 = 1) costs a lookup.
void bm_markdown_build(benchmark::State& state) {
    const std::string page = page_of_size(static_cast<std::size_t>(state.range(0)));
    const bool cached = state.range(1) != 0;
    const auto held = tarvex_widgets::markdown_links::intern_markdown_document(page);
    std::uint64_t serial = 0;
    for (auto _ : state) {
        if (cached) {
            benchmark::DoNotOptimize(
                tarvex_widgets::markdown_links::intern_markdown_document(page));
            continue;
        }
        state.PauseTiming();
        const std::string fresh = page + std::to_string(++serial);
        state.ResumeTiming();
        benchmark::DoNotOptimize(tarvex_widgets::markdown_links::intern_markdown_document(fresh));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(bm_markdown_build)
    ->ArgNames({"bytes", "cached"})
    ->Args({1 << 10, 0})
    ->Args({10 << 10, 0})
    ->Args({100 << 10, 0})
    ->Args({1 << 10, 1})
    ->Args({100 << 10, 1});

// Drawing an interned document once, as the element's render does on every view pass.
void bm_markdown_render(benchmark::State& state) {
    const auto document = tarvex_widgets::markdown_links::intern_markdown_document(
        page_of_size(static_cast<std::size_t>(state.range(0))));
    const auto settings = markdown::Settings::with_text_size(16);
    const markdown::Style style;
    const tarvex_toolkit::element::Handler<std::string> on_link = [](std::string) {
        return tarvex_toolkit::element::AnyMessage(WidgetMessage{WidgetMessage::Noop{}});
    };
    const markdown::Viewer<WidgetMessage> viewer{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(markdown::View<WidgetMessage>(settings, style, on_link, viewer)
                                     .blocks(document->blocks)
                                     .shared_node());
    }
}
BENCHMARK(bm_markdown_render)->Arg(1 << 10)->Arg(10 << 10);

} // namespace
