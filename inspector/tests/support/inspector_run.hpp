#pragma once

#include "error/error.hpp"
#include "testing/child_process.hpp"
#include "testing/temp_dir.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvex_inspector::testing {

/// A started `tarvex_inspector`, its standard output and standard error going to files of its
/// own so each can be read apart.
class InspectorRun {
public:
    /// Starts the built program with `options` (its arguments and environment; output is ours).
    [[nodiscard]] static tarvex_platform::Result<InspectorRun>
    start(tarvex_testing::ChildOptions options);

    tarvex_testing::ChildProcess& process() { return *process_; }
    /// The exit code, once the program ended within `timeout`.
    std::optional<int> wait_for(std::chrono::milliseconds timeout) {
        return process_->wait_for(timeout);
    }
    [[nodiscard]] std::string standard_output() const;
    [[nodiscard]] std::string standard_error() const;

private:
    InspectorRun() = default;

    std::unique_ptr<tarvex_testing::TempDir> dir_ = std::make_unique<tarvex_testing::TempDir>();
    std::optional<tarvex_testing::ChildProcess> process_;
};

} // namespace tarvex_inspector::testing
