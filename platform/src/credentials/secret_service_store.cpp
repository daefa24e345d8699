/*
 * Keeps each credential as one item in the Secret Service, turning libsecret's asynchronous calls
 * into blocking ones. A store operation builds a BoundedCall, opens a service proxy through it,
 * then runs a single store, search or clear step on the same BoundedCall, so connecting and
 * operating share one deadline. A step yields a GAsyncResult, which the matching finish function
 * turns into a value or a GError, and error_for sorts the failure into a StoreError. The
 * BoundedCall has to be declared before the proxy so that it is destroyed after it, because the
 * proxy's clean-up still needs its main context.
 */
#include "credentials/secret_service_store.hpp"

#ifndef _WIN32

#include "credentials/limits.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>

namespace tarvex_platform::credentials {
namespace {

// With SECRET_SCHEMA_NONE libsecret matches on the schema name as well as the attributes, so
// changing this name or an attribute key below would leave items already stored unfound.
constexpr const char* kSchemaName = "org.tarvex.Credential";
constexpr const char* kServiceAttribute = "service";
constexpr const char* kUserAttribute = "user";
constexpr const char* kPartCountAttribute = "parts";
// The key for a part is picked by its position. Raising kMaxEntryParts without adding names here
// would fill the extra slots with null pointers.
constexpr std::array<const char*, kMaxEntryParts> kPartAttributes = {
    "part1", "part2", "part3", "part4", "part5", "part6", "part7", "part8"};
constexpr const char* kTextContentType = "text/plain";

// unique_ptr runs its deleter only for a non-null pointer, so these deleters need no null check of
// their own.
struct GObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueUnref>;

// Search results arrive as a list that owns one reference per item, so both the list nodes and the
// items are released.
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemListPtr = std::unique_ptr<GList, ItemListFree>;

// Built once, on first use, with the thread-safe initialisation of a local static. Static lifetime
// also keeps the schema valid for a step that was abandoned and is still running.
const SecretSchema& schema() {
    static const SecretSchema instance = [] {
        // Three fixed attributes and eight parts take 11 slots. The strict comparison leaves at
        // least one more, which stays zeroed by `SecretSchema{}`, and its null name ends the list.
        static_assert(kPartAttributes.size() + 3 < G_N_ELEMENTS(SecretSchema{}.attributes),
                      "the schema holds every attribute and the terminating entry");
        SecretSchema built{};
        built.name = kSchemaName;
        built.flags = SECRET_SCHEMA_NONE;
        std::size_t index = 0;
        for (const char* attribute : {kServiceAttribute, kUserAttribute, kPartCountAttribute}) {
            built.attributes[index++] = {attribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        }
        for (const char* attribute : kPartAttributes) {
            built.attributes[index++] = {attribute, SECRET_SCHEMA_ATTRIBUTE_STRING};
        }
        return built;
    }();
    return instance;
}

/// The attributes that find exactly this entry. The part count is one of them, so a name with
/// fewer parts never matches an item that has more.
AttributesPtr make_attributes(const EntryName& name) {
    // The table owns its keys and values: both go in as g_strdup copies and are released with
    // g_free. The copies stop at the first NUL, which is why names must hold none.
    AttributesPtr attributes(g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free));
    auto add = [&](const char* key, const std::string& value) {
        g_hash_table_insert(attributes.get(), g_strdup(key), g_strdup(value.c_str()));
    };
    add(kServiceAttribute, name.service);
    add(kUserAttribute, name.user);
    // The service returns items that contain the searched attributes, even if they carry more.
    // Without the count, a search for user "u" with no parts would also match the item for user
    // "u" with part1 "x"; with it, "0" and "1" differ.
    add(kPartCountAttribute, std::to_string(name.parts.size()));
    // Relies on the checked limit of kMaxEntryParts, since the index goes straight into
    // kPartAttributes. Parts {"x", "y"} give parts=2, part1=x, part2=y.
    for (std::size_t index = 0; index < name.parts.size(); ++index) {
        add(kPartAttributes[index], name.parts[index]);
    }
    return attributes;
}

/// The one-line text of a GLib error, without the D-Bus error name GDBus puts in front.
std::string describe(const GError& error) {
    // Stripping the remote error name edits the message in place, so it works on a copy and leaves
    // the caller's error untouched.
    GErrorPtr copy(g_error_copy(&error));
    g_dbus_error_strip_remote_error(copy.get());
    std::string text = copy->message != nullptr ? copy->message : "unknown error";
    // Store errors promise a one-line description, while messages from the service may span
    // several.
    std::ranges::replace(text, '\n', ' ');
    return text;
}

// Picks the D-Bus errors that mean nobody answered on the bus. Error codes are unique only within
// their domain, so the domain is compared first; other D-Bus errors, such as denied access, come
// from a service that is there.
bool means_no_service(const GError& error) {
    if (error.domain != G_DBUS_ERROR) return false;
    switch (error.code) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_NO_REPLY:
    case G_DBUS_ERROR_TIMEOUT:
    case G_DBUS_ERROR_TIMED_OUT:
    case G_DBUS_ERROR_DISCONNECTED:
    case G_DBUS_ERROR_NO_SERVER:
        return true;
    default:
        return false;
    }
}

/// Any failure while connecting means there is no store to use; later ones may be anything.
enum class Stage { Connecting, Operating };

/// Runs the asynchronous steps of one operation on a private main context of the calling
/// thread, so that the wait can be bounded: at the deadline a timer cancels whatever step is
/// running. A step that ignores the cancellation is abandoned after a grace period: the caller
/// gets its answer, and the step's record is left behind so that a late callback still finds
/// it.
class BoundedCall {
public:
    /// Bounds the clean-up run when the call ends; a few rounds are plenty.
    static constexpr int kMaxCleanUpRounds = 100;

