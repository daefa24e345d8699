/*
 * Checks that `drop_read_only_file_pages` releases the memory of a read-only file mapping without
 * changing what it reads, and keeps data written into a private one. The test maps one file twice,
 * touches the pages and compares the resident size before and after the call. The size comes from
 * /proc/self/smaps, which ties the test to Linux.
 */
#include "process/free_heap.hpp"

#include "testing/temp_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvex_platform::process {
namespace {

constexpr std::size_t kFileBytes = 64 * 4096;

// The resident kilobytes of the mapping starting at `start`, by /proc/self/smaps.
std::uint64_t resident_kb(const void* start) {
    std::ostringstream address;
    // A mapping's header line starts with its address range in lowercase hex. The dash ends the
    // start address, so a longer address with the same first digits does not match.
    address << std::hex << reinterpret_cast<std::uintptr_t>(start) << '-';
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        // A header has its dash before the first blank. A field line such as "Rss: 256 kB" has no
        // dash and leaves `inside` as it was.
        if (line.find('-') != std::string::npos && line.find(' ') > line.find('-'))
            inside = line.starts_with(address.str());
        if (inside && line.starts_with("Rss:")) return std::stoull(line.substr(4));
    }
    // Also the answer when the mapping is not found, so a zero means something only after an
    // earlier call gave a larger number.
    return 0;
}

std::uint64_t sum_of(const unsigned char* bytes) {
    std::uint64_t sum = 0;
    // Reading each byte also brings each page into memory, which the resident check later depends
    // on.
    for (std::size_t at = 0; at < kFileBytes; at += 1)
        sum += bytes[at];
    return sum;
}

struct MappedFile {
    explicit MappedFile(const std::filesystem::path& file, int protection) {
        const int descriptor = ::open(file.c_str(), O_RDONLY);
        bytes = static_cast<unsigned char*>(
            ::mmap(nullptr, kFileBytes, protection, MAP_PRIVATE, descriptor, 0));
        ::close(descriptor);
    }
    ~MappedFile() { ::munmap(bytes, kFileBytes); }
    // A copy would unmap the same range twice.
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    unsigned char* bytes = nullptr;
};

// Read-only pages read so far leave the process and read back the same; a private mapping
// that was written keeps what was written.
TEST(DropReadOnlyFilePages, DropsPagesReadFromAFileAndKeepsWrittenOnes) {
    tarvex_testing::TempDir dir;
    const std::filesystem::path file = dir.path() / "pages";
    {
        std::ofstream out(file, std::ios::binary);
        // 251 does not divide 4096, so neighbouring pages differ: the second one starts with 4096
        // % 251 = 80, not 0.
        for (std::size_t at = 0; at < kFileBytes; ++at)
            out.put(static_cast<char>(at % 251));
    }
    MappedFile read_only(file, PROT_READ);
    MappedFile written(file, PROT_READ | PROT_WRITE);
    ASSERT_NE(read_only.bytes, MAP_FAILED);
    ASSERT_NE(written.bytes, MAP_FAILED);
    const std::uint64_t sum = sum_of(read_only.bytes);
    // Writing to a private mapping gives the process its own copy of the page. The file never
    // receives it, so dropping that page would lose the value for good.
    written.bytes[0] = 7;
    written.bytes[kFileBytes - 1] = 9;
    ASSERT_GE(resident_kb(read_only.bytes), kFileBytes / 1024);

    drop_read_only_file_pages();

    EXPECT_EQ(resident_kb(read_only.bytes), 0U);
    EXPECT_EQ(sum_of(read_only.bytes), sum);
    EXPECT_EQ(written.bytes[0], 7);
    EXPECT_EQ(written.bytes[kFileBytes - 1], 9);
}

} // namespace
} // namespace tarvex_platform::process
