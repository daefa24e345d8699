/*
 * Runs the Secret Service store against four surroundings: a working keyring, a bus without the
 * service, a service that never answers, and no bus at all. An environment variable tells which
 * kind of session the tests run in, and tests meant for another kind skip themselves. The failure
 * tests measure elapsed time as well as the error, to tell a detected failure from one that was
 * waited out. SilentSecretService plays the hung service from a thread and a bus connection of its
 * own.
 */
#include "credentials/secret_service_store.hpp"

#ifndef _WIN32

#include "testing/run_until.hpp"
#include "testing/temp_dir.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace tarvex_platform::credentials {
namespace {

using namespace std::chrono_literals;

// Far above what an answer or a refusal takes, so a test that ends in time shows the failure
// was detected, not waited out.
constexpr std::chrono::milliseconds kStoreTimeout = 20s;
// A quarter of kStoreTimeout, so a single call that sat out its full timeout already breaks this
// limit. It also bounds the wait for the silent service to start.
constexpr std::chrono::milliseconds kPromptly = 5s;

// testing/keyring/with-keyring sets this to say what kind of bus the test runs on.
bool session_is(std::string_view kind) {
    // getenv gives null when the variable is unset; no kind matches then, and the tests that
    // depend on a session are skipped.
    const char* value = std::getenv("TARVEX_TEST_SECRET_SERVICE");
    return value != nullptr && kind == value;
}

/// A name no other run uses, so a leftover entry of an aborted run cannot pass for a result.
EntryName unique_name(std::string_view label, std::vector<std::string> parts = {}) {
    // current_test_info is null outside a running test, so this may only be called from within
    // one. In StoresReplacesReadsAndDeletes under process 4711, the label "profile-password" gives
    // "profile-password:StoresReplacesReadsAndDeletes:4711".
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return EntryName{"tarvex-test",
                     std::string(label) + ":" + test->name() + ":" + std::to_string(getpid()),
                     std::move(parts)};
}

// Both the kind and the start of the message must match, so another Failure, such as a refused
// name, does not pass as an unavailable store.
bool is_unavailable(const StoreError& error) {
    return error.kind == StoreErrorKind::Failure &&
           error.error.short_text().starts_with("credential store unavailable");
}

class SecretServiceStoreInKeyringSession : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running at all.
        if (!session_is("running")) GTEST_SKIP() << "runs under testing/keyring/with-keyring";
    }
    // Initialised while the fixture is constructed, before SetUp, so a store object is made even
    // for a test that is then skipped.
    std::unique_ptr<CredentialStore> store_ = make_secret_service_store(kStoreTimeout);
};

TEST_F(SecretServiceStoreInKeyringSession, StoresReplacesReadsAndDeletes) {
    const EntryName name = unique_name("profile-password");
    EXPECT_EQ(store_->get_password(name).error().kind, StoreErrorKind::NoEntry);

    ASSERT_TRUE(store_->set_password(name, "first"));
    EXPECT_EQ(store_->get_password(name).value(), "first");
    // Setting an existing name must replace its secret, not fail or leave the old one to be read
    // back.
    ASSERT_TRUE(store_->set_password(name, "second"));
    EXPECT_EQ(store_->get_password(name).value(), "second");

    ASSERT_TRUE(store_->delete_password(name));
    EXPECT_EQ(store_->get_password(name).error().kind, StoreErrorKind::NoEntry);
    // Deleting an entry that is already gone reports NoEntry rather than success.
    EXPECT_EQ(store_->delete_password(name).error().kind, StoreErrorKind::NoEntry);
}

