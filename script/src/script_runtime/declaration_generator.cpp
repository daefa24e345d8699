/*
 * Generates TypeScript declarations by running the embedded compiler inside a script runtime. A
 * CompilerSession loads the compiler and its lib files once; a run then sets the sources as a
 * global, executes the driver script and parses the JSON it returns. The free function
 * generate_declarations pays for a new session on each call, while WarmDeclarationGenerator keeps
 * one on a thread of its own and feeds it through a queue. Both merge the extra files into the
 * sources and check for UTF-8 before a session sees them.
 */
#include "script_runtime/declaration_generator.hpp"

#include "embedded/embedded_file.hpp"
#include "event_loop/script_error.hpp"
#include "json/writer.hpp"
#include "script_runtime/dts_scripts.hpp"
#include "script_runtime/script_runtime.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

namespace tarvex_script::script_runtime {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;
namespace json = tarvex_platform::json;

constexpr std::string_view kLibPrefix = "typescript/lib/";
// Written without the folder, in the form of the keys typescript_libs produces.
constexpr std::string_view kDefaultLib = "lib.esnext.full.d.ts";

// The standard lib files of the built-in compiler, by file name.
SourceFiles typescript_libs() {
    SourceFiles libs;
    for (const tarvex_jsrt::embedded::EmbeddedFile& file :
         tarvex_jsrt::embedded::embedded_files()) {
        if (!file.name.starts_with(kLibPrefix)) continue;
        // The folder prefix is cut off, so "typescript/lib/lib.esnext.full.d.ts" is stored as
        // "lib.esnext.full.d.ts".
        libs.emplace(file.name.substr(kLibPrefix.size()), file.contents);
    }
    return libs;
}

void write_files(json::Writer& writer, const SourceFiles& files) {
    writer.begin_object();
    for (const auto& [name, text] : files) {
        writer.write_key(name);
        writer.write_string(text);
    }
    writer.end_object();
}

// Names and texts both end up as JSON strings in the input, so both are checked, and the first bad
// file is named in the error.
Result<void> check_utf8(const SourceFiles& sources) {
    for (const auto& [name, text] : sources) {
        if (!tarvex_platform::text::is_valid_utf8(name) ||
            !tarvex_platform::text::is_valid_utf8(text)) {
            return std::unexpected(Error(fmt::format("{} is not UTF-8 text", name)));
        }
    }
    return {};
}

// The run's input: the sources, their names as roots, and the default lib's name.
Result<std::string> generator_input(const SourceFiles& sources) {
    json::Writer writer({.layout = json::Layout::Compact});
    writer.begin_object();
    writer.write_key("sources");
    write_files(writer, sources);
    writer.write_key("rootNames");
    writer.begin_array();
    // Every source is a root, extra files included, so each is compiled even if no other file
    // imports it.
    for (const auto& [name, text] : sources)
        writer.write_string(name);
    writer.end_array();
    writer.write_key("defaultLib");
    writer.write_string(kDefaultLib);
    writer.end_object();
    return std::move(writer).finish();
}

Result<std::string> libs_script() {
    json::Writer writer({.layout = json::Layout::Compact});
    write_files(writer, typescript_libs());
    auto libs = std::move(writer).finish();
    if (!libs) return std::unexpected(std::move(libs.error()));
    // JSON text is also a JavaScript expression, so it is pasted in as the assigned value without
    // a parse call in the script.
    return " globalThis.__TARVEX_DTS_LIBS = " + *libs + ";";
}

// A folder only this user can enter, removed with its contents when the run ends: the runtime
// needs a data folder, and a fixed name in the shared temporary folder could be planted.
class PrivateFolder {
public:
    static Result<PrivateFolder> make() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) return std::unexpected(tarvex_platform::os_error(error));
        std::string pattern = (base / "tarvex-dts-XXXXXX").string();
        // Creates the folder with access for its owner alone and writes the chosen name over the X
        // characters in pattern, so the path is taken from pattern afterwards.
        if (!mkdtemp(pattern.data())) {
            return std::unexpected(
                tarvex_platform::os_error(std::error_code(errno, std::generic_category())));
        }
        return PrivateFolder(pattern);
    }
    // Empties the source's path, so that its destructor does not remove the folder the new object
    // now owns.
    PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    ~PrivateFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

// Returns the script's result as text. On failure the given label becomes the outer error and the
// runtime's own message the inner one, which tells the steps apart.
Result<std::string> run_script(tarvex_jsrt::runtime::Runtime& runtime, std::string_view name,
                               std::string_view source, std::string_view failure) {
    auto ran = runtime.execute_script(name, source);
    if (!ran) {
        return std::unexpected(
            Error(std::string(failure), Error(tarvex_jsrt::event_loop::display_text(ran.error()))));
    }
    return std::move(*ran);
}

