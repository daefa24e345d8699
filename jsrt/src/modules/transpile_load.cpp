#include "modules/transpile_load.hpp"

#include "channel/oneshot.hpp"
#include "typescript/tooling.hpp"

namespace tarvex_jsrt::modules {
namespace {

namespace channel = tarvex_platform::channel;
using tarvex_platform::Result;

// The tooling thread answers through a one-shot channel, so the loop keeps running meanwhile.
template <typename T> auto deliver_to(channel::OneshotSender<Result<T>> sender) {
    return [sender = std::move(sender)](Result<T> result) mutable {
        // Refused only when the load that asked was given up: nobody waits for the answer.
        (void)std::move(sender).send(std::move(result));
    };
}

template <typename T>
boost::asio::awaitable<Result<T>> tooling_answer(channel::OneshotReceiver<Result<T>> receiver,
                                                 std::string request_text) {
    auto received = co_await receiver.receive();
    if (!received) {
        co_return std::unexpected(
            tarvex_platform::Error(request_text + ": the typescript tooling stopped"));
    }
    co_return std::move(*received);
}

// A program whose tooling did not start still loads what needs none.
tarvex_platform::Error no_tooling(const std::string& request_text) {
    return tarvex_platform::Error(request_text + ": no typescript tooling");
}

} // namespace

// Arguments of the awaited calls below are named values: g++ 12 may destroy temporaries of a
// co_await operand twice.
boost::asio::awaitable<Result<typescript::TranspiledModule>>
transpile_on_tooling(std::shared_ptr<typescript::Tooling> tooling,
                     typescript::TranspileRequest request) {
    std::string request_text = "cannot transpile " + request.file_name;
    if (!tooling) co_return std::unexpected(no_tooling(request_text));
    auto [sender, receiver] = channel::make_oneshot<Result<typescript::TranspiledModule>>();
    tooling->transpile(std::move(request), deliver_to(std::move(sender)));
    co_return co_await tooling_answer(std::move(receiver), std::move(request_text));
}

boost::asio::awaitable<Result<typescript::SyntaxTree>>
parse_on_tooling(std::shared_ptr<typescript::Tooling> tooling, typescript::ParseRequest request) {
    std::string request_text = "cannot parse " + request.file_name;
    if (!tooling) co_return std::unexpected(no_tooling(request_text));
    auto [sender, receiver] = channel::make_oneshot<Result<typescript::SyntaxTree>>();
    tooling->parse(std::move(request), deliver_to(std::move(sender)));
    co_return co_await tooling_answer(std::move(receiver), std::move(request_text));
}

DeferredLoad transpile_module_source(std::shared_ptr<typescript::Tooling> tooling,
                                     std::shared_ptr<SourceMapStore> maps, ModuleSource source) {
    const typescript::SourceMapMode map_mode =
        maps ? typescript::SourceMapMode::Separate : typescript::SourceMapMode::None;
    typescript::TranspileRequest request{.file_name = source.requested_url,
                                         .source = std::move(source.code),
                                         .media_type = std::nullopt,
                                         .source_maps = map_mode};
    auto transpiled = co_await transpile_on_tooling(std::move(tooling), std::move(request));
    if (!transpiled) {
        co_return std::unexpected(
            LoaderError{ops::ErrorClass::Error, transpiled.error().full_text()});
    }
    if (maps && !transpiled->source_map.empty()) {
        (*maps)[source.requested_url] = std::move(transpiled->source_map);
    }
    source.code = std::move(transpiled->code);
    co_return source;
}

} // namespace tarvex_jsrt::modules