TEST_F(SecretServiceStoreInKeyringSession, KeepsNamesThatOnlyDifferInWhereTheirPartsSplitApart) {
    // The same user name built from differently split parts: a package specifier and a key
    // may both contain the separator.
    const EntryName split_late = unique_name("pkgparam", {"ice", "alice/kit:v2", "token"});
    // Copying keeps service and user identical, so the parts are the sole difference. Joined with
    // ":", both lists give "ice:alice/kit:v2:token", which a store comparing only joined text
    // would confuse.
    EntryName split_early = split_late;
    split_early.parts = {"ice", "alice/kit", "v2:token"};
    EntryName unsplit = split_late;
    unsplit.parts.clear();

    ASSERT_TRUE(store_->set_password(split_late, "late"));
    ASSERT_TRUE(store_->set_password(split_early, "early"));
    EXPECT_EQ(store_->get_password(split_late).value(), "late");
    EXPECT_EQ(store_->get_password(split_early).value(), "early");
    // The same user name without parts must match neither of the two stored entries.
    EXPECT_EQ(store_->get_password(unsplit).error().kind, StoreErrorKind::NoEntry);

    // Deleting one entry must leave its near twin readable.
    ASSERT_TRUE(store_->delete_password(split_late));
    EXPECT_EQ(store_->get_password(split_early).value(), "early");
    ASSERT_TRUE(store_->delete_password(split_early));
}

TEST_F(SecretServiceStoreInKeyringSession, KeepsUnicodeAndLongSecretsExactly) {
    const EntryName name = unique_name("cloud-session");
    // Covers UTF-8 sequences of two, three and four bytes, followed by 4000 plain characters, so a
    // change of encoding or a cut in length would show in the comparison.
    const std::string secret = "p\u00e4ssw\u00f6rd \u2713 \U0001F511 " + std::string(4000, 'k');
    ASSERT_TRUE(store_->set_password(name, secret));
    EXPECT_EQ(store_->get_password(name).value(), secret);
    ASSERT_TRUE(store_->delete_password(name));
}

