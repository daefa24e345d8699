/*
 * Finds the export names of CommonJS source by running a JavaScript lexer in a V8 isolate of its
 * own. Callers on other threads queue a job with a one-shot reply channel and await the answer,
 * while a single thread takes the jobs in order. The cached entry point puts a folder of JSON
 * files, named by the hash of the source, in front of that queue, and keeps refusals as well as
 * results.
 */
#include "npm_resolver/cjs_analysis.hpp"

#include "channel/oneshot.hpp"
#include "convert/strings.hpp"
#include "crypto/sha256.hpp"
#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "json/record.hpp"
#include "json/value.hpp"
#include "polyfill/polyfill.hpp"
#include "resources/embedded_table.hpp"
#include "threads/thread_identity.hpp"
#include "v8_process/v8_platform.hpp"

#include <v8.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// Declared without a size, so the count has to come along separately for the table to be walked.
extern "C" const TarvexEmbeddedEntry tarvex_script_resources[];
extern "C" const std::uint64_t tarvex_script_resources_count;

namespace tarvex_script::npm_resolver {
namespace {

namespace channel = tarvex_platform::channel;
namespace json = tarvex_platform::json;
using tarvex_platform::Error;
using tarvex_platform::Result;

// Gives an empty view when the table has no such entry. start() then fails cleanly: the wrapper
// around an empty body returns undefined, which is not a function.
std::string_view cjs_lexer_script() {
    for (const auto& file : tarvex_platform::resources::embedded_table_files(
             tarvex_script_resources, tarvex_script_resources_count)) {
        if (file.name == "npm/cjs-module-lexer.js") return file.contents;
    }
    return {};
}

// Dropping a job without sending also ends the wait of its caller, who then gets the "lexer
// stopped" error.
struct Job {
    std::string source;
    channel::OneshotSender<Result<CjsExports>> reply;
};

// The lexer behind its own isolate. Only the lexer thread touches the isolate.
class Lexer {
public:
    // The first call builds the lexer and starts its thread; the language makes this
    // initialization happen once even when several threads arrive together.
    static Lexer& instance() {
        static Lexer lexer;
        return lexer;
    }

    // The running thread holds `this`, so the object must not be copied or moved.
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // Stops the thread at process exit; the isolate goes with it, before V8's platform, which
    // was set up before this object and so outlives it.
    ~Lexer() {
        {
            // Set under the mutex so that the change cannot slip in between the thread's test of
            // the condition and its going to sleep, which would lose the wake-up and hang the
            // join.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        // The thread uses the members until it ends, so it has to be joined before they are
        // destroyed.
        if (thread_.joinable()) thread_.join();
    }

    void submit(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        wake_.notify_one();
    }

private:
    Lexer() {
        tarvex_jsrt::v8_process::initialize_v8_platform();
        // Started in the body, not the initializer list: thread_ is declared before the allocator,
        // isolate and handles, and the thread must find those already constructed.
        thread_ = tarvex_platform::threads::spawn_named_thread("cjs-lexer", [this] { run(); });
    }

    void run() {
        // The isolate is created on the thread that will use it. A failed start does not end the
        // loop; each job is answered with the start error instead of waiting forever.
        const Result<void> ready = start();
        for (;;) {
            std::optional<Job> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                // Stopping wins over queued work, so exit waits for at most the file being
                // analysed.
                if (stopping_) break;
                job.emplace(std::move(jobs_.front()));
                jobs_.pop_front();
            }
            // Runs with the mutex released, so submit() does not block while a long file is
            // analysed.
            Result<CjsExports> answer =
                ready ? lex(job->source) : Result<CjsExports>(std::unexpected(ready.error()));
            // Refused only when the import that asked was given up: nobody waits for it.
            (void)std::move(job->reply).send(std::move(answer));
        }
        {
            std::lock_guard lock(mutex_);
            // Destroys the reply senders of jobs never reached, which wakes their callers.
            jobs_.clear();
        }
        // Null when the snapshot could not be had. When the script failed to start, the isolate
        // does exist and is disposed of here as well. The handles are reset first because they
        // must not outlive it.
        if (isolate_) {
            parse_.Reset();
            context_.Reset();
            tarvex_jsrt::v8_process::dispose_isolate(isolate_);
            isolate_ = nullptr;
        }
    }

