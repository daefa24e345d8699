#pragma once

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"
#include "typescript/tooling.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarvex_script::testing {

/// A suite whose tests share one TypeScript tooling (its caches in a folder of its own), started
/// before the suite's first test and stopped after its last.
class ToolingSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_.emplace();
        auto started = tarvex_jsrt::typescript::Tooling::start({.cache_folder = folder_->path()});
        ASSERT_THAT(started, tarvex_testing::IsOk());
        tooling_ = std::shared_ptr(std::move(*started));
    }
    static void TearDownTestSuite() {
        tooling_.reset();
        folder_.reset();
    }

    static inline std::optional<tarvex_testing::TempDir> folder_;
    static inline std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling_;
};

} // namespace tarvex_script::testing