// A runtime with the compiler loaded and bound and the lib files set: what one run needs
// before its input, kept whole for the runs after it. Used only on the thread that started it.
class CompilerSession {
public:
    static Result<std::unique_ptr<CompilerSession>> start() {
        auto folder = with_context(PrivateFolder::make(), "construct dts generator runtime");
        if (!folder) return std::unexpected(std::move(folder.error()));
        // Sources and lib files reach the scripts through globals, so the runtime is built without
        // extensions, with HTTPS imports off and import mode None.
        auto built = build_script_runtime({
            .extensions = {},
            .data_dir = folder->path(),
            .async_runtime = std::make_shared<boost::asio::io_context>(),
            .permission_set = tarvex_jsrt::runtime::PermissionSet{},
            .https_imports = false,
            .import_mode = tarvex_records::script_packages::ImportMode::None,
            .role = tarvex_jsrt::runtime::RuntimeRole::DeclarationGenerator,
        });
        if (!built) {
            return std::unexpected(
                std::move(built.error()).context("construct dts generator runtime"));
        }
        // The session takes over folder and runtime before the first script runs, so an early
        // return below cleans up both. The constructor is private, which rules out make_unique.
        std::unique_ptr<CompilerSession> session(
            new CompilerSession(std::move(*folder), std::move(*built)));
        const DtsScripts& scripts = dts_scripts();
        const std::string_view compiler =
            tarvex_jsrt::embedded::embedded_file("typescript/typescript.js").value_or("");
        auto libs = with_context(libs_script(), "set dts libs");
        if (!libs) return std::unexpected(std::move(libs.error()));
        // Run in this order in one runtime, where what a script leaves in the globals is there for
        // the next. The steps hold views, so libs has to live until the loop is done.
        const Step steps[] = {
            {"[tarvex:dts:shim]", scripts.shim, "dts shim"},
            {"[tarvex:dts:typescript]", compiler, "load typescript.js"},
            {"[tarvex:dts:bind]", scripts.bind, "bind ts"},
            {"[tarvex:dts:libs]", *libs, "set dts libs"},
        };
        for (const Step& step : steps) {
            auto ran = run_script(session->runtime(), step.name, step.source, step.failure);
            if (!ran) return std::unexpected(std::move(ran.error()));
        }
        return session;
    }

    // `sources` must be UTF-8 text.
    Result<GeneratedDeclarations> run(const SourceFiles& sources) {
        auto input = with_context(generator_input(sources), "serialize dts generator input");
        if (!input) return std::unexpected(std::move(input.error()));
        // Must run before the driver, which takes no arguments and gets its input through this
        // global.
        const std::string set_input = " globalThis.__TARVEX_DTS_INPUT = " + *input + ";";
        auto set = run_script(runtime(), "[tarvex:dts:input]", set_input, "set dts input");
        if (!set) return std::unexpected(std::move(set.error()));
        auto output =
            run_script(runtime(), "[tarvex:dts:driver]", dts_scripts().driver, "run dts driver");
        if (!output) return std::unexpected(std::move(output.error()));
        return with_context(json::from_text<GeneratedDeclarations>(*output),
                            "parse dts driver output");
    }

private:
    struct Step {
        std::string_view name;
        std::string_view source;
        std::string_view failure;
    };

    CompilerSession(PrivateFolder folder, ScriptRuntime built)
        : folder_(std::move(folder)), built_(std::move(built)) {}
    tarvex_jsrt::runtime::Runtime& runtime() { return *built_.worker; }

    // Declared first, so it outlives the runtime that writes in it.
    PrivateFolder folder_;
    ScriptRuntime built_;
};

SourceFiles merged_sources(const SourceFiles& sources, const SourceFiles& extra_files) {
    SourceFiles merged = sources;
    // An extra file wins over a source of the same name: with "a.ts" in both, the text from
    // extra_files is compiled.
    for (const auto& [name, text] : extra_files)
        merged.insert_or_assign(name, text);
    return merged;
}

} // namespace