TEST_F(SecretServiceStoreInKeyringSession, ServesSeveralThreadsAtOnce) {
    constexpr int kThreads = 4;
    // Each thread writes only its own slot and the vector is never resized, so no lock is needed.
    // The main thread reads the slots after joining.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index) {
        // The index is captured by value because the loop goes on changing it. The other captures
        // are references, which stay valid because the threads are joined before the test returns.
        threads.emplace_back([&, index] {
            const EntryName name = unique_name("thread-" + std::to_string(index));
            const std::string secret = "secret-" + std::to_string(index);
            auto stored = store_->set_password(name, secret);
            auto read = store_->get_password(name);
            auto deleted = store_->delete_password(name);
            // A later failure overwrites an earlier one, so a slot holds the last problem its
            // thread met, or stays empty when there was none.
            if (!stored) failures[index] = stored.error().error.short_text();
            if (!read) failures[index] = read.error().error.short_text();
            if (read && *read != secret) failures[index] = "read back " + *read;
            if (!deleted) failures[index] = deleted.error().error.short_text();
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int index = 0; index < kThreads; ++index) {
        EXPECT_EQ(failures[index], "") << "thread " << index;
    }
}

TEST(SecretServiceStoreOnBareBus, ReportsUnavailablePromptly) {
    if (!session_is("absent")) {
        GTEST_SKIP() << "runs under testing/keyring/with-keyring --without-service";
    }
    auto store = make_secret_service_store(kStoreTimeout);
    const EntryName name = unique_name("absent");
    const auto start = std::chrono::steady_clock::now();
    auto stored = store->set_password(name, "secret");
    auto read = store->get_password(name);
    auto deleted = store->delete_password(name);
    // The limit covers all three calls together, so none of them may wait out the 20 s store
    // timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, kPromptly);
    ASSERT_FALSE(stored);
    EXPECT_TRUE(is_unavailable(stored.error())) << stored.error().error.short_text();
    ASSERT_FALSE(read);
    EXPECT_TRUE(is_unavailable(read.error())) << read.error().error.short_text();
    ASSERT_FALSE(deleted);
    EXPECT_TRUE(is_unavailable(deleted.error())) << deleted.error().error.short_text();
}

/// Owns the Secret Service's bus name on a connection of its own and never answers a call, like
/// a hung keyring daemon. Serves from its own thread.
class SilentSecretService {
public:
    // thread_ is declared last, so the flags, the context pointer and held_ are already
    // constructed when serve() starts to use them.
    SilentSecretService() : thread_([this] { serve(); }) {}
    ~SilentSecretService() {
        // The flag is set before the wakeup, so the loop in serve() finds it true when its
        // blocking iteration returns. The join is required, as destroying a joinable std::thread
        // ends the process.
        stop_ = true;
        if (GMainContext* context = context_.load()) g_main_context_wakeup(context);
        thread_.join();
    }
    SilentSecretService(const SilentSecretService&) = delete;
    SilentSecretService& operator=(const SilentSecretService&) = delete;

    /// Waits until the name is owned; false when that failed.
    bool wait_until_ready() {
        // Waiting on either flag ends the wait early when setup fails. If neither is set within
        // kPromptly, ready_ is still false and so is the result.
        tarvex_testing::wait_until(kPromptly, [&] { return ready_ || failed_; });
        return ready_;
    }

private:
    // Describes the interface to GDBus: OpenSession takes a string and a variant and returns a
    // variant and an object path. As the only method declared, it is the only one that reaches
    // hold_call.
    static constexpr const char* kInterfaceXml =
        "<node><interface name='org.freedesktop.Secret.Service'>"
        "<method name='OpenSession'><arg type='s' direction='in'/><arg type='v' direction='in'/>"
        "<arg type='v' direction='out'/><arg type='o' direction='out'/></method>"
        "</interface></node>";
    // The D-Bus RequestName flag that keeps the caller from being queued for a name that another
    // connection holds.
    static constexpr guint32 kDoNotQueue = 4;

    // Stores the invocation without replying, which leaves the caller waiting. The handler owns
    // the invocation, so serve() has to finish each one later.
    static void hold_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
        static_cast<SilentSecretService*>(data)->held_.push_back(invocation);
    }

    void serve() {
        GMainContext* context = g_main_context_new();
        // Pushed before the object is registered, because GDBus delivers method calls to the
        // context that is the thread's default at that moment. The loop below iterates this same
        // context.
        g_main_context_push_thread_default(context);
        context_ = context;
        GError* error = nullptr;
        gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        // Opens a private connection instead of the shared one from g_bus_get, so the service and
        // the store under test do not share a connection although they live in one process.
        // Without an address the connection stays null and the steps that need it are passed over.
        GDBusConnection* connection = address == nullptr
                                          ? nullptr
                                          : g_dbus_connection_new_for_address_sync(
                                                address,
                                                static_cast<GDBusConnectionFlags>(
                                                    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                nullptr, nullptr, &error);
        GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
        const GDBusInterfaceVTable vtable{&SilentSecretService::hold_call, nullptr, nullptr, {}};
        GVariant* owned = nullptr;
        // The object is registered before the name is requested, so a client that finds the name
        // also finds the object behind it.
        if (connection != nullptr &&
            g_dbus_connection_register_object(connection, "/org/freedesktop/secrets",
                                              node->interfaces[0], &vtable, this, nullptr,
                                              &error) != 0) {
            owned = g_dbus_connection_call_sync(
                connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                "RequestName", g_variant_new("(su)", "org.freedesktop.secrets", kDoNotQueue),
                G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
        }
        if (owned != nullptr) {
            ready_ = true;
            // Each iteration blocks until there is work or the destructor's wakeup, after which
            // stop_ is read again.
            while (!stop_)
                g_main_context_iteration(context, TRUE);
            g_variant_unref(owned);
        } else {
            failed_ = true;
        }
        // Returning an error consumes the invocation, so this both answers the held callers and
        // releases what hold_call kept. It comes before the connection is closed, as the replies
        // go out over it.
        for (GDBusMethodInvocation* invocation : held_) {
            g_dbus_method_invocation_return_dbus_error(invocation, "org.tarvex.Test.Gone", "gone");
        }
        if (error != nullptr) g_error_free(error);
        if (connection != nullptr) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        g_dbus_node_info_unref(node);
        g_free(address);
        // Runs whatever is still pending, without blocking, before the context is popped and
        // released.
        while (g_main_context_iteration(context, FALSE)) {
        }
        g_main_context_pop_thread_default(context);
        context_ = nullptr;
        g_main_context_unref(context);
    }

    std::atomic<GMainContext*> context_ = nullptr;
    std::atomic<bool> ready_ = false;
    std::atomic<bool> failed_ = false;
    std::atomic<bool> stop_ = false;
    std::vector<GDBusMethodInvocation*> held_; // touched only by the serving thread
    std::thread thread_;
};

TEST(SecretServiceStoreOnBareBus, GivesUpOnAServiceThatNeverAnswers) {
    if (!session_is("absent")) {
        GTEST_SKIP() << "runs under testing/keyring/with-keyring --without-service";
    }
    // Declared before the store, so it is destroyed after it and the service stays up for as long
    // as the store exists.
    SilentSecretService service;
    ASSERT_TRUE(service.wait_until_ready());
    // The expected message spells out this value as "300 ms", so the two must change together.
    constexpr std::chrono::milliseconds kShortTimeout = 300ms;
    auto store = make_secret_service_store(kShortTimeout);
    const auto start = std::chrono::steady_clock::now();
    auto read = store->get_password(unique_name("silent"));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().error.short_text(),
              "credential store unavailable: no answer from the Secret Service within 300 ms");
    // The lower bound shows that the store really waited for an answer; the upper one shows that
    // it gave up by its own timeout.
    EXPECT_GE(elapsed, kShortTimeout);
    EXPECT_LT(elapsed, kPromptly);
}

/// The store's whole work in a process whose bus address leads nowhere; the exit code says
/// whether every call failed as unavailable in time.
int run_without_bus(const std::string& address) {
    // Has to come before the first store call, since the address is read when the first connection
    // is made.
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    auto store = make_secret_service_store(kStoreTimeout);
    const EntryName name{"tarvex-test", "no-bus"};
    const auto start = std::chrono::steady_clock::now();
    auto stored = store->set_password(name, "secret");
    auto read = store->get_password(name);
    auto deleted = store->delete_password(name);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Each error() is read only after the matching result was found to hold no value, as error()
    // requires.
    const bool all_unavailable = !stored && is_unavailable(stored.error()) && !read &&
                                 is_unavailable(read.error()) && !deleted &&
                                 is_unavailable(deleted.error());
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed);
    // Goes to stderr because EXPECT_EXIT matches its pattern against what the child writes there.
    // The "read: " prefix is part of that pattern.
    std::fprintf(stderr, "elapsed %lld ms; read: %s\n",
                 static_cast<long long>(milliseconds.count()),
                 read ? "a value" : read.error().error.short_text().c_str());
    // The caller leaves through std::_Exit, which need not flush streams, so the text is pushed
    // out here.
    std::fflush(stderr);
    return all_unavailable && elapsed < kPromptly ? 0 : 1;
}

TEST(SecretServiceStoreWithoutBus, ReportsUnavailablePromptly) {
    // The bus address is read when the first connection is made and that connection is kept
    // for the process, so the check runs in a fresh process of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The folder exists but nothing is created at no-bus-here, so connecting to that socket path
    // fails.
    const tarvex_testing::TempDir folder;
    const std::string address = "unix:path=" + (folder.path() / "no-bus-here").string();
    // std::_Exit turns the result into the exit code without running static destructors or atexit
    // handlers in the child.
    EXPECT_EXIT(std::_Exit(run_without_bus(address)), ::testing::ExitedWithCode(0),
                "read: credential store unavailable");
}

} // namespace
} // namespace tarvex_platform::credentials

#endif
