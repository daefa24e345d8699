#pragma once

#include "session/runtime/runtime_thread.hpp"
#include "session/runtime/script_engine.hpp"

#include <filesystem>
#include <string>

namespace tarvex_bench {

/// A script engine whose only package, `bench/<name>` at 1.0.0 with `code` as its index.js, is
/// served from memory; the main isolate's provider has nothing.
[[nodiscard]] tarvex_core::session::runtime::ScriptEngineFactory
one_package_engine(std::string name, std::string code);

/// A session's runtime thread start as the GUI makes it: session 1 on server "ice" as "Ayla",
/// with the catalogue's channels and the home folder `home`.
[[nodiscard]] tarvex_core::session::runtime::RuntimeThreadStart
bench_session_start(tarvex_core::session::runtime::OutputSender output_tx,
                    tarvex_core::session::runtime::RuntimeReceiver runtime_rx,
                    tarvex_core::session::runtime::RuntimeSender runtime_tx,
                    const std::filesystem::path& home,
                    tarvex_core::session::runtime::ScriptEngineFactory build_scripts);

} // namespace tarvex_bench
