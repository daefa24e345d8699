/*
 * Provides the two things a benchmark needs to start a session without the GUI: a script engine
 * factory that reads its package from memory, and the filled-in start data of a runtime thread.
 * The factory made by the first function can be handed to the second as `build_scripts`.
 */
#include "support/bench_session.hpp"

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
    // The providers are made once and captured by shared pointer, so they live as long as the
    // callback, and repeated calls hand out the same two instances.
    auto provider = std::make_shared<tarvex_script::testing::FakeProvider>();
    provider->add(std::move(package));
    auto main = std::make_shared<tarvex_script::testing::FakeProvider>();
    tarvex_engine::EngineConfig config{.entries = tarvex_engine::api_entry_modules()};
    // A call without a package reference gets the empty provider. Any reference gets the provider
    // of the one package, whatever it names.
    config.provider_factory = [provider, main](const std::optional<PackageRef>& wanted) {
        if (!wanted) return tarvex_engine::IsolatePackages{.provider = main};
        return tarvex_engine::IsolatePackages{.provider = provider};
    };
    return tarvex_engine::script_engine_factory(std::move(config));
}

tarvex_core::session::runtime::RuntimeThreadStart
bench_session_start(tarvex_core::session::runtime::OutputSender output_tx,
                    tarvex_core::session::runtime::RuntimeReceiver runtime_rx,
                    tarvex_core::session::runtime::RuntimeSender runtime_tx,
                    const std::filesystem::path& home,
                    tarvex_core::session::runtime::ScriptEngineFactory build_scripts) {
    using tarvex_records::terminal_text::SharedText;
    // The channel ends are moved in, so the caller must keep what it needs of the other ends
    // beforehand. Id and names are fixed: two starts made here describe the same session.
    return {
        .output_tx = std::move(output_tx),
        .server_name = SharedText("ice"),
        .character_name = SharedText("Ayla"),
        .runtime_rx = std::move(runtime_rx),
        .runtime_tx = std::move(runtime_tx),
        .id = 1,
        .home = home,
        .catalogue_channels = tarvex_core::session::runtime::catalogue::make_catalogue_channels(),
        .build_scripts = std::move(build_scripts),
    };
}

} // namespace tarvex_bench
