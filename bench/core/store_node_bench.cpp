#include "session/runtime/store/store_node.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace tarvex_core::session::runtime::store;

constexpr int kWideMembers = 10'000;

StoreNode wide_object() {
    StoreNode root = store_node_new_object();
    for (int i = 0; i < kWideMembers; ++i) {
        store_node_set_path(root, StorePath{"Member" + std::to_string(i)},
                            StoreNode(static_cast<std::int64_t>(i)));
    }
    return root;
}

// Replacing members of an object of 10k, found through its index.
void bm_store_node_set_path_wide(benchmark::State& bench) {
    StoreNode root = wide_object();
    std::vector<StorePath> paths;
    for (int i = 0; i < kWideMembers; i += 7)
        paths.push_back({"member" + std::to_string(i)});
    std::size_t next = 0;
    for (auto _ : bench) {
        store_node_set_path(root, paths[next], StoreNode(true));
        next = (next + 1) % paths.size();
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(bm_store_node_set_path_wide);

// A write sixteen members deep, each level with a few siblings.
void bm_store_node_set_path_deep(benchmark::State& bench) {
    StoreNode root;
    StorePath path;
    for (int depth = 0; depth < 16; ++depth) {
        path.push_back("Level" + std::to_string(depth));
        for (int sibling = 0; sibling < 4; ++sibling) {
            StorePath beside = path;
            beside.back() += "_" + std::to_string(sibling);
            store_node_set_path(root, beside, StoreNode(static_cast<std::int64_t>(sibling)));
        }
    }
    std::int64_t value = 0;
    for (auto _ : bench)
        store_node_set_path(root, path, StoreNode(value++));
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(bm_store_node_set_path_deep);

// Every write lands while a reader holds the previous tree, so the 10k-member object is
// copied each time: the cost of copy on write at its worst.
void bm_store_node_write_under_held_copy(benchmark::State& bench) {
    StoreNode root = wide_object();
    std::int64_t value = 0;
    for (auto _ : bench) {
        const StoreNode held = root;
        store_node_set_path(root, StorePath{"member5000"}, StoreNode(value++));
        benchmark::DoNotOptimize(held);
    }
    bench.SetItemsProcessed(bench.iterations());
}
BENCHMARK(bm_store_node_write_under_held_copy);

// About a megabyte of JSON text: records of mixed kinds under one object.
void bm_store_node_to_json_one_megabyte(benchmark::State& bench) {
    StoreNode root = store_node_new_object();
    for (int i = 0; i < 8'000; ++i) {
        const std::string name = "room" + std::to_string(i);
        store_node_set_path(root, StorePath{name, "title"},
                            StoreNode("A narrow path through the woods"));
        store_node_set_path(root, StorePath{name, "exits"}, StoreNode(std::uint64_t{4}));
        store_node_set_path(root, StorePath{name, "weight"}, StoreNode(1.25 * i));
        store_node_set_path(root, StorePath{name, "visited"}, StoreNode(i % 2 == 0));
    }
    std::size_t bytes = 0;
    for (auto _ : bench) {
        const std::string text = store_node_to_json(root);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    bench.SetBytesProcessed(bench.iterations() * static_cast<std::int64_t>(bytes));
    bench.counters["text_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(bm_store_node_to_json_one_megabyte);

} // namespace