    using Start = std::function<void(GCancellable*, GAsyncReadyCallback, gpointer)>;

    // Both timers start here and are not restarted per step. With a time-out of 30,000 ms and the
    // grace of 2,000 ms, cancellation comes 30 s and giving up 32 s after construction, however
    // the time is split between steps.
    explicit BoundedCall(std::chrono::milliseconds timeout)
        : timeout_(timeout), context_(g_main_context_new()), cancellable_(g_cancellable_new()),
          deadline_(add_timer(timeout, &BoundedCall::on_deadline)),
          give_up_(add_timer(timeout + kCancelGrace, &BoundedCall::on_give_up)) {
        // GIO delivers an asynchronous result to the context that was the thread's default when
        // the step started. Pushing this one first is what lets wait() receive it without any
        // other main loop running.
        g_main_context_push_thread_default(context_);
    }

    ~BoundedCall() {
        // The timers carry a raw pointer to this object, so they go first and cannot fire during
        // the clean-up rounds below.
        g_source_destroy(deadline_);
        g_source_unref(deadline_);
        g_source_destroy(give_up_);
        g_source_unref(give_up_);
        // Releasing a service proxy queues the clean-up of its signal subscriptions on this
        // context; run it, or that memory is lost with the context.
        for (int round = 0; round < kMaxCleanUpRounds; ++round) {
            // Does not block: it returns false once nothing is ready, which normally ends the loop
            // well before the limit.
            if (!g_main_context_iteration(context_, FALSE)) break;
        }
        // Has to run on the thread that pushed the context, so a BoundedCall must be created and
        // destroyed on the same thread.
        g_main_context_pop_thread_default(context_);
        g_object_unref(cancellable_);
        g_main_context_unref(context_);
    }

    // The timers point at this very object, and a copy would also release the same GLib handles
    // twice.
    BoundedCall(const BoundedCall&) = delete;
    BoundedCall& operator=(const BoundedCall&) = delete;

    /// Starts one step and waits for its result; null when the step was abandoned.
    GObjectPtr<GAsyncResult> wait(const Start& start) {
        // Owned by the callback once started; left behind on purpose if the step is abandoned.
        auto* step = new Step;
        start(cancellable_, &BoundedCall::on_step_done, step);
        // One iteration may dispatch something other than this step, such as a timer or a proxy
        // signal, so the flags are tested again each time. The blocking call cannot hang for good,
        // because the give-up timer is attached to the same context.
        while (!step->done && !gave_up_) {
            g_main_context_iteration(context_, TRUE);
        }
        if (!step->done) return nullptr;
        // Takes over the reference that on_step_done added, so the result outlives the record
        // deleted next.
        GObjectPtr<GAsyncResult> result(step->result);
        delete step;
        return result;
    }