Result<GeneratedDeclarations> generate_declarations(const SourceFiles& sources,
                                                    const SourceFiles& extra_files) {
    const SourceFiles merged = merged_sources(sources, extra_files);
    if (auto checked = with_context(check_utf8(merged), "serialize dts generator input");
        !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    // Starts a runtime on the calling thread and tears it down on return, so no state carries over
    // between calls.
    auto session = CompilerSession::start();
    if (!session) return std::unexpected(std::move(session.error()));
    return (*session)->run(merged);
}

// Shared by the generator and its thread, each holding a pointer to it. The mutex guards jobs and
// stopping; the session stays out of it, as a local of serve.
struct WarmDeclarationGenerator::Queue {
    struct Job {
        // None: only start the runtime and run it once.
        std::optional<SourceFiles> sources;
        // Has to be set once for each job taken from the queue, because generate blocks on the
        // matching future.
        std::promise<Result<GeneratedDeclarations>> done;
    };
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    bool stopping = false;

    void push(Job job) {
        {
            const std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // held mutex. One thread serves the queue, so waking one is enough.
        wake.notify_one();
    }

    // The thread's loop: the runtime lives and dies on this thread. Jobs queued before the stop
    // are still served.
    void serve() {
        std::unique_ptr<CompilerSession> session;
        for (;;) {
            Job job;
            {
                // The lock covers just the taking of a job, so callers can queue more while the
                // compiler runs.
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !jobs.empty(); });
                // Woken with an empty queue means stopping is set. With jobs left the loop goes on
                // even after the stop, until the queue is drained.
                if (jobs.empty()) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Example: warm_up followed by generate makes the first job start the session and
            // compile kWarmUp, and the second finds the session ready. If generate comes first,
            // its own sources are the first run and a later warm-up is answered with an empty
            // result.
            const bool starting = !session;
            if (starting) {
                auto started = CompilerSession::start();
                if (!started) {
                    job.done.set_value(std::unexpected(std::move(started.error())));
                    // A failed start answers this job alone; session stays null, so the next job
                    // tries to start again.
                    continue;
                }
                session = std::move(*started);
            }
            // A warm-up of a started runtime has nothing to do; one that starts it compiles a
            // module of its own, so the lib files are parsed and the compiler has run once
            // before the first real run.
            if (!job.sources && !starting) {
                job.done.set_value(GeneratedDeclarations{});
                continue;
            }
            static const SourceFiles kWarmUp = {{"warm_up.ts", "export const ready = true;\n"}};
            auto ran = session->run(job.sources ? *job.sources : kWarmUp);
            // A driver that failed may have left the compiler's globals half set.
            if (!ran) session.reset();
            job.done.set_value(std::move(ran));
        }
    }
};

WarmDeclarationGenerator::WarmDeclarationGenerator() : queue_(std::make_shared<Queue>()) {}

WarmDeclarationGenerator::~WarmDeclarationGenerator() {
    {
        const std::lock_guard lock(queue_->mutex);
        // Set under the mutex: otherwise the thread could test the condition, miss this change and
        // the notification, and sleep on while join waits for it.
        queue_->stopping = true;
    }
    queue_->wake.notify_one();
    // Waits until the jobs already queued are served. Without a warm_up or generate call there is
    // no thread to join.
    if (thread_.joinable()) thread_.join();
}

void WarmDeclarationGenerator::ensure_thread() {
    // Lets concurrent first callers start one thread between them. The thread stays joinable until
    // the destructor joins it, so later calls do nothing.
    const std::lock_guard lock(thread_mutex_);
    if (!thread_.joinable()) thread_ = std::thread([queue = queue_] { queue->serve(); });
}

// Returns without waiting. No future is taken from the promise, so a failed start goes unreported
// here and the next job tries again.
void WarmDeclarationGenerator::warm_up() {
    ensure_thread();
    queue_->push({.sources = std::nullopt, .done = {}});
}

Result<GeneratedDeclarations> WarmDeclarationGenerator::generate(const SourceFiles& sources,
                                                                 const SourceFiles& extra_files) {
    SourceFiles merged = merged_sources(sources, extra_files);
    // Checked on the calling thread, so bad text is refused without starting the thread or taking
    // a place in the queue.
    if (auto checked = with_context(check_utf8(merged), "serialize dts generator input");
        !checked) {
        return std::unexpected(std::move(checked.error()));
    }
    ensure_thread();
    std::promise<Result<GeneratedDeclarations>> done;
    // The future must be taken before the promise is moved into the job.
    auto result = done.get_future();
    queue_->push({.sources = std::move(merged), .done = std::move(done)});
    // Blocks until the jobs ahead of this one and the job itself are done.
    return result.get();
}

std::shared_ptr<WarmDeclarationGenerator> shared_declaration_generator() {
    static std::mutex mutex;
    // A weak pointer, so the generator and its runtime last as long as some caller holds them.
    // When the last holder lets go the thread is joined, and the next call here makes a new
    // generator.
    static std::weak_ptr<WarmDeclarationGenerator> kept;
    const std::lock_guard lock(mutex);
    auto held = kept.lock();
    if (!held) {
        held = std::make_shared<WarmDeclarationGenerator>();
        kept = held;
    }
    return held;
}

} // namespace tarvex_script::script_runtime
