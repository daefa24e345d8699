#pragma once

#include "error/error.hpp"
#include "event_loop/script_error.hpp"
#include "event_loop/waker.hpp"
#include "modules/module_loader.hpp"

#include <boost/asio/io_context.hpp>
#include <v8-local-handle.h>
#include <v8-persistent-handle.h>
#include <v8-promise.h>
#include <v8-script.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tarvex_jsrt::modules {

struct ModuleId {
    std::uint32_t value;
    auto operator<=>(const ModuleId&) const = default;
};
struct LoadId {
    std::uint32_t value;
    auto operator<=>(const LoadId&) const = default;
};
struct EvaluationId {
    std::uint32_t value;
    auto operator<=>(const EvaluationId&) const = default;
};

/// What a root load is for: the one main module, or another module loaded by the host.
enum class RootKind { Main, Side };

using LoadOutcome = std::expected<ModuleId, event_loop::ScriptError>;
using EvaluationOutcome = std::expected<void, event_loop::ScriptError>;

/// The modules of one runtime: records keyed by found URL (a redirected URL is an alias of the
/// one it landed on, so both give one instance), graph loads that fetch every module of a graph
/// before linking (V8's resolve callback is synchronous), dynamic imports, `import.meta`, and
/// the host's own `ext:` modules, which user code cannot reach. Owning thread only.
class ModuleMap {
public:
    ModuleMap(v8::Isolate* isolate, v8::Local<v8::Context> context, boost::asio::io_context& io,
              std::shared_ptr<event_loop::WakeSlot> wake, std::shared_ptr<ModuleLoader> loader);
    ModuleMap(const ModuleMap&) = delete;
    ModuleMap& operator=(const ModuleMap&) = delete;
    ~ModuleMap();

    /// Registers the isolate-wide callbacks (dynamic import, import.meta) that reach this map.
    void install_callbacks();

    /// Makes `source` loadable as `specifier` ("ext:...") from other extension modules.
    void add_extension_module(std::string specifier, std::string source);
    /// Registers a module whose exports are the given values, e.g. "ext:core/ops".
    void
    add_synthetic_module(const std::string& url,
                         const std::vector<std::pair<std::string, v8::Local<v8::Value>>>& exports);

    /// Starts loading the graph rooted at `url`, from `code` when given (not asking the loader
    /// for the root), else through the loader. A second main module is refused, as is code for
    /// a URL already loaded. Progress happens now and in later `progress` calls.
    [[nodiscard]] tarvex_platform::Result<LoadId>
    load_root(std::string url, std::optional<std::string> code, RootKind kind);
    /// The outcome of a root load once it finished (linked, or failed), else nothing.
    [[nodiscard]] std::optional<LoadOutcome> load_outcome(LoadId id) const;

    /// Evaluates a linked module; its completion is tracked separately so that a rejection is
    /// never reported as unhandled. Fails at once when evaluation throws synchronously.
    [[nodiscard]] std::expected<EvaluationId, event_loop::ScriptError> evaluate(ModuleId id);
    /// The settled outcome of an evaluation, or nothing while it is pending.
    [[nodiscard]] std::optional<EvaluationOutcome> evaluation_outcome(EvaluationId id) const;

    /// Applies finished deferred loads, links finished graphs and evaluates dynamic imports
    /// (their outcome settles the `import()` promise). Runs script: call inside a poll.
    void progress();
    /// Loads in flight, or graphs waiting to be linked or evaluated.
    [[nodiscard]] bool has_pending_work() const;

    [[nodiscard]] std::optional<std::string> url_of(ModuleId id) const;
    [[nodiscard]] v8::MaybeLocal<v8::Module> module_of(ModuleId id) const;
    [[nodiscard]] std::optional<ModuleId> find(const std::string& url) const;
    [[nodiscard]] ModuleLoader* loader() const { return loader_.get(); }

private:
    struct Record;
    struct Graph;
    struct Failure;
    struct Evaluation;
    enum class GraphPurpose { Root, DynamicImport };

    static ModuleMap& of(v8::Isolate* isolate);
    static v8::MaybeLocal<v8::Module> resolve_callback(v8::Local<v8::Context> context,
                                                       v8::Local<v8::String> specifier,
                                                       v8::Local<v8::FixedArray> assertions,
                                                       v8::Local<v8::Module> referrer);
    static v8::MaybeLocal<v8::Promise>
    dynamic_import_callback(v8::Local<v8::Context> context, v8::Local<v8::Data> options,
                            v8::Local<v8::Value> resource_name, v8::Local<v8::String> specifier,
                            v8::Local<v8::FixedArray> assertions);
    static void import_meta_callback(v8::Local<v8::Context> context, v8::Local<v8::Module> module,
                                     v8::Local<v8::Object> meta);
    static v8::MaybeLocal<v8::Value> synthetic_steps(v8::Local<v8::Context> context,
                                                     v8::Local<v8::Module> module);

    ResolveResult resolve_specifier(std::string_view specifier, std::string_view referrer,
                                    ResolutionKind kind);
    Graph& new_graph(GraphPurpose purpose, std::string root_url);
    void request(Graph& graph, const std::string& url, const std::string& referrer);
    void finish_load(const std::string& requested_url, LoadResult result);
    std::expected<ModuleId, Failure> compile(const ModuleSource& source, const std::string& url);
    void visit_dependencies(Graph& graph, ModuleId id);
    void fail(Graph& graph, const Failure& failure);
    void complete_ready_graphs(bool allow_evaluation);
    void link_root(Graph& graph);
    void evaluate_dynamic(Graph& graph);
    Failure loader_failure(const LoaderError& error);
    Record* record_of(v8::Local<v8::Module> module);
    ModuleId add_record(std::unique_ptr<Record> record);

    v8::Isolate* isolate_;
    v8::Global<v8::Context> context_;
    boost::asio::io_context& io_;
    std::shared_ptr<event_loop::WakeSlot> wake_;
    std::shared_ptr<ModuleLoader> loader_;
    std::shared_ptr<ModuleMap*> self_; // held weakly by deferred-load handlers

    std::vector<std::unique_ptr<Record>> records_;
    std::unordered_map<std::string, ModuleId> by_url_;
    std::unordered_multimap<int, ModuleId> by_hash_;
    std::unordered_map<std::string, std::string> extension_sources_;
    std::optional<std::string> main_url_;

    std::map<std::uint32_t, std::unique_ptr<Graph>> graphs_;
    std::uint32_t next_graph_ = 1;
    std::unordered_map<std::string, std::vector<std::uint32_t>> in_flight_;
    std::vector<std::pair<std::string, LoadResult>> finished_;
    std::map<std::uint32_t, std::unique_ptr<Evaluation>> evaluations_;
    std::uint32_t next_evaluation_ = 1;
};

} // namespace tarvex_jsrt::modules