    /// The error for a step that failed (`error`) or was abandoned (null).
    StoreError error_for(const GError* error, Stage stage) const {
        // A cancellation counts as a time-out only after the deadline has passed; a different
        // error arriving late keeps its own text. The message gives the configured time-out,
        // without the grace period.
        if (error == nullptr ||
            (deadline_passed_ && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))) {
            return unavailable_error(
                fmt::format("no answer from the Secret Service within {} ms", timeout_.count()));
        }
        // The stage decides first: denied access while connecting is reported as unavailable, but
        // the same error while operating is an ordinary failure.
        if (stage == Stage::Connecting || means_no_service(*error)) {
            return unavailable_error(describe(*error));
        }
        return failure_error(describe(*error));
    }

private:
    // Lives on the heap rather than in wait()'s frame, because an abandoned step may still write
    // to it after wait() has returned.
    struct Step {
        GAsyncResult* result = nullptr;
        bool done = false;
    };

    static void on_step_done(GObject*, GAsyncResult* result, gpointer data) {
        auto* step = static_cast<Step*>(data);
        // GIO drops its own reference after the callback returns, so one is added to keep the
        // result for wait().
        step->result = G_ASYNC_RESULT(g_object_ref(result));
        step->done = true;
    }

    static gboolean on_deadline(gpointer data) {
        auto* call = static_cast<BoundedCall*>(data);
        call->deadline_passed_ = true;
        // The running step then ends with G_IO_ERROR_CANCELLED and still reports through
        // on_step_done, so wait() returns in the normal way. The cancellable stays cancelled,
        // which makes a later step on this call fail as well.
        g_cancellable_cancel(call->cancellable_);
        return G_SOURCE_REMOVE;
    }

    // Setting the flag is enough: this runs inside wait()'s own iteration, so the loop sees it
    // right after.
    static gboolean on_give_up(gpointer data) {
        static_cast<BoundedCall*>(data)->gave_up_ = true;
        return G_SOURCE_REMOVE;
    }

    // Attaching gives the context a reference of its own; the one returned here belongs to the
    // caller and is released in the destructor, even if the timer has already fired and been
    // removed.
    GSource* add_timer(std::chrono::milliseconds delay, GSourceFunc callback) {
        GSource* timer = g_timeout_source_new(static_cast<guint>(delay.count()));
        g_source_set_callback(timer, callback, this, nullptr);
        g_source_attach(timer, context_);
        return timer;
    }

    std::chrono::milliseconds timeout_;
    GMainContext* context_;
    GCancellable* cancellable_;
    bool deadline_passed_ = false;
    bool gave_up_ = false;
    // Declared after context_ because members are initialised in declaration order and add_timer
    // attaches to that context.
    GSource* deadline_;
    GSource* give_up_;
};

// The connecting step shared by the three operations. It spends part of the call's time budget,
// and its failures are reported as unavailable.
StoreResult<GObjectPtr<SecretService>> open_service(BoundedCall& call) {
    auto result = call.wait([](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
        // A proxy of our own rather than libsecret's cached default, so nothing of one call
        // outlives it.
        secret_service_open(SECRET_TYPE_SERVICE, nullptr, SECRET_SERVICE_OPEN_SESSION, cancellable,
                            done, data);
    });
    if (!result) return std::unexpected(call.error_for(nullptr, Stage::Connecting));
    GError* raw_error = nullptr;
    GObjectPtr<SecretService> service(secret_service_open_finish(result.get(), &raw_error));
    // The finish functions write an owned GError through a raw pointer; wrapping it right away
    // frees it on every path. It stays null on success.
    GErrorPtr error(raw_error);
    if (!service) return std::unexpected(call.error_for(error.get(), Stage::Connecting));
    return service;
}

// The time-out is the only state, fixed at construction, so concurrent calls share nothing and
// each works on its own context and connection.
class SecretServiceStore final : public CredentialStore {
public:
    explicit SecretServiceStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

private:
    StoreResult<void> write_entry(const EntryName& name, std::string_view secret) override {
        BoundedCall call(timeout_);
        auto service = open_service(call);
        if (!service) return std::unexpected(std::move(service.error()));
        const AttributesPtr attributes = make_attributes(name);
        // Only for people browsing their keyring: user "alice" of service "git" shows as "alice
        // (git)". Look-ups go by the attributes, not by this text.
        const std::string label = fmt::format("{} ({})", name.user, name.service);
        // The length is passed explicitly, since a string_view need not end in a NUL.
        SecretValuePtr value(
            secret_value_new(secret.data(), static_cast<gssize>(secret.size()), kTextContentType));
        SecretService* raw_service = service->get();
        auto result =
            call.wait([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
                // Replaces the item whose attributes match, which gives set_password its
                // overwriting behaviour.
                secret_service_store(raw_service, &schema(), attributes.get(),
                                     SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
                                     cancellable, done, data);
            });
        if (!result) return std::unexpected(call.error_for(nullptr, Stage::Operating));
        GError* raw_error = nullptr;
        const bool stored = secret_service_store_finish(raw_service, result.get(), &raw_error);
        GErrorPtr error(raw_error);
        if (!stored) return std::unexpected(call.error_for(error.get(), Stage::Operating));
        return {};
    }

