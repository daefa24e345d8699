// The three kinds of secrets against a real Secret Service (gnome-keyring on a private session
// bus) and against a bus where no service answers, which must end in the fallback files. Both
// run only under testing/keyring/with-keyring; ctest starts them that way.

#include "credentials/system_credential_store.hpp"
#include "files/write_file_atomic.hpp"
#include "fixtures/secret_test_support.hpp"
#include "fixtures/server_home.hpp"
#include "script_packages/package_secrets.hpp"
#include "server_config/profile.hpp"
#include "settings/account.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace tarvex_records::record_files {
namespace {

using fixtures::ServerHome;
using tarvex_testing::IsOk;
using namespace std::chrono_literals;

constexpr std::string_view kMaps = "tarvex://ada/maps";
// Far above what an answer takes, so a test that ends in time shows no wait was sat out.
constexpr std::chrono::milliseconds kStoreTimeout = 20s;

bool session_is(std::string_view kind) {
    const char* value = std::getenv("TARVEX_TEST_SECRET_SERVICE");
    return value != nullptr && kind == value;
}

class SecretsTest : public ::testing::Test {
protected:
    SecretContext context() { return fixtures::secret_context(*store_, home_.home()); }
    std::filesystem::path password_file() const {
        return home_.home() / "ice" / "profiles" / "main" / ".password";
    }
    std::filesystem::path token_file() const { return home_.home() / ".cloud-session"; }
    std::filesystem::path secrets_file() const {
        return home_.home() / "ice" / ".package-secrets.json";
    }

    fixtures::ServerHome home_;
    std::unique_ptr<tarvex_platform::credentials::CredentialStore> store_ =
        tarvex_platform::credentials::make_system_credential_store({.timeout = kStoreTimeout});
};

class SecretsInKeyringSession : public SecretsTest {
protected:
    void SetUp() override {
        if (!session_is("running")) GTEST_SKIP() << "runs under testing/keyring/with-keyring";
        home_.make_server("ice", {"profiles/main"});
    }
};

TEST_F(SecretsInKeyringSession, ProfilePasswordIsStoredReadAndDeletedWithoutAFile) {
    ASSERT_THAT(server_config::profile_password_store(context(), "ice", "main", "hunter2 ünïcode"),
                IsOk());
    EXPECT_EQ(server_config::profile_password_load(context(), "ice", "main"), "hunter2 ünïcode");
    EXPECT_FALSE(std::filesystem::exists(password_file()));
    ASSERT_THAT(server_config::profile_password_store(context(), "ice", "main", "second"), IsOk());
    EXPECT_EQ(server_config::profile_password_load(context(), "ice", "main"), "second");

    ASSERT_THAT(server_config::profile_password_delete(context(), "ice", "main"), IsOk());
    EXPECT_EQ(server_config::profile_password_load(context(), "ice", "main"), std::nullopt);
    EXPECT_THAT(server_config::profile_password_delete(context(), "ice", "main"), IsOk());
}

TEST_F(SecretsInKeyringSession, PackageSecretsStayApartByTheirParts) {
    ASSERT_THAT(script_packages::package_secret_store(context(), "ice", kMaps, "token", "t-1"),
                IsOk());
    ASSERT_THAT(script_packages::package_secret_store(context(), "ice", "a:b", "c", "first"),
                IsOk());
    ASSERT_THAT(script_packages::package_secret_store(context(), "ice", "a", "b:c", "second"),
                IsOk());
    EXPECT_EQ(script_packages::package_secret_get(context(), "ice", kMaps, "token"), "t-1");
    EXPECT_EQ(script_packages::package_secret_get(context(), "ice", "a:b", "c"), "first");
    EXPECT_EQ(script_packages::package_secret_get(context(), "ice", "a", "b:c"), "second");
    EXPECT_FALSE(std::filesystem::exists(secrets_file()));

    for (auto [specifier, key] : {std::pair{kMaps, std::string_view("token")},
                                  std::pair{std::string_view("a:b"), std::string_view("c")},
                                  std::pair{std::string_view("a"), std::string_view("b:c")}}) {
        ASSERT_THAT(script_packages::package_secret_delete(context(), "ice", specifier, key),
                    IsOk());
        EXPECT_EQ(script_packages::package_secret_get(context(), "ice", specifier, key),
                  std::nullopt);
    }
}

TEST_F(SecretsInKeyringSession, SessionTokenIsStoredReadAndDeleted) {
    fixtures::ServerHome::write(token_file(), "stale");
    ASSERT_THAT(settings::cloud_session_token_store(context(), "session-token-1"), IsOk());
    EXPECT_FALSE(std::filesystem::exists(token_file())) << "a stored token removes the fallback";
    EXPECT_EQ(settings::cloud_session_token_read(context()), "session-token-1");
    ASSERT_THAT(settings::cloud_session_token_delete(context()), IsOk());
    EXPECT_EQ(settings::cloud_session_token_read(context()), std::nullopt);
    EXPECT_THAT(settings::cloud_session_token_delete(context()), IsOk());
}

class SecretsOnBareBus : public SecretsTest {
protected:
    void SetUp() override {
        if (!session_is("absent")) {
            GTEST_SKIP() << "runs under testing/keyring/with-keyring --without-service";
        }
        home_.make_server("ice", {"profiles/main"});
    }
};

TEST_F(SecretsOnBareBus, EveryKindFallsBackToItsOwnerOnlyFile) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_THAT(server_config::profile_password_store(context(), "ice", "main", "hunter2"), IsOk());
    ASSERT_THAT(script_packages::package_secret_store(context(), "ice", kMaps, "token", "t-1"),
                IsOk());
    ASSERT_THAT(settings::cloud_session_token_store(context(), "session-token-1"), IsOk());
    for (const auto& file : {password_file(), secrets_file(), token_file()}) {
        SCOPED_TRACE(file.string());
        ASSERT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ(std::filesystem::status(file).permissions(),
                  tarvex_platform::files::kOwnerOnlyMode);
        EXPECT_EQ(fixtures::ServerHome::read(file).find("hunter2"), std::string::npos);
    }

    EXPECT_EQ(server_config::profile_password_load(context(), "ice", "main"), "hunter2");
    EXPECT_EQ(script_packages::package_secret_get(context(), "ice", kMaps, "token"), "t-1");
    EXPECT_EQ(settings::cloud_session_token_read(context()), "session-token-1");

    // Each lived in its file alone: removed there, it is gone.
    EXPECT_THAT(server_config::profile_password_delete(context(), "ice", "main"), IsOk());
    EXPECT_THAT(script_packages::package_secret_delete(context(), "ice", kMaps, "token"), IsOk());
    EXPECT_THAT(settings::cloud_session_token_delete(context()), IsOk());
    EXPECT_FALSE(std::filesystem::exists(password_file()));
    EXPECT_FALSE(std::filesystem::exists(token_file()));
    EXPECT_EQ(fixtures::ServerHome::read(secrets_file()), "{}");
    EXPECT_EQ(server_config::profile_password_load(context(), "ice", "main"), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "no call waited for the time-out";
}

} // namespace
} // namespace tarvex_records::record_files
