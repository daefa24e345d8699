/*
 * Builds a one-module package in memory and wraps it in an engine factory. The configured provider
 * callback gives the main isolate an empty provider, and an isolate that asks for a package the
 * one holding it, whichever package it names.
 */
#include "support/package_engine.hpp"

#include "api_entry.hpp"
#include "engine.hpp"
#include "fake_provider.hpp"

#include <memory>
#include <optional>
#include <utility>

namespace tarvex_bench {

tarvex_core::session::runtime::ScriptEngineFactory one_package_engine(std::string name,
                                                                      std::string code) {
    using tarvex_script::module_loader::PackageRef;
    tarvex_script::package_provider::ProvidedPackage package{
        .owner = "bench", .name = std::move(name), .version = "1.0.0"};
    package.modules = {{"index.js", std::move(code)}};
    auto provider = std::make_shared<tarvex_script::testing::FakeProvider>();
    provider->add(std::move(package));
    auto main = std::make_shared<tarvex_script::testing::FakeProvider>();
    tarvex_engine::EngineConfig config{.entries = tarvex_engine::api_entry_modules()};
    // The callback holds both providers by shared pointer, so they outlive this function with the
    // configuration that stores it.
    config.provider_factory = [provider, main](const std::optional<PackageRef>& wanted) {
        if (!wanted) return tarvex_engine::IsolatePackages{.provider = main};
        return tarvex_engine::IsolatePackages{.provider = provider};
    };
    return tarvex_engine::script_engine_factory(std::move(config));
}

} // namespace tarvex_bench