    StoreResult<std::string> read_entry(const EntryName& name) override {
        BoundedCall call(timeout_);
        auto service = open_service(call);
        if (!service) return std::unexpected(std::move(service.error()));
        const AttributesPtr attributes = make_attributes(name);
        SecretService* raw_service = service->get();
        auto result =
            call.wait([&](GCancellable* cancellable, GAsyncReadyCallback done, gpointer data) {
                // Asks for all matches so that secret_of can notice duplicates, for unlocking,
                // which may prompt the user, and for the secrets to be loaded along with the
                // items.
                const auto flags = static_cast<SecretSearchFlags>(
                    SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
                secret_service_search(raw_service, &schema(), attributes.get(), flags, cancellable,
                                      done, data);
            });
        if (!result) return std::unexpected(call.error_for(nullptr, Stage::Operating));
        GError* raw_error = nullptr;
        ItemListPtr items(secret_service_search_finish(raw_service, result.get(), &raw_error));
        GErrorPtr error(raw_error);
        // Tests the error and not the list, because a null list is also the normal result of a
        // search that found nothing.
        if (error) return std::unexpected(call.error_for(error.get(), Stage::Operating));
        return secret_of(items.get());
    }

    StoreResult<void> erase_entry(const EntryName& name) override {
        BoundedCall call(timeout_);
        auto service = open_service(call);
        if (!service) return std::unexpected(std::move(service.error()));
        const AttributesPtr attributes = make_attributes(name);
        SecretService* raw_service = service->get();
        auto result = call.wait([&](GCancellable* cancellable, GAsyncReadyCallback done,
                                    gpointer data) {
            secret_service_clear(raw_service, &schema(), attributes.get(), cancellable, done, data);
        });
        if (!result) return std::unexpected(call.error_for(nullptr, Stage::Operating));
        GError* raw_error = nullptr;
        const bool removed = secret_service_clear_finish(raw_service, result.get(), &raw_error);
        GErrorPtr error(raw_error);
        // The finish function returns false both when it failed and when nothing matched, so the
        // error is checked before false is taken to mean no entry.
        if (error) return std::unexpected(call.error_for(error.get(), Stage::Operating));
        if (!removed) return std::unexpected(no_entry_error());
        return {};
    }

    // Accepts exactly one unlocked item holding text. Several matches are refused, since nothing
    // tells which one is meant.
    static StoreResult<std::string> secret_of(GList* items) {
        if (items == nullptr) return std::unexpected(no_entry_error());
        if (items->next != nullptr) {
            return std::unexpected(failure_error("several entries match this name"));
        }
        auto* item = static_cast<SecretItem*>(items->data);
        // The search already asked for unlocking, so an item still locked here means that did not
        // happen, for instance because the prompt was dismissed.
        if (secret_item_get_locked(item)) {
            return std::unexpected(failure_error("the keyring holding the entry is locked"));
        }
        SecretValuePtr value(secret_item_get_secret(item));
        if (!value) return std::unexpected(failure_error("the entry's secret could not be loaded"));
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        // Only a view into `value`, so the text is copied into the returned string before `value`
        // is released.
        const std::string_view secret(bytes, length);
        if (secret.find('\0') != std::string_view::npos || !text::is_valid_utf8(secret)) {
            return std::unexpected(failure_error("the stored value is not UTF-8 text"));
        }
        return std::string(secret);
    }

    std::chrono::milliseconds timeout_;
};

} // namespace

std::unique_ptr<CredentialStore> make_secret_service_store(std::chrono::milliseconds timeout) {
    return std::make_unique<SecretServiceStore>(timeout);
}

} // namespace tarvex_platform::credentials

#endif