    Result<void> start() {
        auto snapshot = tarvex_jsrt::polyfill::polyfilled_snapshot();
        if (!snapshot) return std::unexpected(std::move(snapshot.error()));
        allocator_.reset(v8::ArrayBuffer::Allocator::NewDefaultAllocator());
        v8::Isolate::CreateParams params;
        params.array_buffer_allocator = allocator_.get();
        params.snapshot_blob = *snapshot;
        isolate_ = tarvex_jsrt::v8_process::new_isolate(params);
        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handles(isolate_);
        const v8::Local<v8::Context> context = v8::Context::New(isolate_);
        v8::Context::Scope context_scope(context);
        // Locals die with the handle scope at the end of this function, so the context, and later
        // the parse function, are kept as globals.
        context_.Reset(isolate_, context);
        // The package is CommonJS itself: run it with a module object of its own.
        const std::string wrapped = "(function (module, exports) {" +
                                    std::string(cjs_lexer_script()) +
                                    "\nreturn module.exports.parse;\n})({ exports: {} }, {})";
        v8::TryCatch caught(isolate_);
        v8::Local<v8::String> text;
        v8::Local<v8::Script> script;
        v8::Local<v8::Value> parse;
        // Each step runs only if the one before gave a value, so a compile error, a throw or a
        // missing function all end in the same error.
        if (!tarvex_jsrt::convert::make_string(isolate_, wrapped).ToLocal(&text) ||
            !v8::Script::Compile(context, text).ToLocal(&script) ||
            !script->Run(context).ToLocal(&parse) || !parse->IsFunction()) {
            return std::unexpected(Error("cannot start the CommonJS export lexer"));
        }
        parse_.Reset(isolate_, parse.As<v8::Function>());
        return {};
    }

    // Must run on the lexer thread after start() succeeded, since it relies on context_ and parse_
    // being set.
    Result<CjsExports> lex(const std::string& source) {
        v8::Isolate::Scope isolate_scope(isolate_);
        v8::HandleScope handles(isolate_);
        const v8::Local<v8::Context> context = context_.Get(isolate_);
        v8::Context::Scope context_scope(context);
        v8::TryCatch caught(isolate_);
        v8::Local<v8::String> text;
        // Fails when the text exceeds V8's limit on string length.
        if (!tarvex_jsrt::convert::make_string(isolate_, source).ToLocal(&text)) {
            return std::unexpected(Error("the file is too large to analyse"));
        }
        v8::Local<v8::Value> argument = text;
        v8::Local<v8::Value> result;
        v8::Local<v8::String> encoded;
        // The result crosses over as JSON text, so it can be read with the ordinary parser instead
        // of walking V8 objects property by property.
        if (!parse_.Get(isolate_)
                 ->Call(context, v8::Undefined(isolate_), 1, &argument)
                 .ToLocal(&result) ||
            !v8::JSON::Stringify(context, result).ToLocal(&encoded)) {
            std::string message = "cannot analyse its exports";
            if (caught.HasCaught()) {
                v8::String::Utf8Value detail(isolate_, caught.Exception());
                // Turning the exception into text can itself fail, which leaves a null pointer;
                // the general message then stands alone.
                if (*detail) message += std::string(": ") + *detail;
            }
            // The isolate lives on for later files, so V8 is asked to free what the failed run
            // left behind.
            isolate_->LowMemoryNotification();
            return std::unexpected(Error(std::move(message)));
        }
        v8::String::Utf8Value utf8(isolate_, encoded);
        auto document =
            json::parse(std::string_view(*utf8, static_cast<std::size_t>(utf8.length())));
        if (!document || !document->as_object()) {
            return std::unexpected(Error("the export lexer gave no result"));
        }
        CjsExports found;
        // A missing list leaves the output empty, and items that are not strings are skipped.
        const auto names = [&document](std::string_view member, std::vector<std::string>& out) {
            const json::Value* list = document->as_object()->find(member);
            if (!list || !list->as_array()) return;
            for (const json::Value& item : *list->as_array()) {
                if (const std::string* name = item.as_string()) out.push_back(*name);
            }
        };
        names("exports", found.exports);
        names("reexports", found.reexports);
        return found;
    }

