/*
 * Checks the readers for text and for raw bytes, each in a form that fails on a missing file and
 * one that returns nothing for it. Text must be valid UTF-8, while bytes pass through unchanged.
 * Only absence turns into an empty optional; other failures remain errors in both forms.
 */
#include "files/read_file.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string_view>

namespace tarvex_platform::files {
namespace {

using namespace std::string_view_literals;
using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// Binary mode and a string_view keep the content exact, including NUL bytes.
void put(const std::filesystem::path& file, std::string_view content) {
    std::ofstream(file, std::ios::binary) << content;
}

TEST(ReadFile, ReadsTextAndRefusesBytesThatAreNotUtf8) {
    const tarvex_testing::TempDir home;
    const std::string bigger_than_one_read(200'000, 'x');
    struct Case {
        std::string_view name;
        std::string_view content;
        std::string_view error; // empty when the text reads
    };
    // The byte position counts from zero: in "caf\xe9" the letters fill bytes 0 to 2, so the lone
    // 0xe9 is reported at 3. The pair \xc3\xa9 in the JSON case is the valid two-byte form of the
    // same letter. An empty file is valid text, not an error.
    const Case kCases[] = {
        {"empty", ""sv, ""},
        {"json", "{\n  \"a\": \"caf\xc3\xa9\"\n}"sv, ""},
        {"bigger than one read", bigger_than_one_read, ""},
        {"latin-1", "caf\xe9"sv, "invalid UTF-8 at byte 3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = home.path() / c.name;
        put(file, c.content);
        const Result<std::string> text = read_text_file(file);
        if (c.error.empty()) {
            ASSERT_THAT(text, IsOk());
            EXPECT_EQ(*text, c.content);
        } else {
            EXPECT_THAT(text, HasError("read " + file.string() + ": " + std::string(c.error)));
        }
    }
}

TEST(ReadFile, ReadsBytesUnchecked) {
    const tarvex_testing::TempDir home;
    const std::filesystem::path file = home.path() / "blob";
    // The sv suffix keeps all four bytes; as a plain C string this would end at the leading NUL
    // and write nothing.
    put(file, "\0\xff\x80z"sv);
    EXPECT_EQ(read_file_bytes(file).value(), (std::vector<std::uint8_t>{0x00, 0xff, 0x80, 'z'}));
    EXPECT_EQ(read_file_bytes_if_exists(file).value(), std::optional<std::string>("\0\xff\x80z"sv));
}

TEST(ReadFile, MissingFileIsAnErrorOrNothingAndOtherFailuresStayErrors) {
    const tarvex_testing::TempDir home;
    const std::filesystem::path missing = home.path() / "missing.json";
    EXPECT_THAT(read_text_file(missing),
                HasError("read " + missing.string() + ": No such file or directory (os error 2)"));
    EXPECT_THAT(read_file_bytes(missing), HasError("read " + missing.string()));
    EXPECT_EQ(read_text_file_if_exists(missing).value(), std::nullopt);
    // A missing parent folder counts as a missing file too, since the system reports both in the
    // same way.
    EXPECT_EQ(read_text_file_if_exists(home.path() / "no-folder" / "a.json").value(), std::nullopt);

    // A folder exists but cannot be read as a file, so it must not be passed off as absent.
    EXPECT_THAT(read_text_file_if_exists(home.path()),
                HasError("read " + home.path().string() + ": Is a directory"));
    put(home.path() / "file", "x");
    // Here a parent component is a regular file, which the system reports as "Not a directory" and
    // not as a missing file.
    EXPECT_THAT(read_file_bytes_if_exists(home.path() / "file" / "inner"),
                HasError("Not a directory"));
    // The file exists, so its bad content is an error even in the form that tolerates absence.
    put(home.path() / "bad", "\xff");
    EXPECT_THAT(read_text_file_if_exists(home.path() / "bad"), HasError("invalid UTF-8 at byte 0"));
}

} // namespace
} // namespace tarvex_platform::files
