#include "typescript/tooling.hpp"

#include "embedded/embedded_file.hpp"
#include "logging/log.hpp"
#include "polyfill/polyfill.hpp"
#include "threads/thread_identity.hpp"
#include "typescript/content_hash.hpp"
#include "typescript/media_type.hpp"
#include "typescript/transpile_cache.hpp"

#include <fmt/format.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace tarvex_jsrt::typescript {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_jsrt::typescript"};

using tarvex_platform::Error;
using tarvex_platform::Result;

// The compiler recurses once per nesting level of the code it reads; only touched pages of
// the stack cost memory.
constexpr std::size_t kThreadStackBytes = 64u << 20;
constexpr char kThreadName[] = "typescript";
constexpr int kNoCodeCacheYet = -1;

Error stopped_error() { return Error("the typescript tooling stopped"); }

// JavaScript needs no transpiling, only the handle names its factory calls lack.
Result<TranspiledModule> with_handle_names(Compiler& compiler, const TranspileRequest& request,
                                           MediaType type) {
    auto injected = compiler.inject_handle_names(request, type);
    if (!injected) return std::unexpected(std::move(injected.error()));
    TranspiledModule module;
    module.code = injected->value_or(std::string(without_byte_order_mark(request.source)));
    return module;
}

} // namespace

class Worker;

struct Tooling::Shared {
    Shared(std::filesystem::path code_cache_file, TranspileCache cache,
           std::string compiler_identity)
        : code_cache_file(std::move(code_cache_file)), cache(std::move(cache)),
          compiler_identity(std::move(compiler_identity)) {}

    std::filesystem::path code_cache_file;
    TranspileCache cache;
    // Names the compiler and our driver script; a change to either changes every cache key.
    std::string compiler_identity;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::move_only_function<void(Worker*)>> jobs; // a null worker means "stopped"
    bool stopping = false;
    Compiler* running_compiler = nullptr; // published for `terminate`, under `mutex`

    std::atomic<std::uint64_t> compiler_runs{0};
    std::atomic<std::uint64_t> cache_hits{0};
    std::atomic<int> code_cache{kNoCodeCacheYet};

    pthread_t thread{};

    void push(std::move_only_function<void(Worker*)> job) {
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        wake.notify_one();
    }
};

// The tooling thread's own state: the compiler, loaded once.
class Worker {
public:
    explicit Worker(Tooling::Shared& shared) : shared_(shared) {}
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    ~Worker() {
        {
            std::lock_guard lock(shared_.mutex);
            shared_.running_compiler = nullptr;
        }
        compiler_.reset();
    }

    Result<Compiler*> compiler() {
        if (compiler_) return compiler_.get();
        if (load_failure_) return std::unexpected(*load_failure_);
        auto loaded = Compiler::load(shared_.code_cache_file);
        if (!loaded) {
            logging::error(kLog, "{}", loaded.error().full_text());
            load_failure_ = loaded.error();
            return std::unexpected(*load_failure_);
        }
        compiler_ = std::move(*loaded);
        shared_.code_cache = static_cast<int>(compiler_->code_cache_use());
        std::lock_guard lock(shared_.mutex);
        shared_.running_compiler = compiler_.get();
        return compiler_.get();
    }

    void transpile(const TranspileRequest& request, TranspileCallback& done) {
        const MediaType type = request.media_type.value_or(media_type_from_name(request.file_name));
        const bool rewrite = needs_transpile(type) ||
                             (type != MediaType::Json && may_declare_handles(request.source));
        if (!rewrite) {
            TranspiledModule unchanged;
            unchanged.code = without_byte_order_mark(request.source);
            done(std::move(unchanged));
            return;
        }
        const std::string key = transpile_cache_key(request, type, shared_.compiler_identity);
        if (auto hit = shared_.cache.load(key)) {
            ++shared_.cache_hits;
            done(std::move(*hit));
            return;
        }
        auto compiler = this->compiler();
        if (!compiler) {
            done(
                std::unexpected(compiler.error().context("cannot transpile " + request.file_name)));
            return;
        }
        auto result = needs_transpile(type) ? (*compiler)->transpile(request, type)
                                            : with_handle_names(**compiler, request, type);
        ++shared_.compiler_runs;
        if (result) {
            if (auto stored = shared_.cache.store(key, *result); !stored) {
                logging::warn(kLog, "{}", stored.error().full_text());
            }
        }
        done(std::move(result));
    }

    void parse(const ParseRequest& request, ParseCallback& done) {
        auto compiler = this->compiler();
        if (!compiler) {
            done(std::unexpected(compiler.error().context("cannot parse " + request.file_name)));
            return;
        }
        const MediaType type = request.media_type.value_or(media_type_from_name(request.file_name));
        auto result = (*compiler)->parse(request, type);
        ++shared_.compiler_runs;
        done(std::move(result));
    }

private:
    Tooling::Shared& shared_;
    std::unique_ptr<Compiler> compiler_;
    std::optional<Error> load_failure_;
};

