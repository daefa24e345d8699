#pragma once

#include "engine.hpp"
#include "fake_provider.hpp"
#include "script_packages/permissions.hpp"
#include "support/run_loop_session.hpp"
#include "testing/temp_dir.hpp"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvex_bench {

/// A sandboxed package of the session: its code (one index.js), what it was granted, and the
/// packages it names as required, whose events it may then hear.
struct BenchPackage {
    std::string name;
    std::string code;
    tarvex_records::script_packages::TarvexCapabilities grants{};
    std::vector<std::string> requires_packages{};
};

/// A run-loop session whose scripts are real: user modules in the server folder, and packages
/// (owner "bench", version 1.0.0) served from memory as from a warm package cache. Every
/// isolate reaches the operations as `ops`, and a package's creator id is `creator`.
class ScriptSession {
public:
    ScriptSession(std::map<std::string, std::string> modules, std::vector<BenchPackage> packages);

    /// Gives the session an automation registry and builds the engine into it; false when it
    /// could not be built.
    [[nodiscard]] bool start();
    /// `body` compiled in the isolate (main when `package` is empty); none when it does not
    /// compile.
    [[nodiscard]] std::optional<std::uint64_t> compile(std::string_view package,
                                                       std::string_view body);
    /// Runs a compiled body: its completion value as text when it is a string, else "error".
    [[nodiscard]] std::string run(std::string_view package, std::uint64_t body);
    /// What `expression` gives as text in the isolate, or "error".
    [[nodiscard]] std::string evaluate(std::string_view package, std::string_view expression);

    [[nodiscard]] RunLoopSession& session() { return session_; }
    [[nodiscard]] static tarvex_records::automations::IsolateId
    isolate_of(std::string_view package);

private:
    tarvex_testing::TempDir home_;
    RunLoopSession session_;
    std::shared_ptr<tarvex_script::testing::FakeProvider> main_ =
        std::make_shared<tarvex_script::testing::FakeProvider>();
    std::map<std::string, std::shared_ptr<tarvex_script::testing::FakeProvider>> providers_;
    bool saved_ = true;
    tarvex_engine::EngineConfig config_;
};

} // namespace tarvex_bench
