/*
 * Exercises the per-server file that holds option values for packages, and the question of which
 * required parameters still lack a value. Values are kept by package specifier and then by
 * parameter key. Loading, saving and updating report errors in detail, while the single-value
 * getter and the missing-key query treat a file that does not load as holding nothing. Secret
 * parameters take another path: a lookup callback is asked about them and the file is ignored.
 * Each test works in a temporary home, with the server folder created on the first write.
 */
#include "script_packages/package_params.hpp"

#include "fixtures/server_home.hpp"
#include "testing/matchers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

namespace tarvex_records::script_packages {
namespace {

namespace json = tarvex_platform::json;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

constexpr std::string_view kServer = "ice";
constexpr std::string_view kParamsMaps = "tarvex://ada/maps";

// Meant for literals known to be valid JSON, since the result is unwrapped without a check.
json::Value parsed(std::string_view text) { return json::parse(text).value(); }

// Secrets stored for the maps package, as the package secrets store would answer.
PackageSecretLookup secrets_holding(std::set<std::string> keys) {
    // The lambda owns the key set, so the lookup may outlive this call. It answers true for the
    // maps specifier alone, which means a caller that passed another specifier would see every
    // secret as missing.
    return [keys = std::move(keys)](std::string_view specifier, std::string_view key) {
        return specifier == kParamsMaps && keys.contains(std::string(key));
    };
}

// GoogleTest builds a new fixture object for each test, so files written by one test are not seen
// by the next.
class PackageParamsTest : public ::testing::Test {
protected:
    const std::filesystem::path& home() const { return home_.home(); }
    std::filesystem::path folder() const { return home() / kServer; }
    std::filesystem::path file() const { return folder() / "tarvex.params.json"; }
    void write_params(std::string_view text) const { fixtures::ServerHome::write(file(), text); }
    std::string params_text() const { return fixtures::ServerHome::read(file()); }

