#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

namespace tarvex_platform::files {

/// The error the last failed system call left in `errno`.
[[nodiscard]] std::error_code last_os_error();

/// Sole owner of an open POSIX file descriptor; closes it when destroyed. A failed `open` (-1)
/// gives an empty handle.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int descriptor) : descriptor_(descriptor) {}
    FileHandle(FileHandle&& other) noexcept;
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle();

    int get() const { return descriptor_; }
    bool is_open() const { return descriptor_ >= 0; }

    /// Closes now and reports what `close` said: some file systems report a failed write only
    /// there. The handle is empty afterwards.
    [[nodiscard]] std::error_code close();

private:
    int descriptor_ = -1;
};

/// Writes all of `bytes`, resuming after short writes and interruptions.
[[nodiscard]] std::error_code write_all(const FileHandle& file,
                                        std::span<const std::uint8_t> bytes);

/// Appends everything from the current position to the end of the file to `out`.
[[nodiscard]] std::error_code read_all(const FileHandle& file, std::string& out);

} // namespace tarvex_platform::files
