/*
 * Checks how the user's documents folder is found, first by giving text straight to the parser
 * `xdg_documents_dir`, then by running `documents_dir` against real files and environment
 * variables. The later tests build a temporary home folder, point HOME at it through
 * `ScopedEnvironment` and compare the returned path. Environment variables belong to the whole
 * process, so these tests share that state and rely on each guard putting it back before the next
 * test starts.
 */
#include "known_folders/documents.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace tarvex_platform::known_folders {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

TEST(XdgDocumentsDir, ReadsTheDocumentsLineInTheFormsTheFileAllows) {
    const std::filesystem::path home = "/home/ada";
    struct Case {
        const char* name;
        std::string_view text;
        std::optional<std::filesystem::path> expected;
    };
    // The value must be quoted and either absolute or start with $HOME as a whole name.
    // `$HOMEDIR/x` is refused although it begins with the same letters, and XDG_DOCUMENTS_DIRS is
    // a different key although it begins with the wanted one.
    const Case cases[] = {
        {"home relative", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", "/home/ada/Dokumente"},
        {"absolute", "XDG_DOCUMENTS_DIR=\"/srv/papers\"", "/srv/papers"},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"", "/home/ada"},
        {"escaped quote and blank", "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"",
         "/home/ada/My \"Docs\""},
        {"among other lines and comments",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
         "  XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n",
         "/home/ada/Docs"},
        {"later line wins", "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"",
         "/home/ada/b"},
        {"relative path is not allowed", "XDG_DOCUMENTS_DIR=\"Documents\"", std::nullopt},
        {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/Documents", std::nullopt},
        {"unclosed quote", "XDG_DOCUMENTS_DIR=\"$HOME/Documents", std::nullopt},
        {"commented out", "# XDG_DOCUMENTS_DIR=\"$HOME/Documents\"", std::nullopt},
        {"longer key", "XDG_DOCUMENTS_DIRS=\"$HOME/Documents\"", std::nullopt},
        {"other variable in the path", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/x\"", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xdg_documents_dir(c.text, home), c.expected);
    }
}

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before `apply` runs, because a later setenv or unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        apply(value);
    }
    // A variable that was unset goes back to unset, not to an empty string: `old_` then holds
    // nothing and `apply` removes the variable.
    ~ScopedEnvironment() { apply(old_); }
    // A copy would restore the variable a second time, perhaps over the value of a guard made in
    // between.
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Just the pointer is kept, so the name must outlive the guard; the tests pass string
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DocumentsDir, UsesTheUserDirsFileUnderXdgConfigHome) {
    const tarvex_testing::TempDir dir;
    const std::filesystem::path config = dir.path() / "config";
    std::filesystem::create_directories(config);
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // `documents_dir` looks for it.
    std::ofstream(config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papiers\"\n";
    const ScopedEnvironment home("HOME", dir.path().string());
    const ScopedEnvironment config_home("XDG_CONFIG_HOME", config.string());

    const Result<std::filesystem::path> documents = documents_dir();
    ASSERT_THAT(documents, IsOk());
    // $HOME in the file expands to the temporary folder. Nothing creates "Papiers", so the folder
    // does not have to exist to be returned.
    EXPECT_EQ(*documents, dir.path() / "Papiers");
}

TEST(DocumentsDir, ReadsDotConfigWhenXdgConfigHomeIsUnsetOrRelative) {
    const tarvex_testing::TempDir dir;
    std::filesystem::create_directories(dir.path() / ".config");
    std::ofstream(dir.path() / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n";
    const ScopedEnvironment home("HOME", dir.path().string());
    for (const std::optional<std::string>& config_home :
         {std::optional<std::string>(), std::optional<std::string>("relative/config")}) {
        SCOPED_TRACE(config_home.value_or("unset"));
        // The guard lives for one pass of the loop, so the first pass runs with the variable unset
        // and the second with a relative path. Both must lead to the file under .config.
        const ScopedEnvironment config("XDG_CONFIG_HOME", config_home);
        const Result<std::filesystem::path> documents = documents_dir();
        ASSERT_THAT(documents, IsOk());
        EXPECT_EQ(*documents, "/srv/docs");
    }
}

TEST(DocumentsDir, FallsBackToDocumentsInHomeWithoutAUsableFile) {
    const tarvex_testing::TempDir dir;
    const ScopedEnvironment home("HOME", dir.path().string());
    // Cleared so that a value from the surrounding session cannot lead the lookup to a real
    // settings file.
    const ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    Result<std::filesystem::path> documents = documents_dir();
    ASSERT_THAT(documents, IsOk());
    EXPECT_EQ(*documents, dir.path() / "Documents");

    std::filesystem::create_directories(dir.path() / ".config");
    // Now the file exists but its value is relative, which the parser refuses. The answer must
    // stay "Documents" in the home folder and not become "Docs".
    std::ofstream(dir.path() / ".config" / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"Docs\"\n";
    documents = documents_dir();
    ASSERT_THAT(documents, IsOk());
    EXPECT_EQ(*documents, dir.path() / "Documents");
}

TEST(DocumentsDir, FailsWithoutAHomeFolder) {
    // An empty HOME must fail just as a missing one does, instead of giving a path without a home
    // in front.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        SCOPED_TRACE(value ? "empty" : "unset");
        const ScopedEnvironment home("HOME", value);
        EXPECT_THAT(documents_dir(), HasError("Failed to get user document directory"));
    }
}

} // namespace
} // namespace tarvex_platform::known_folders