    fixtures::ServerHome home_;
};

TEST_F(PackageParamsTest, SavesPrettyAndLoadsBack) {
    // Saving has to create the server folder itself, because nothing has been written under the
    // home yet.
    ASSERT_THAT(package_params_save(folder(), {}), IsOk());
    EXPECT_EQ(params_text(), "{}");

    // Package and parameter keys come out sorted, so "route" precedes "user" although it was given
    // second. Members inside a value keep their own order, z before a. A package without values is
    // kept as an empty object and not dropped.
    const PackageParamValues values = {
        {std::string(kParamsMaps),
         {{"user", json::Value("ada")}, {"route", parsed(R"({"z": [1, 2.5], "a": null})")}}},
        {"tarvex://local/ui", {}},
    };
    ASSERT_THAT(package_params_save(folder(), values), IsOk());
    EXPECT_EQ(params_text(), R"({
  "tarvex://ada/maps": {
    "route": {
      "z": [
        1,
        2.5
      ],
      "a": null
    },
    "user": "ada"
  },
  "tarvex://local/ui": {}
})");
    auto loaded = package_params_load(folder());
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(*loaded, values);
}

TEST_F(PackageParamsTest, ReadsMissingAndRepeatedKeys) {
    auto missing = package_params_load(folder());
    ASSERT_THAT(missing, IsOk());
    EXPECT_TRUE(missing->empty());
    // Loading an absent file gives an empty map and must not create the folder as a side effect.
    EXPECT_FALSE(std::filesystem::exists(folder()));

    // Repeated keys are not an error and the later one wins, at package level and inside it: k
    // ends as 3, not as the earlier 1 or the object.
    write_params(R"({"p": {"k": 1, "k": {"a": 1, "a": 2}}, "p": {"k": 3, "j": 4}})");
    auto loaded = package_params_load(folder());
    ASSERT_THAT(loaded, IsOk());
    EXPECT_EQ(*loaded, (PackageParamValues{{"p", {{"k", json::Value(3)}, {"j", json::Value(4)}}}}));
}

TEST_F(PackageParamsTest, FailuresNameTheFile) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    const std::string path = file().string();
    constexpr Case kCases[] = {
        {"[]", "invalid type: sequence, expected a map"},
        {R"({"p": 1})", "invalid type: integer `1`, expected a map"},
        {R"({"p": {}} {})", "trailing characters"},
        {R"({"p": )", "EOF while parsing a value"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        write_params(c.text);
        EXPECT_THAT(package_params_load(folder()),
                    ::testing::AllOf(HasError("Failed to parse " + path + ": "),
                                     HasError(std::string(c.message))));
        // The callback answers true, which would normally lead to a save, but the update has to
        // stop at the failed load. Otherwise it would replace the user's damaged file with a
        // nearly empty one.
        EXPECT_THAT(package_params_update(folder(), [](PackageParamValues&) { return true; }),
                    HasError("Failed to parse " + path));
        EXPECT_EQ(params_text(), c.text);
    }

    // The byte C3 opens a two-byte sequence, but a quote follows it. This is reported as a failure
    // to read, not to parse.
    write_params("{\"p\": \"\xC3\"}");
    EXPECT_THAT(package_params_load(folder()),
                HasError("Failed to read " + path + ": invalid UTF-8"));

    // JSON has no form for NaN, so the save fails at serialization.
    const PackageParamValues not_finite = {{"p", {{"k", json::Value(std::nan(""))}}}};
    EXPECT_THAT(package_params_save(folder(), not_finite),
                HasError("Failed to serialize option values"));

    // A regular file in the place of the server folder makes creating that folder fail.
    fixtures::ServerHome::write(home() / "blocked", "a file");
    EXPECT_THAT(package_params_save(home() / "blocked", {}),
                HasError("Failed to create server dir " + (home() / "blocked").string()));
}

TEST_F(PackageParamsTest, SavingOverAFileThatDoesNotLoadKeepsItAside) {
    write_params("[1, 2]");
    // Unlike an update, a plain save does not need the old content, so it goes ahead. The old
    // bytes survive under a new name next to the fresh file.
    ASSERT_THAT(package_params_save(folder(), {{"p", {{"k", json::Value(true)}}}}), IsOk());
    const auto names = fixtures::ServerHome::names_in(folder());
    ASSERT_EQ(names.size(), 2u);
    // The index relies on the plain file name being listed before the longer one that starts with
    // it.
    EXPECT_TRUE(names[1].starts_with("tarvex.params.json.invalid-")) << names[1];
    EXPECT_EQ(fixtures::ServerHome::read(folder() / names[1]), "[1, 2]");
}

TEST_F(PackageParamsTest, ValueGetAnswersNoneForEveryFailure) {
    EXPECT_EQ(package_param_value_get(home(), kServer, kParamsMaps, "user"), std::nullopt);
    write_params(R"({"tarvex://ada/maps": {"user": "ada", "none": null}})");
    EXPECT_EQ(package_param_value_get(home(), kServer, kParamsMaps, "user"), json::Value("ada"));
    // A stored null is a value and comes back as a JSON null, which differs from the empty
    // optional given for a key that is not there.
    EXPECT_EQ(package_param_value_get(home(), kServer, kParamsMaps, "none"), json::Value());
    EXPECT_EQ(package_param_value_get(home(), kServer, kParamsMaps, "other"), std::nullopt);
    // Specifiers are compared with case, and a server name that would leave the home is answered
    // with nothing, not with an error.
    EXPECT_EQ(package_param_value_get(home(), kServer, "tarvex://ada/MAPS", "user"), std::nullopt);
    EXPECT_EQ(package_param_value_get(home(), "../ice", kParamsMaps, "user"), std::nullopt);

    // One malformed package entry makes the whole file fail to load, so even the intact value of
    // another package is no longer found.
    write_params(R"({"tarvex://ada/maps": {"user": "ada"}, "tarvex://x/y": 1})");
    EXPECT_EQ(package_param_value_get(home(), kServer, kParamsMaps, "user"), std::nullopt);
}

TEST_F(PackageParamsTest, MissingListsRequiredKeysWithoutAStoredValue) {
    // The list mixes the cases that matter: a required key with a default, an optional key, two
    // required secrets and a repeated "user".
    const std::vector<PackageParameter> parameters = {
        {.key = "user", .required = true, .default_value = json::Value("guest")},
        {.key = "colour"},
        {.key = "token", .secret = true, .required = true},
        {.key = "none", .required = true},
        {.key = "user", .required = true},
        {.key = "api", .secret = true, .required = true},
    };
    const auto missing = [&](const PackageSecretLookup& secrets) {
        return package_params_missing(home(), kServer, kParamsMaps, parameters, secrets);
    };
    using Keys = std::vector<std::string>;

    // With nothing stored, every required key is listed in declaration order. The default "guest"
    // does not count as a value, the repeated "user" is reported twice, and the optional "colour"
    // is left out.
    EXPECT_EQ(missing(secrets_holding({})), (Keys{"user", "token", "none", "user", "api"}));

    // A secret's entry in the values file does not count; a stored null does.
    write_params(
        R"({"tarvex://ada/maps": {"user": "ada", "token": "in the clear", "none": null}})");
    EXPECT_EQ(missing(secrets_holding({"api"})), Keys{"token"});
    EXPECT_TRUE(missing(secrets_holding({"api", "token"})).empty());

    // A file that does not load counts as empty, so the plain keys are missing again while the
    // secrets are still answered by the lookup.
    write_params("[]");
    EXPECT_EQ(missing(secrets_holding({"api", "token"})), (Keys{"user", "none", "user"}));

    // Counting the calls shows which parameters go to the lookup. The plain one does not, the
    // secret string does, and the number flagged as secret does not, so the count stays at 1 after
    // three queries.
    int lookups = 0;
    const PackageSecretLookup counting = [&](std::string_view, std::string_view) {
        ++lookups;
        return true;
    };
    EXPECT_FALSE(package_param_is_set(home(), kServer, kParamsMaps, {.key = "colour"}, counting));
    EXPECT_TRUE(
        package_param_is_set(home(), kServer, kParamsMaps, {.key = "k", .secret = true}, counting));
    EXPECT_EQ(lookups, 1);
    EXPECT_FALSE(package_param_is_set(home(), kServer, kParamsMaps,
                                      {.key = "k", .secret = true, .type = ParamType::Number},
                                      counting))
        << "a secret flag on a number keeps it in the values file";
    EXPECT_EQ(lookups, 1);
}

TEST_F(PackageParamsTest, TwoThreadsStoringValuesLoseNothing) {
    constexpr int kValuesPerThread = 40;
    const auto store = [&](std::string specifier) {
        for (int i = 0; i < kValuesPerThread; ++i) {
            // Each update loads the whole file, changes one key and saves it all again. If two
            // updates overlapped, the later save would drop the other thread's key, and one of the
            // packages would end with fewer than 40 values.
            const auto stored = package_params_update(folder(), [&](PackageParamValues& values) {
                values[specifier]["k" + std::to_string(i)] = json::Value(i);
                return tarvex_platform::Result<bool>(true);
            });
            // A fatal assertion returns from this lambda only, which ends the loop of this thread
            // but not the test.
            ASSERT_THAT(stored, IsOk());
        }
    };
    std::thread runtime(store, "tarvex://a/runtime");
    std::thread gui(store, "tarvex://a/gui");
    // Both threads use the fixture through references, so they must be joined before the file is
    // read and before the test returns.
    runtime.join();
    gui.join();

    auto values = package_params_load(folder());
    ASSERT_THAT(values, IsOk());
    EXPECT_EQ((*values)["tarvex://a/runtime"].size(), static_cast<std::size_t>(kValuesPerThread));
    EXPECT_EQ((*values)["tarvex://a/gui"].size(), static_cast<std::size_t>(kValuesPerThread));
}

} // namespace
} // namespace tarvex_records::script_packages
