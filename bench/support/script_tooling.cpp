#include "support/script_tooling.hpp"

#include "testing/temp_dir.hpp"

namespace tarvex_bench {

std::shared_ptr<tarvex_jsrt::typescript::Tooling> script_tooling() {
    // Never destroyed: at exit V8's platform may already be gone, and so must the tooling's
    // isolate be left alone. Its cache folder stays with it.
    static const auto* tooling = [] {
        auto* cache = new tarvex_testing::TempDir();
        auto started = tarvex_jsrt::typescript::Tooling::start({.cache_folder = cache->path()});
        return new std::shared_ptr<tarvex_jsrt::typescript::Tooling>(
            started ? std::shared_ptr(std::move(*started)) : nullptr);
    }();
    return *tooling;
}

} // namespace tarvex_bench
