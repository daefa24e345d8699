/*
 * Checks the rules that a credential store applies to names and secrets, using FakeCredentialStore
 * in place of a real one. The first two tests pass bad input and require a Failure that leaves the
 * store untouched; the last follows one entry through storing, a broken read, repair and deletion.
 * It also pins that a missing entry and a failing store are reported as different kinds.
 */
#include "credentials/credential_store.hpp"

#include "credentials/limits.hpp"
#include "testing/fake_credential_store.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvex_platform::credentials {
namespace {

using tarvex_testing::FakeCredentialStore;
using Operation = FakeCredentialStore::Operation;

const EntryName kName{"tarvex", "profile-password:ice/main", {"ice", "main"}};

TEST(CredentialStore, RefusesBadNamesBeforeTheStoreSeesThem) {
    struct Case {
        std::string_view label;
        EntryName name;
        std::string_view fault;
    };
    // The NUL case gives its length because a plain literal would end at the NUL. 0xC3 opens a
    // two-byte UTF-8 sequence that "(" cannot complete. The size cases go one past each limit, and
    // their texts spell out 1024 and 8, so changing a limit means changing them too.
    const Case kCases[] = {
        {"empty service", {"", "user"}, "invalid entry name: empty service name"},
        {"empty user", {"tarvex", ""}, "invalid entry name: empty user name"},
        {"NUL in user", {"tarvex", std::string("a\0b", 3)}, "user name contains a NUL character"},
        {"broken UTF-8 in part", {"tarvex", "u", {"ok", "\xC3("}}, "name part is not valid UTF-8"},
        {"overlong service",
         {std::string(kMaxNameBytes + 1, 's'), "u"},
         "service name longer than 1024 bytes"},
        {"too many parts",
         {"tarvex", "u", std::vector<std::string>(kMaxEntryParts + 1, "p")},
         "more than 8 name parts"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        FakeCredentialStore store;
        // Set and delete return the same type, so one list can hold both results; the read returns
        // a different type and is checked separately.
        for (auto result : {store.set_password(c.name, "secret"), store.delete_password(c.name)}) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, StoreErrorKind::Failure);
            EXPECT_NE(result.error().error.short_text().find(c.fault), std::string::npos)
                << result.error().error.short_text();
        }
        auto read = store.get_password(c.name);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error().kind, StoreErrorKind::Failure);
        // Zero calls for all three operations show that the name was refused before any of them
        // was counted.
        EXPECT_EQ(store.calls(Operation::Set) + store.calls(Operation::Get) +
                      store.calls(Operation::Delete),
                  0);
    }
}

TEST(CredentialStore, RefusesSecretsNoStoreCanHoldWithoutQuotingThem) {
    struct Case {
        std::string label;
        std::string secret;
        std::string_view fault;
    };
    // Each secret starts with "hunter", the marker searched for in the error text. The length 10
    // counts six letters, the NUL and "two".
    const Case kCases[] = {
        {"NUL", std::string("hunter\0two", 10), "invalid secret: secret contains a NUL character"},
        {"broken UTF-8", "hunter\xFF", "invalid secret: secret is not valid UTF-8"},
        {"overlong", "hunter" + std::string(kMaxSecretBytes, 'x'), "secret longer than"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        FakeCredentialStore store;
        auto result = store.set_password(kName, c.secret);
        ASSERT_FALSE(result);
        // full_text includes the causes, so a secret quoted anywhere in the chain would be found.
        const std::string text = result.error().error.full_text();
        EXPECT_NE(text.find(c.fault), std::string::npos) << text;
        EXPECT_EQ(text.find("hunter"), std::string::npos) << text;
        EXPECT_EQ(store.size(), 0u);
    }
}

TEST(CredentialStore, FakeStoreTellsNoEntryFromABrokenStore) {
    FakeCredentialStore store;
    EXPECT_EQ(store.get_password(kName).error().kind, StoreErrorKind::NoEntry);
    ASSERT_TRUE(store.set_password(kName, "s3cret"));
    EXPECT_EQ(store.get_password(kName).value(), "s3cret");

    store.break_operation(Operation::Get);
    auto broken = store.get_password(kName);
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error().kind, StoreErrorKind::Failure);
    EXPECT_EQ(broken.error().error.short_text(),
              "credential store unavailable: broken by the test");
    // stored() still shows the entry while Get is broken, so the failure did not lose the data.
    EXPECT_EQ(store.stored(kName), "s3cret");

    store.repair_all();
    ASSERT_TRUE(store.delete_password(kName));
    EXPECT_EQ(store.delete_password(kName).error().kind, StoreErrorKind::NoEntry);
    // The three reads are the missing entry, the successful one and the broken one, so a call that
    // fails is counted too. The stored() check adds nothing.
    EXPECT_EQ(store.calls(Operation::Get), 3);
}

} // namespace
} // namespace tarvex_platform::credentials