    // Guards jobs_ and stopping_. The isolate, context and function need no lock because the lexer
    // thread alone uses them.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    std::thread thread_;
    // The isolate allocates its array buffers through this, so it must outlive the isolate; it
    // does, as the isolate is disposed of before the thread is joined.
    std::unique_ptr<v8::ArrayBuffer::Allocator> allocator_;
    v8::Isolate* isolate_ = nullptr;
    v8::Global<v8::Context> context_;
    v8::Global<v8::Function> parse_;
};

} // namespace

boost::asio::awaitable<Result<CjsExports>> analyse_commonjs(std::string source) {
    auto [sender, receiver] = channel::make_oneshot<Result<CjsExports>>();
    Lexer::instance().submit(Job{std::move(source), std::move(sender)});
    auto received = co_await receiver.receive();
    // Two layers of failure: the outer one means no reply came, while a refusal by the lexer
    // travels inside the received value.
    if (!received) co_return std::unexpected(Error("the CommonJS export lexer stopped"));
    co_return std::move(*received);
}

namespace {

// One lexer answer as kept on disk: the exports, or the lexer's refusal.
struct KeptAnalysis {
    std::vector<std::string> exports;
    std::vector<std::string> reexports;
    // Its presence marks a refusal; the lists are then ignored on reading.
    std::optional<std::string> error;
};

constexpr auto json_fields(json::Tag<KeptAnalysis>) {
    using K = KeptAnalysis;
    // Absent members read as empty, and a successful answer is written without an "error" member.
    return json::record("KeptAnalysis", json::field("exports", &K::exports).or_default(),
                        json::field("reexports", &K::reexports).or_default(),
                        json::field("error", &K::error).or_default().omit_none());
}

} // namespace

boost::asio::awaitable<Result<CjsExports>> analyse_commonjs_cached(std::string source,
                                                                   std::filesystem::path folder) {
    // The name depends on content alone: edited source gets a new file, so entries never go stale,
    // and identical files share one. The hash must be taken before `source` is moved into the
    // analysis below.
    const std::filesystem::path file =
        folder / (tarvex_platform::crypto::sha256_hex(source) + ".json");
    // An absent, unreadable or unparsable file is treated as a miss, and the fresh analysis then
    // replaces it.
    if (auto text = tarvex_platform::files::read_text_file_if_exists(file); text && *text) {
        if (auto kept = json::from_text<KeptAnalysis>(**text)) {
            if (kept->error) co_return std::unexpected(Error(*kept->error));
            co_return CjsExports{std::move(kept->exports), std::move(kept->reexports)};
        }
    }
    auto analysed = co_await analyse_commonjs(std::move(source));
    KeptAnalysis kept;
    if (analysed) {
        kept.exports = analysed->exports;
        kept.reexports = analysed->reexports;
    } else {
        kept.error = analysed.error().message();
    }
    std::error_code error;
    // Keeping the answer is optional: if the folder cannot be made or the write fails, the caller
    // still gets the analysis. The atomic write keeps a concurrent reader from seeing half a file.
    std::filesystem::create_directories(folder, error);
    if (auto text = json::to_text(kept, {.layout = json::Layout::Compact}); text && !error) {
        (void)tarvex_platform::files::write_file_atomic(file, *text);
    }
    co_return analysed;
}

} // namespace tarvex_script::npm_resolver
