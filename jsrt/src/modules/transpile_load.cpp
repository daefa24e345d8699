#include "modules/transpile_load.hpp"

#include "channel/oneshot.hpp"
#include "typescript/tooling.hpp"

namespace tarvex_jsrt::modules {

DeferredLoad transpile_module_source(std::shared_ptr<typescript::Tooling> tooling,
                                     std::shared_ptr<SourceMapStore> maps, ModuleSource source) {
    namespace channel = tarvex_platform::channel;
    auto [sender, receiver] =
        channel::make_oneshot<tarvex_platform::Result<typescript::TranspiledModule>>();
    tooling->transpile({.file_name = source.requested_url,
                        .source = std::move(source.code),
                        .media_type = std::nullopt,
                        .source_maps = typescript::SourceMapMode::Separate},
                       [sender = std::move(sender)](
                           tarvex_platform::Result<typescript::TranspiledModule> result) mutable {
                           (void)std::move(sender).send(std::move(result));
                       });
    auto received = co_await receiver.receive();
    if (!received) {
        co_return std::unexpected(
            LoaderError{ops::ErrorClass::Error, "cannot transpile " + source.requested_url +
                                                    ": the typescript tooling stopped"});
    }
    if (!*received) {
        co_return std::unexpected(
            LoaderError{ops::ErrorClass::Error, (*received).error().full_text()});
    }
    typescript::TranspiledModule& module = **received;
    if (!module.source_map.empty()) {
        (*maps)[source.requested_url] = std::move(module.source_map);
    }
    source.code = std::move(module.code);
    co_return source;
}

} // namespace tarvex_jsrt::modules
