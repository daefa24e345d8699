/*
 * Prepares a home folder, a package lock and in-memory providers for a session, then runs script
 * text in its isolates. The constructor only gathers the inputs and the engine configuration;
 * start builds the engine into the session state. It must have returned true before compile, run
 * or evaluate, which go through that engine. Bodies are compiled to a number first, and that
 * number is then run in the same isolate.
 */
#include "support/script_session.hpp"

#include "api_entry.hpp"
#include "script_packages/package_lock.hpp"
#include "session/runtime/automation/registry_runner.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <utility>

namespace tarvex_bench {
namespace {

namespace automation = tarvex_core::session::runtime::automation;
namespace records = tarvex_records;
namespace script_engine = tarvex_engine;
using tarvex_core::session::runtime::ScriptCallEnd;
using tarvex_records::terminal_text::SharedText;
using tarvex_script::module_loader::PackageRef;

constexpr std::string_view kOwner = "bench";

} // namespace

ScriptSession::ScriptSession(std::map<std::string, std::string> modules,
                             std::vector<BenchPackage> packages) {
    // Home and server name together lead to the folder written below. The literal "ice" appears
    // again in the module path and in the lock's save call, so the three must change together.
    session_.state().home = home_.path();
    session_.state().server_name = SharedText("ice");
    const std::filesystem::path folder = home_.path() / "ice" / "modules";
    std::filesystem::create_directories(folder);
    for (const auto& [name, source] : modules)
        std::ofstream(folder / name) << source;
    std::vector<records::script_packages::LockedPackage> lock;
    for (BenchPackage& package : packages) {
        // The same grants go into the lock as consented and into the manifest as requested, so the
        // two agree for each package.
        records::script_packages::PackagePermissions permissions{.tarvex = package.grants};
        lock.push_back({.specifier = fmt::format("tarvex://{}/{}", kOwner, package.name),
                        .consented_permissions = permissions});
        tarvex_script::package_provider::ProvidedPackage provided{
            .owner = std::string(kOwner), .name = package.name, .version = "1.0.0"};
        provided.manifest.version = "1.0.0";
        provided.manifest.permissions = permissions;
        provided.manifest.requires_packages = std::move(package.requires_packages);
        // The doubled braces come out as single ones. For a package "map" the module starts with a
        // `creator` constant resolved from
        // {"kind":"package","owner":"bench","name":"map","version":"1.0.0"}, and its own code
        // follows on the next line. That code is a format argument, so braces in it stay as they
        // are.
        provided.modules = {
            {"index.js",
             fmt::format("const creator = ops.op_tarvex_interop_resolve_creator('{{\"kind\":"
                         "\"package\",\"owner\":\"{}\",\"name\":\"{}\",\"version\":"
                         "\"1.0.0\"}}');\n{}",
                         kOwner, package.name, package.code)}};
        auto provider = std::make_shared<tarvex_script::testing::FakeProvider>();
        provider->add(std::move(provided));
        providers_.emplace(package.name, std::move(provider));
    }
    // A constructor has no result to return, so a failed save is remembered here and makes start
    // return false. Without packages no lock is written.
    if (!lock.empty() && !records::script_packages::package_lock_save(home_.path(), "ice", lock))
        saved_ = false;
    config_.entries = script_engine::api_entry_modules();
    // The import is visible only inside its module, so it is also set on the global object for
    // package and user code to reach. A descriptor with just a value makes the property read-only
    // and not enumerable.
    config_.entries.ops_source += "\nimport * as __ops from \"ext:core/ops\";\n"
                                  "Object.defineProperty(globalThis, \"ops\", { value: __ops });\n";
    // Capturing `this` holds because the RunLoopSession member makes this class neither copyable
    // nor movable. Packages are looked up by name alone, and an unknown name gets a null provider.
    config_.provider_factory = [this](const std::optional<PackageRef>& package) {
        if (!package) return script_engine::IsolatePackages{.provider = main_};
        auto found = providers_.find(package->name);
        return script_engine::IsolatePackages{
            .provider = found == providers_.end() ? nullptr : found->second};
    };
}

bool ScriptSession::start() {
    if (!saved_) return false;
    // The registry runner is put in the state before the engine is built from that state.
    session_.state().automations = automation::make_registry_runner(session_.state());
    auto built = script_engine::build_session_engine(
        tarvex_core::session::runtime::script_session(session_.state()), [] {}, config_);
    if (!built) return false;
    session_.state().scripts = std::move(*built);
    return true;
}

// Owner and version must equal those given to the provided packages in the constructor. An empty
// name gives the default id, which stands for the main isolate.
records::automations::IsolateId ScriptSession::isolate_of(std::string_view package) {
    if (package.empty()) return {};
    return {records::automations::IsolateId::Package{SharedText(kOwner), SharedText(package),
                                                     SharedText("1.0.0")}};
}

std::optional<std::uint64_t> ScriptSession::compile(std::string_view package,
                                                    std::string_view body) {
    auto compiled = session_.state().scripts->add_script(isolate_of(package), body);
    if (!compiled) return std::nullopt;
    return *compiled;
}

// A failed call and a body that ends without returning text both give "error", so a script that
// returns the string "error" looks the same.
std::string ScriptSession::run(std::string_view package, std::uint64_t body) {
    auto ran = session_.state().scripts->run_compiled_body({isolate_of(package), body, {}, 0});
    if (!ran) return "error";
    if (const auto* text = std::get_if<ScriptCallEnd::ReturnedText>(&ran->value)) return text->text;
    return "error";
}

// String() turns other values into the text that run expects: `1 + 2` is compiled as `String(1 +
// 2)` and gives "3". Each call compiles a new body, so repeated work is better compiled once and
// run by its number.
std::string ScriptSession::evaluate(std::string_view package, std::string_view expression) {
    const auto body = compile(package, fmt::format("String({})", expression));
    return body ? run(package, *body) : "error";
}

} // namespace tarvex_bench
