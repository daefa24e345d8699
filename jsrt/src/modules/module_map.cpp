/*
 * Loads, links and evaluates the modules of one isolate, whether their text comes from the loader,
 * from registered extension sources or from the caller. A load is a graph: `request` asks for a
 * URL, `finish_load` compiles its text and `visit_dependencies` requests what it imports, until
 * nothing is pending. Deferred loads only queue their result and wake the runtime; `progress`
 * takes the results up. `complete_ready_graphs` then links root graphs, which wait for `evaluate`,
 * and links and runs dynamic imports. V8's callbacks find the map through an isolate slot, so
 * `install_callbacks` must come before linking or evaluating.
 */
#include "modules/module_map.hpp"

#include "convert/strings.hpp"
#include "error/exception_text.hpp"
#include "event_loop/exceptions.hpp"
#include "modules/code_cache_store.hpp"
#include "modules/specifier.hpp"
#include "runtime/runtime_context.hpp"
#include "v8_process/isolate_slots.hpp"

#include <boost/asio/co_spawn.hpp>
#include <fmt/format.h>
#include <v8.h>

#include <cassert>
#include <exception>

namespace tarvex_jsrt::modules {
namespace {

constexpr std::string_view kExtensionScheme = "ext";

bool is_extension_url(std::string_view url) { return url_scheme(url) == kExtensionScheme; }

std::string_view error_class_name(ops::ErrorClass error_class) {
    switch (error_class) {
    case ops::ErrorClass::Error:
        return "Error";
    case ops::ErrorClass::TypeError:
        return "TypeError";
    case ops::ErrorClass::RangeError:
        return "RangeError";
    case ops::ErrorClass::SyntaxError:
        return "SyntaxError";
    case ops::ErrorClass::ReferenceError:
        return "ReferenceError";
    case ops::ErrorClass::URIError:
        return "URIError";
    }
    // Reached only by a value outside the enumerators; the switch returns for each named class.
    return "Error";
}

// Extension modules import each other by absolute "ext:" URL or "./file" beside themselves.
ResolveResult resolve_in_extension(std::string_view specifier, std::string_view referrer) {
    if (is_extension_url(specifier)) return std::string(specifier);
    // The specifier replaces what follows the referrer's last slash: "./b.js" from "ext:core/a.js"
    // gives "ext:core/" + "b.js". Dots further in are not normalised, and "../b.js" is refused
    // below.
    if (specifier.starts_with("./")) {
        return std::string(referrer.substr(0, referrer.rfind('/') + 1)) +
               std::string(specifier.substr(2));
    }
    return std::unexpected(
        LoaderError{ops::ErrorClass::URIError,
                    fmt::format("extension module {} may only import ext: modules, not \"{}\"",
                                referrer, specifier)});
}

} // namespace

// One registered module. Its index in `records_` is its ModuleId, and records are held by pointer,
// so a Record stays where it is when the vector grows.
struct ModuleMap::Record {
    std::string url;
    ModuleType type = ModuleType::JavaScript;
    v8::Global<v8::Module> module;
    /// Each request's specifier and the URL it resolved to, in source order.
    std::vector<std::pair<std::string, std::string>> requests;
    /// The exports of a synthetic module (JSON, host modules), set when it evaluates.
    std::vector<std::pair<std::string, v8::Global<v8::Value>>> synthetic_exports;
    // Set by `link_root` once the main module has linked, which is before its code can read
    // `import.meta.main`.
    bool is_main = false;
};

// A failure in both forms its receivers need: `error` is the report a root load returns, `value`
// the JavaScript value for a promise. One failure can go to several graphs, and the dynamic
// imports among them then reject with the same object.
struct ModuleMap::Failure {
    event_loop::ScriptError error;
    v8::Global<v8::Value> value; ///< what a dynamic import rejects with
};

// One load in progress: a root and whatever it imports, directly or not. Graphs can share a URL's
// load, but each keeps its own account of what it has visited and still waits for.
struct ModuleMap::Graph {
    std::uint32_t id;
    GraphPurpose purpose;
    std::string root_url;
    // URLs this graph has already requested. It keeps import cycles from looping and a shared
    // dependency from being counted twice.
    std::unordered_set<std::string> visited;
    // URLs this graph waits for. It can touch zero in the middle of a walk, when a load answers at
    // once, so zero means ready only when `complete_ready_graphs` looks at it.
    std::size_t pending = 0;
    // Set on failure or when a root graph is linked. Results that arrive later skip a graph that
    // is done, so its `pending` may stay above zero after a failure.
    bool done = false;
    std::optional<LoadOutcome> outcome;
    // Set for dynamic imports only; root graphs report through `outcome`.
    v8::Global<v8::Promise::Resolver> resolver;
};

struct ModuleMap::Evaluation {
    v8::Global<v8::Promise> promise;
};

// `self_` holds a pointer back to this map, and completion handlers of deferred loads keep a weak
// reference to it. When the map is destroyed the reference expires and a late result is dropped
// instead of reaching freed memory.
ModuleMap::ModuleMap(v8::Isolate* isolate, v8::Local<v8::Context> context,
                     boost::asio::io_context& io, std::shared_ptr<event_loop::WakeSlot> wake,
                     std::shared_ptr<ModuleLoader> loader)
    : isolate_(isolate), context_(isolate, context), io_(io), wake_(std::move(wake)),
      loader_(std::move(loader)), self_(std::make_shared<ModuleMap*>(this)) {}

ModuleMap::~ModuleMap() {
    // The slot is cleared only while it still points here, so destroying an older map does not
    // unhook one installed after it.
    if (isolate_->GetData(v8_process::kModuleMapSlot) == this) {
        isolate_->SetData(v8_process::kModuleMapSlot, nullptr);
    }
}

// The slot holds the map's plain address, so the map must stay in place for as long as it is
// installed.
void ModuleMap::install_callbacks() {
    isolate_->SetData(v8_process::kModuleMapSlot, this);
    isolate_->SetHostImportModuleDynamicallyCallback(&ModuleMap::dynamic_import_callback);
    isolate_->SetHostInitializeImportMetaObjectCallback(&ModuleMap::import_meta_callback);
}

ModuleMap& ModuleMap::of(v8::Isolate* isolate) {
    auto* map = static_cast<ModuleMap*>(isolate->GetData(v8_process::kModuleMapSlot));
    assert(map && "module callback on an isolate without a module map");
    return *map;
}

void ModuleMap::add_extension_module(std::string specifier, std::string source) {
    extension_sources_.insert_or_assign(std::move(specifier), std::move(source));
}

// Makes a module whose exports are ready values. Names are declared to V8 here, but the values are
// handed over by `synthetic_steps` on evaluation, so the record keeps them in Globals until then.
// Both lists come from the same loop, which keeps the declared and the set names equal.
void ModuleMap::add_synthetic_module(
    const std::string& url,
    const std::vector<std::pair<std::string, v8::Local<v8::Value>>>& exports) {
    v8::HandleScope handles(isolate_);
    std::vector<v8::Local<v8::String>> names;
    auto record = std::make_unique<Record>();
    record->url = url;
    for (const auto& [name, value] : exports) {
        names.push_back(convert::small_string(isolate_, name));
        record->synthetic_exports.emplace_back(name, v8::Global<v8::Value>(isolate_, value));
    }
    v8::Local<v8::Module> module = v8::Module::CreateSyntheticModule(
        isolate_, convert::small_string(isolate_, url), names, &ModuleMap::synthetic_steps);
    record->module.Reset(isolate_, module);
    add_record(std::move(record));
}

// Registers a record under the next index, its URL and its identity hash. For a URL that is
// already known the newer record wins the lookup, while the older one stays reachable by its id.
ModuleId ModuleMap::add_record(std::unique_ptr<Record> record) {
    const ModuleId id{static_cast<std::uint32_t>(records_.size())};
    v8::HandleScope handles(isolate_);
    by_hash_.emplace(record->module.Get(isolate_)->GetIdentityHash(), id);
    by_url_.insert_or_assign(record->url, id);
    records_.push_back(std::move(record));
    return id;
}

// Finds the record behind a V8 module handle. Identity hashes are not unique, so two modules may
// share one; each candidate is compared by handle before it is accepted.
ModuleMap::Record* ModuleMap::record_of(v8::Local<v8::Module> module) {
    auto [first, last] = by_hash_.equal_range(module->GetIdentityHash());
    for (auto it = first; it != last; ++it) {
        Record& record = *records_[it->second.value];
        if (record.module == module) return &record;
    }
    return nullptr;
}

std::optional<ModuleId> ModuleMap::find(const std::string& url) const {
    auto found = by_url_.find(url);
    if (found == by_url_.end()) return std::nullopt;
    return found->second;
}

std::optional<std::string> ModuleMap::url_of(ModuleId id) const {
    if (id.value >= records_.size()) return std::nullopt;
    return records_[id.value]->url;
}

v8::MaybeLocal<v8::Module> ModuleMap::module_of(ModuleId id) const {
    if (id.value >= records_.size()) return {};
    return records_[id.value]->module.Get(isolate_);
}

ResolveResult ModuleMap::resolve_specifier(std::string_view specifier, std::string_view referrer,
                                           ResolutionKind kind) {
    // Imports from extension modules are settled here without the loader, so they work in a
    // runtime that has none.
    if (is_extension_url(referrer)) return resolve_in_extension(specifier, referrer);
    if (!loader_) {
        return std::unexpected(
            LoaderError{ops::ErrorClass::Error,
                        fmt::format("module loading is not available here: \"{}\"", specifier)});
    }
    ResolveResult resolved = loader_->resolve(specifier, referrer, kind);
    // Program code must not reach extension modules through an import: if the loader resolves a
    // specifier to an "ext:" URL, the result is refused as an unsupported scheme.
    if (resolved && is_extension_url(*resolved)) {
        return std::unexpected(unsupported_scheme(*resolved));
    }
    return resolved;
}

// Turns a loader error into both forms of a Failure. No script threw it, so there are no stack
// frames, and the error object is created here, inside the map's context.
ModuleMap::Failure ModuleMap::loader_failure(const LoaderError& error) {
    const std::string_view name = error_class_name(error.error_class);
    event_loop::ScriptException exception{.name = std::string(name),
                                          .message = error.message,
                                          .exception_message =
                                              fmt::format("{}: {}", name, error.message),
                                          .frames = {}};
    v8::HandleScope handles(isolate_);
    v8::Context::Scope entered(context_.Get(isolate_));
    return Failure{std::move(exception),
                   v8::Global<v8::Value>(
                       isolate_, ops::make_error(isolate_, error.error_class, error.message))};
}

// Starts a root load and returns its id; the result is read later with `load_outcome`. If the
// loader answers at once for the whole graph, the graph is already linked, or has failed, when
// this returns.
tarvex_platform::Result<LoadId>
ModuleMap::load_root(std::string url, std::optional<std::string> code, RootKind kind) {
    if (kind == RootKind::Main && main_url_) {
        return std::unexpected(tarvex_platform::Error(
            fmt::format("cannot load main module {}: this runtime already has one", url)));
    }
    if (code && by_url_.contains(url)) {
        return std::unexpected(tarvex_platform::Error(
            fmt::format("cannot load module {} from code: that URL is already loaded", url)));
    }
    // Set before the load starts and not taken back, so a main module that fails to load still
    // uses up the runtime's one main slot.
    if (kind == RootKind::Main) main_url_ = url;
    Graph& graph = new_graph(GraphPurpose::Root, url);
    const LoadId id{graph.id};
    // Code given by the caller skips the loader but needs the same bookkeeping `request` does:
    // `finish_load` lowers `pending` for each waiter, so the graph must be entered as one first.
    // Graphs already waiting for this URL are served with the same code.
    if (code) {
        graph.visited.insert(url);
        ++graph.pending;
        in_flight_[url].push_back(graph.id);
        finish_load(url, ModuleSource{.code = std::move(*code),
                                      .type = ModuleType::JavaScript,
                                      .requested_url = url,
                                      .found_url = std::nullopt});
    } else {
        request(graph, url, "");
    }
    complete_ready_graphs(false);
    return id;
}

ModuleMap::Graph& ModuleMap::new_graph(GraphPurpose purpose, std::string root_url) {
    // Graphs are held by pointer, so the returned reference stays valid while further graphs are
    // added. It ends when the graph is erased.
    auto graph = std::make_unique<Graph>();
    graph->id = next_graph_++;
    graph->purpose = purpose;
    graph->root_url = std::move(root_url);
    Graph& made = *graph;
    graphs_.emplace(made.id, std::move(graph));
    return made;
}

// Asks for one URL on behalf of a graph. A loaded module is walked at once, a load in flight gains
// a waiter, and otherwise a load starts. Example: a imports b and b imports a. Requesting a makes
// `pending` 1, its arrival 0, requesting b 1, its arrival 0; b's request for a stops at `visited`,
// and the graph is ready.
void ModuleMap::request(Graph& graph, const std::string& url, const std::string& referrer) {
    if (graph.done || !graph.visited.insert(url).second) return;
    // A known module is still walked, because its own imports may be in flight for another graph
    // or may have failed to load before. This graph has to wait for them as well, or linking would
    // not find them.
    if (auto id = find(url)) {
        visit_dependencies(graph, *id);
        return;
    }
    ++graph.pending;
    auto [waiting, first] = in_flight_.try_emplace(url);
    waiting->second.push_back(graph.id);
    // Another graph started this load, and `finish_load` will serve everyone on the list, so the
    // loader is asked once.
    if (!first) return;

    if (is_extension_url(url)) {
        auto source = extension_sources_.find(url);
        if (source == extension_sources_.end()) {
            finish_load(
                url, std::unexpected(LoaderError{ops::ErrorClass::Error,
                                                 fmt::format("unknown extension module {}", url)}));
            return;
        }
        finish_load(url, ModuleSource{.code = source->second,
                                      .type = ModuleType::JavaScript,
                                      .requested_url = url,
                                      .found_url = std::nullopt});
        return;
    }
    if (!loader_) {
        finish_load(url, std::unexpected(LoaderError{
                             ops::ErrorClass::Error,
                             fmt::format("module loading is not available here: {}", url)}));
        return;
    }
    std::optional<std::string> referrer_url;
    if (!referrer.empty()) referrer_url = referrer;
    // The loader is told the referrer and purpose of the first graph that asked; graphs that join
    // the load later do not change them.
    LoadResponse response =
        loader_->load(url, referrer_url, graph.purpose == GraphPurpose::DynamicImport);
    // An immediate answer is processed inside this call and may request further modules
    // recursively, so a fully synchronous loader walks the whole graph before `request` returns.
    if (auto* now = std::get_if<LoadResult>(&response)) {
        finish_load(url, std::move(*now));
        return;
    }
    // The handler only queues the result and wakes the runtime. Compiling needs V8, which must not
    // be touched here, so it is left to `progress`.
    boost::asio::co_spawn(
        io_, std::move(std::get<DeferredLoad>(response)),
        [weak = std::weak_ptr<ModuleMap*>(self_), url](std::exception_ptr thrown,
                                                       LoadResult result) {
            std::shared_ptr<ModuleMap*> self = weak.lock();
            if (!self) return;
            // When the coroutine throws, `result` is merely default-constructed and would pass for
            // an empty module, so it is replaced with an error.
            if (thrown) {
                result = std::unexpected(LoaderError{
                    ops::ErrorClass::Error, fmt::format("failed to load module {}: {}", url,
                                                        tarvex_platform::exception_text(thrown))});
            }
            (*self)->finished_.emplace_back(url, std::move(result));
            (*self)->wake_->wake();
        });
}

// Takes in the result of one load: registers the module, or builds the failure, and passes it to
// the graphs that wait for the URL.
void ModuleMap::finish_load(const std::string& requested_url, LoadResult result) {
    std::vector<std::uint32_t> waiters;
    // The entry is removed before compiling and walking. Nested requests may then change the table
    // freely, and a URL that failed can be loaded anew by a later graph.
    if (auto entry = in_flight_.find(requested_url); entry != in_flight_.end()) {
        waiters = std::move(entry->second);
        in_flight_.erase(entry);
    }
    std::optional<ModuleId> loaded;
    std::optional<Failure> failure;
    if (!result) {
        failure = loader_failure(result.error());
    } else {
        // With a redirect the module belongs to the URL it was found at. If x and y both redirect
        // to z, the first to arrive compiles z, and the second finds it and discards its own text.
        const std::string found = result->found_url.value_or(requested_url);
        loaded = find(found);
        if (!loaded) {
            auto compiled = compile(*result, found);
            if (compiled) {
                loaded = *compiled;
            } else {
                failure = std::move(compiled.error());
            }
        }
        // The requested URL becomes an alias of the same record. Importers recorded this URL, and
        // linking looks it up, so without the alias a redirected import would not link.
        if (loaded && found != requested_url) by_url_.insert_or_assign(requested_url, *loaded);
    }
    for (std::uint32_t waiter : waiters) {
        auto graph = graphs_.find(waiter);
        // Waiters are ids, not pointers: a graph may have failed through another import, and been
        // erased, while this load was under way.
        if (graph == graphs_.end() || graph->second->done) continue;
        --graph->second->pending;
        if (failure) {
            fail(*graph->second, *failure);
        } else {
            visit_dependencies(*graph->second, *loaded);
        }
    }
}

// Turns a source into a registered record. The record is added as the last step, so a failure on
// the way leaves nothing registered under the URL.
std::expected<ModuleId, ModuleMap::Failure> ModuleMap::compile(const ModuleSource& source,
                                                               const std::string& url) {
    v8::HandleScope handles(isolate_);
    v8::Local<v8::Context> context = context_.Get(isolate_);
    v8::Context::Scope entered(context);
    v8::TryCatch try_catch(isolate_);
    auto caught = [&] {
        return Failure{event_loop::describe_caught(isolate_, context, try_catch),
                       v8::Global<v8::Value>(isolate_, try_catch.Exception())};
    };
    v8::Local<v8::String> url_text = convert::small_string(isolate_, url);
    v8::Local<v8::String> code;
    // V8 limits the length of a string; a text beyond it yields no string and is reported as a
    // failure of this module.
    if (!convert::make_string(isolate_, source.code).ToLocal(&code)) {
        return std::unexpected(
            loader_failure({ops::ErrorClass::Error, fmt::format("module {} is too large", url)}));
    }
    auto record = std::make_unique<Record>();
    record->url = url;
    record->type = source.type;
    // JSON becomes a synthetic module whose one export, "default", is the parsed value. It has no
    // imports, and text that does not parse fails with the exception V8 raised.
    if (source.type == ModuleType::Json) {
        v8::Local<v8::Value> parsed;
        if (!v8::JSON::Parse(context, code).ToLocal(&parsed)) return std::unexpected(caught());
        record->synthetic_exports.emplace_back("default", v8::Global<v8::Value>(isolate_, parsed));
        std::vector<v8::Local<v8::String>> names = {convert::small_string(isolate_, "default")};
        record->module.Reset(isolate_, v8::Module::CreateSyntheticModule(
                                           isolate_, url_text, names, &ModuleMap::synthetic_steps));
        return add_record(std::move(record));
    }
    // No map is named: the inspector's front end cannot load one (it warns for each module),
    // and transpiled output keeps the source's lines, so breakpoints fall where they were set.
    v8::ScriptOrigin origin(isolate_, url_text, 0, 0, false, -1, v8::Local<v8::Value>(), false,
                            false, true);
    v8::Local<v8::Module> module;
    if (!compile_module_cached(isolate_, source.code_cache.get(), source.code, code, origin)
             .ToLocal(&module)) {
        return std::unexpected(caught());
    }
    // Imports are resolved now, while a failure can still be reported as a load error. The pairs
    // serve twice: `visit_dependencies` requests the URLs, and `resolve_callback` matches the
    // specifiers when V8 links.
    v8::Local<v8::FixedArray> requests = module->GetModuleRequests();
    for (int i = 0; i < requests->Length(); ++i) {
        v8::Local<v8::ModuleRequest> request = requests->Get(context, i).As<v8::ModuleRequest>();
        std::string specifier = convert::utf8(isolate_, request->GetSpecifier());
        ResolveResult resolved = resolve_specifier(specifier, url, ResolutionKind::Import);
        if (!resolved) return std::unexpected(loader_failure(resolved.error()));
        record->requests.emplace_back(std::move(specifier), std::move(*resolved));
    }
    record->module.Reset(isolate_, module);
    return add_record(std::move(record));
}

void ModuleMap::visit_dependencies(Graph& graph, ModuleId id) {
    // Copied: requesting may add records and move the vector's storage.
    const std::vector<std::pair<std::string, std::string>> requests = records_[id.value]->requests;
    const std::string referrer = records_[id.value]->url;
    for (const auto& [specifier, url] : requests) {
        // An import that fails at once ends the graph inside `request`; the remaining imports are
        // then not asked for.
        if (graph.done) return;
        request(graph, url, referrer);
    }
}

// Ends a graph with a failure. A root keeps the error as its outcome; a dynamic import has its
// promise rejected here and needs nothing more.
void ModuleMap::fail(Graph& graph, const Failure& failure) {
    graph.done = true;
    graph.outcome = std::unexpected(failure.error);
    if (graph.purpose != GraphPurpose::DynamicImport) return;
    v8::HandleScope handles(isolate_);
    v8::Local<v8::Context> context = context_.Get(isolate_);
    v8::Context::Scope entered(context);
    graph.resolver.Get(isolate_)->Reject(context, failure.value.Get(isolate_)).Check();
    graph.resolver.Reset();
    // Erased by the next sweep: callers up the stack may still hold `graph`.
}

// Finishes graphs that no longer wait for a load. It must run after the walks, not within them,
// because `pending` can be zero for a moment there. `load_root` passes false, so starting a root
// load does not run the code of a dynamic import.
void ModuleMap::complete_ready_graphs(bool allow_evaluation) {
    // Failed dynamic imports are dropped here, where no caller holds a reference to them. Root
    // graphs stay, since `load_outcome` may still be asked about them.
    std::erase_if(graphs_, [](const auto& entry) {
        return entry.second->done && entry.second->purpose == GraphPurpose::DynamicImport;
    });
    // Ids are collected first because the work below changes `graphs_`: a dynamic import is erased
    // when it runs, and its code may call import() and add new graphs.
    std::vector<std::uint32_t> ready;
    for (const auto& [id, graph] : graphs_) {
        if (graph->done || graph->pending != 0) continue;
        if (graph->purpose == GraphPurpose::DynamicImport && !allow_evaluation) continue;
        ready.push_back(id);
    }
    for (std::uint32_t id : ready) {
        auto found = graphs_.find(id);
        if (found == graphs_.end()) continue;
        Graph& graph = *found->second;
        switch (graph.purpose) {
        case GraphPurpose::Root:
            link_root(graph);
            break;
        case GraphPurpose::DynamicImport:
            evaluate_dynamic(graph);
            break;
        }
    }
}

// Links a loaded root without running it; `evaluate` does that when the host asks. An error in
// linking, such as importing a name that a module does not export, becomes the graph's outcome.
void ModuleMap::link_root(Graph& graph) {
    graph.done = true;
    // The lookup works for a redirected root too, since `finish_load` made the requested URL an
    // alias.
    const std::optional<ModuleId> root = find(graph.root_url);
    assert(root && "a finished graph without its root");
    v8::HandleScope handles(isolate_);
    v8::Local<v8::Context> context = context_.Get(isolate_);
    v8::Context::Scope entered(context);
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Module> module = records_[root->value]->module.Get(isolate_);
    if (!module->InstantiateModule(context, &ModuleMap::resolve_callback).FromMaybe(false)) {
        graph.outcome = std::unexpected(event_loop::describe_caught(isolate_, context, try_catch));
        return;
    }
    if (graph.root_url == main_url_) records_[root->value]->is_main = true;
    graph.outcome = *root;
}

// Links and evaluates the target of an import() and ties the promise it returned to the
// evaluation. The graph is erased before any script runs, so everything needed from it is fetched
// first.
void ModuleMap::evaluate_dynamic(Graph& graph) {
    const std::optional<ModuleId> root = find(graph.root_url);
    assert(root && "a finished graph without its root");
    v8::HandleScope handles(isolate_);
    v8::Local<v8::Context> context = context_.Get(isolate_);
    v8::Context::Scope entered(context);
    v8::Local<v8::Promise::Resolver> resolver = graph.resolver.Get(isolate_);
    graphs_.erase(graph.id); // `graph` is gone from here on

    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Module> module = records_[root->value]->module.Get(isolate_);
    v8::Local<v8::Value> evaluated;
    if (!module->InstantiateModule(context, &ModuleMap::resolve_callback).FromMaybe(false) ||
        !module->Evaluate(context).ToLocal(&evaluated)) {
        // While execution is being terminated no script can observe the promise, so it is left
        // unsettled.
        if (try_catch.HasTerminated()) return;
        resolver->Reject(context, try_catch.Exception()).Check();
        return;
    }
    // The import settles with the namespace once evaluation (top-level await included) does.
    v8::Local<v8::Value> bound[] = {resolver, module->GetModuleNamespace()};
    v8::Local<v8::Array> data = v8::Array::New(isolate_, bound, 2);
    auto on_fulfilled = [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        v8::Local<v8::Context> current = info.GetIsolate()->GetCurrentContext();
        v8::Local<v8::Array> pair = info.Data().As<v8::Array>();
        pair->Get(current, 0)
            .ToLocalChecked()
            .As<v8::Promise::Resolver>()
            ->Resolve(current, pair->Get(current, 1).ToLocalChecked())
            .Check();
    };
    auto on_rejected = [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        v8::Local<v8::Context> current = info.GetIsolate()->GetCurrentContext();
        info.Data()
            .As<v8::Array>()
            ->Get(current, 0)
            .ToLocalChecked()
            .As<v8::Promise::Resolver>()
            ->Reject(current, info[0])
            .Check();
    };
    // If the handlers cannot be attached nothing would settle the import, so the exception, if
    // there is one, rejects it directly.
    v8::Local<v8::Function> fulfilled;
    v8::Local<v8::Function> rejected;
    if (!v8::Function::New(context, on_fulfilled, data).ToLocal(&fulfilled) ||
        !v8::Function::New(context, on_rejected, data).ToLocal(&rejected) ||
        evaluated.As<v8::Promise>()->Then(context, fulfilled, rejected).IsEmpty()) {
        if (try_catch.HasCaught() && !try_catch.HasTerminated()) {
            resolver->Reject(context, try_catch.Exception()).Check();
        }
    }
}

// Nothing means the load is not done yet. The outcome is copied and the graph kept, so asking
// again gives the same answer.
std::optional<LoadOutcome> ModuleMap::load_outcome(LoadId id) const {
    auto found = graphs_.find(id.value);
    if (found == graphs_.end() || !found->second->done) return std::nullopt;
    return found->second->outcome;
}

// Starts a module's evaluation and returns a handle to its result. A returned id means evaluation
// has started, not that it succeeded: an error thrown by the module may arrive as a rejected
// promise, which `evaluation_outcome` reports.
std::expected<EvaluationId, event_loop::ScriptError> ModuleMap::evaluate(ModuleId id) {
    v8::HandleScope handles(isolate_);
    v8::Local<v8::Context> context = context_.Get(isolate_);
    v8::Context::Scope entered(context);
    v8::TryCatch try_catch(isolate_);
    v8::Local<v8::Value> result;
    if (id.value >= records_.size() ||
        !records_[id.value]->module.Get(isolate_)->Evaluate(context).ToLocal(&result)) {
        // Termination leaves no ordinary exception to describe, so it is reported as a host error.
        if (try_catch.HasTerminated()) {
            return std::unexpected(event_loop::HostError{"script execution was terminated"});
        }
        return std::unexpected(event_loop::describe_caught(isolate_, context, try_catch));
    }
    // With top-level await every evaluation yields a promise; its rejection is this
    // evaluation's outcome, never an unhandled rejection.
    v8::Local<v8::Promise> promise;
    // A result that is not a promise is wrapped in a resolved one, so `evaluation_outcome` has a
    // single form to inspect.
    if (result->IsPromise()) {
        promise = result.As<v8::Promise>();
    } else {
        v8::Local<v8::Promise::Resolver> settled =
            v8::Promise::Resolver::New(context).ToLocalChecked();
        settled->Resolve(context, result).Check();
        promise = settled->GetPromise();
    }
    promise->MarkAsHandled();
    const EvaluationId evaluation{next_evaluation_++};
    evaluations_.emplace(evaluation.value, std::make_unique<Evaluation>(Evaluation{
                                               v8::Global<v8::Promise>(isolate_, promise)}));
    return evaluation;
}

std::optional<EvaluationOutcome> ModuleMap::evaluation_outcome(EvaluationId id) const {
    auto found = evaluations_.find(id.value);
    // An unknown id is an error rather than "not yet", so a caller that polls does not wait
    // forever.
    if (found == evaluations_.end()) {
        return EvaluationOutcome(std::unexpected(event_loop::HostError{"unknown evaluation"}));
    }
    v8::HandleScope handles(isolate_);
    v8::Local<v8::Context> context = context_.Get(isolate_);
    v8::Context::Scope entered(context);
    v8::Local<v8::Promise> promise = found->second->promise.Get(isolate_);
    switch (promise->State()) {
    // Still pending, for example at a top-level await. This only reads the state and runs nothing,
    // so something else must move the promise on.
    case v8::Promise::kPending:
        return std::nullopt;
    case v8::Promise::kFulfilled:
        return EvaluationOutcome();
    case v8::Promise::kRejected:
        return EvaluationOutcome(std::unexpected(event_loop::describe_exception(
            isolate_, context, promise->Result(), v8::Local<v8::Message>(),
            event_loop::UncaughtKind::Thrown)));
    }
    return std::nullopt;
}

// The step a poll takes: deferred results are taken in first, then the graphs they completed are
// linked or run.
void ModuleMap::progress() {
    std::vector<std::pair<std::string, LoadResult>> finished;
    // The list is swapped out before the loop, since `finish_load` can start new loads. Results
    // queued meanwhile go to the fresh list and are left for the next call.
    finished.swap(finished_);
    for (auto& [url, result] : finished)
        finish_load(url, std::move(result));
    complete_ready_graphs(true);
}

// A load leaves `in_flight_` only in `finish_load`, so it counts as work even after the graphs
// that wanted it have failed. An undone graph counts too: with its loads in, it still has to be
// linked or run.
bool ModuleMap::has_pending_work() const {
    if (!in_flight_.empty() || !finished_.empty()) return true;
    for (const auto& [id, graph] : graphs_) {
        if (!graph->done) return true;
    }
    return false;
}

// Called by V8 for each import while linking. It must answer at once, so it uses the URL recorded
// at compile time and does not ask the loader again. An empty result must come with a pending
// exception, hence the throw at the end.
v8::MaybeLocal<v8::Module> ModuleMap::resolve_callback(v8::Local<v8::Context> context,
                                                       v8::Local<v8::String> specifier,
                                                       v8::Local<v8::FixedArray>,
                                                       v8::Local<v8::Module> referrer) {
    v8::Isolate* isolate = context->GetIsolate();
    ModuleMap& map = of(isolate);
    const std::string wanted = convert::utf8(isolate, specifier);
    if (Record* record = map.record_of(referrer)) {
        for (const auto& [request, url] : record->requests) {
            if (request != wanted) continue;
            if (auto id = map.find(url)) return map.records_[id->value]->module.Get(isolate);
        }
    }
    ops::throw_error(isolate, ops::ErrorClass::Error,
                     fmt::format("module \"{}\" was not loaded before linking", wanted));
    return {};
}

v8::MaybeLocal<v8::Promise> ModuleMap::dynamic_import_callback(
    v8::Local<v8::Context> context, v8::Local<v8::Data> options, v8::Local<v8::Value> resource_name,
    v8::Local<v8::String> specifier, v8::Local<v8::FixedArray> assertions) {
    v8::Isolate* isolate = context->GetIsolate();
    // A top level running on another thread resolves and starts its imports on the owner, where
    // the loader's work lives.
    if (const auto& relay = runtime::RuntimeContext::of(isolate).relay;
        relay && relay->relays_this_thread()) {
        v8::Global<v8::Promise> promise;
        relay->run(isolate, [&] {
            v8::Local<v8::Promise> made;
            if (dynamic_import_callback(context, options, resource_name, specifier, assertions)
                    .ToLocal(&made)) {
                promise.Reset(isolate, made);
            }
        });
        if (promise.IsEmpty()) return {};
        return promise.Get(isolate);
    }
    ModuleMap& map = of(isolate);
    v8::Local<v8::Promise::Resolver> resolver;
    if (!v8::Promise::Resolver::New(context).ToLocal(&resolver)) return {};
    // Code without a string resource name has an empty referrer, which the loader resolves against
    // its own base.
    std::string referrer;
    if (!resource_name.IsEmpty() && resource_name->IsString()) {
        referrer = convert::utf8(isolate, resource_name.As<v8::String>());
    }
    ResolveResult resolved = map.resolve_specifier(convert::utf8(isolate, specifier), referrer,
                                                   ResolutionKind::DynamicImport);
    // A refused specifier rejects the promise instead of throwing, so import() reports it the same
    // way as a failed load.
    if (!resolved) {
        resolver
            ->Reject(context, ops::make_error(isolate, resolved.error().error_class,
                                              resolved.error().message))
            .Check();
        return resolver->GetPromise();
    }
    // The resolver must be in the graph before `request` runs: a loader that answers at once with
    // an error makes `fail` reject it inside that call.
    Graph& graph = map.new_graph(GraphPurpose::DynamicImport, *resolved);
    graph.resolver.Reset(isolate, resolver);
    map.request(graph, *resolved, referrer);
    // Evaluation waits for the next poll: a module must not run inside the import() call.
    map.wake_->wake();
    return resolver->GetPromise();
}

// Fills `import.meta` for a module: `url`, `main` and `resolve`, plus `filename` and `dirname` for
// modules from `file:` URLs. A module the map does not know gets an empty object.
void ModuleMap::import_meta_callback(v8::Local<v8::Context> context, v8::Local<v8::Module> module,
                                     v8::Local<v8::Object> meta) {
    v8::Isolate* isolate = context->GetIsolate();
    ModuleMap& map = of(isolate);
    const Record* record = map.record_of(module);
    if (!record) return;
    auto set = [&](std::string_view name, v8::Local<v8::Value> value) {
        meta->CreateDataProperty(context, convert::small_string(isolate, name), value).Check();
    };
    v8::Local<v8::String> url = convert::small_string(isolate, record->url);
    set("url", url);
    set("main", v8::Boolean::New(isolate, record->is_main));
    // The real work of `import.meta.resolve`, with the module's URL as referrer, taken from the
    // function's data. It is static, so the lambda below can name it without a capture, which a V8
    // callback could not have.
    static constexpr v8::FunctionCallback resolve_here =
        [](const v8::FunctionCallbackInfo<v8::Value>& info) {
            v8::Isolate* current = info.GetIsolate();
            v8::Local<v8::Context> entered = current->GetCurrentContext();
            v8::Local<v8::String> specifier;
            // Converting the argument may run script and throw; the exception is then pending and
            // simply passes on to the caller.
            if (!info[0]->ToString(entered).ToLocal(&specifier)) return;
            const std::string referrer = convert::utf8(current, info.Data().As<v8::String>());
            ResolveResult resolved = of(current).resolve_specifier(
                convert::utf8(current, specifier), referrer, ResolutionKind::DynamicImport);
            if (!resolved) {
                ops::throw_error(current, resolved.error().error_class, resolved.error().message);
                return;
            }
            v8::Local<v8::String> text;
            if (convert::make_string(current, *resolved).ToLocal(&text)) {
                info.GetReturnValue().Set(text);
            }
        };
    // The loader belongs to the owner's thread: a top level running elsewhere resolves there.
    auto resolve = [](const v8::FunctionCallbackInfo<v8::Value>& info) {
        if (const auto& relay = runtime::RuntimeContext::of(info.GetIsolate()).relay;
            relay && relay->relays_this_thread()) {
            relay->call(info, resolve_here);
            return;
        }
        resolve_here(info);
    };
    v8::Local<v8::Function> resolve_function;
    if (v8::Function::New(context, resolve, url, 1).ToLocal(&resolve_function)) {
        set("resolve", resolve_function);
    }
    // Other schemes have no path, so scripts see these two properties as undefined there.
    if (auto path = path_from_file_url(record->url)) {
        set("filename", convert::small_string(isolate, path->string()));
        set("dirname", convert::small_string(isolate, path->parent_path().string()));
    }
}

// The evaluation step of synthetic modules: V8 calls it when such a module evaluates, and it sets
// the exports from the values kept in the record. Importers can link before this, but they see the
// values only afterwards.
v8::MaybeLocal<v8::Value> ModuleMap::synthetic_steps(v8::Local<v8::Context> context,
                                                     v8::Local<v8::Module> module) {
    v8::Isolate* isolate = context->GetIsolate();
    Record* record = of(isolate).record_of(module);
    if (!record) return v8::Undefined(isolate);
    for (const auto& [name, value] : record->synthetic_exports) {
        if (module
                ->SetSyntheticModuleExport(isolate, convert::small_string(isolate, name),
                                           value.Get(isolate))
                .IsNothing()) {
            // Setting an export failed with an exception pending; the empty result tells V8 that
            // evaluation failed.
            return {};
        }
    }
    return v8::Undefined(isolate);
}

} // namespace tarvex_jsrt::modules