namespace {

void run_job(std::move_only_function<void(Worker*)>& job, Worker* worker) {
    try {
        job(worker);
    } catch (const std::exception& failure) {
        logging::error(kLog, "a typescript tooling callback threw: {}", failure.what());
    } catch (...) {
        logging::error(kLog, "a typescript tooling callback threw");
    }
}

void serve(Tooling::Shared& shared) {
    {
        Worker worker(shared);
        for (;;) {
            std::move_only_function<void(Worker*)> job;
            {
                std::unique_lock lock(shared.mutex);
                shared.wake.wait(lock, [&] { return shared.stopping || !shared.jobs.empty(); });
                if (shared.stopping) break;
                job = std::move(shared.jobs.front());
                shared.jobs.pop_front();
            }
            run_job(job, &worker);
        }
    }
    std::deque<std::move_only_function<void(Worker*)>> left;
    {
        std::lock_guard lock(shared.mutex);
        left.swap(shared.jobs);
    }
    for (auto& job : left)
        run_job(job, nullptr);
}

void* thread_main(void* argument) {
    auto& shared = *static_cast<Tooling::Shared*>(argument);
    tarvex_platform::threads::set_current_thread_name(kThreadName);
    try {
        serve(shared);
    } catch (const std::exception& failure) {
        logging::error(kLog, "the typescript tooling thread failed: {}", failure.what());
    } catch (...) {
        logging::error(kLog, "the typescript tooling thread failed");
    }
    return nullptr;
}

} // namespace

Tooling::Tooling(std::unique_ptr<Shared> shared) : shared_(std::move(shared)) {}

Result<std::unique_ptr<Tooling>> Tooling::start(ToolingOptions options) {
    const std::filesystem::path folder = options.cache_folder / "typescript";
    const std::string_view driver = embedded::embedded_file("typescript/tooling.js").value_or("");
    auto shared = std::make_unique<Shared>(
        folder / "compiler.v8cache", TranspileCache(folder / "transpiled"),
        fmt::format("typescript {} driver {}", kTypescriptVersion, content_hash({driver})));

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kThreadStackBytes);
    const int created = pthread_create(&shared->thread, &attributes, &thread_main, shared.get());
    pthread_attr_destroy(&attributes);
    if (created != 0) {
        return std::unexpected(
            tarvex_platform::os_error(std::error_code(created, std::system_category()))
                .context("cannot start the typescript tooling thread"));
    }
    logging::info(kLog, "typescript tooling started, cache in {}", folder.string());
    return std::unique_ptr<Tooling>(new Tooling(std::move(shared)));
}

Tooling::~Tooling() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        if (shared_->running_compiler != nullptr) shared_->running_compiler->terminate();
    }
    shared_->wake.notify_one();
    pthread_join(shared_->thread, nullptr);
}

void Tooling::transpile(TranspileRequest request, TranspileCallback done) {
    shared_->push([request = std::move(request), done = std::move(done)](Worker* worker) mutable {
        if (worker == nullptr) {
            done(std::unexpected(stopped_error()));
            return;
        }
        worker->transpile(request, done);
    });
}

std::future<Result<TranspiledModule>> Tooling::transpile(TranspileRequest request) {
    std::promise<Result<TranspiledModule>> promise;
    auto future = promise.get_future();
    transpile(std::move(request),
              [promise = std::move(promise)](Result<TranspiledModule> result) mutable {
                  promise.set_value(std::move(result));
              });
    return future;
}

void Tooling::prepare_snapshot() {
    // A failure is kept for the isolate that needs the snapshot to report.
    shared_->push([](Worker* worker) {
        if (worker != nullptr) (void)polyfill::polyfilled_snapshot();
    });
}

void Tooling::parse(ParseRequest request, ParseCallback done) {
    shared_->push([request = std::move(request), done = std::move(done)](Worker* worker) mutable {
        if (worker == nullptr) {
            done(std::unexpected(stopped_error()));
            return;
        }
        worker->parse(request, done);
    });
}

std::future<Result<SyntaxTree>> Tooling::parse(ParseRequest request) {
    std::promise<Result<SyntaxTree>> promise;
    auto future = promise.get_future();
    parse(std::move(request), [promise = std::move(promise)](Result<SyntaxTree> result) mutable {
        promise.set_value(std::move(result));
    });
    return future;
}

ToolingStatistics Tooling::statistics() const {
    const int code_cache = shared_->code_cache.load();
    return {.compiler_runs = shared_->compiler_runs.load(),
            .cache_hits = shared_->cache_hits.load(),
            .code_cache = code_cache == kNoCodeCacheYet
                              ? std::nullopt
                              : std::optional(static_cast<CodeCacheUse>(code_cache))};
}

} // namespace tarvex_jsrt::typescript
