/*
 * Keeps one private folder for the process and reads and writes files for the targets. The folder
 * lives in a function-local static, so the first call makes it and the static's destructor removes
 * it. Failing to make the folder or to write a file aborts.
 */
#include "support/temp_folder.hpp"

#include <fmt/format.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace tarvex_fuzz {
namespace {

struct OwnedFolder {
    std::filesystem::path path;

    OwnedFolder() {
        // mkdtemp replaces the six X characters in place, so the pattern is a writable string and
        // the path is taken from it afterwards.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tarvex-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            fmt::print(stderr, "cannot make a private temporary folder from {}\n", pattern);
            std::abort();
        }
        path = pattern;
    }
    // A copy's destructor would remove the folder while the other still used it.
    OwnedFolder(const OwnedFolder&) = delete;
    OwnedFolder& operator=(const OwnedFolder&) = delete;
    ~OwnedFolder() {
        // The overload with an error code reports a failed removal without throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::filesystem::path& private_temp_folder() {
    static const OwnedFolder folder;
    return folder.path;
}

std::filesystem::path put_temp_file(const std::filesystem::path& relative, std::string_view bytes) {
    const std::filesystem::path file = private_temp_folder() / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) {
        fmt::print(stderr, "cannot write {}\n", file.string());
        std::abort();
    }
    return file;
}

std::string read_temp_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace tarvex_fuzz
