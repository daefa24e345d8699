/*
 * Puts npm package versions on disk: it downloads a tarball, checks its digest, unpacks it into a
 * temporary folder and renames the result into its final place. The ensure method is the entry
 * point and lets callers wait on a fetch already registered in entries_. The fetch step runs
 * verify_tarball before unpack_tarball, so nothing is unpacked until its digest has matched.
 * Unpacking walks the archive in order and uses the path helpers to decide where an entry may be
 * written. The lasting flag tells ensure whether an outcome stays in entries_.
 */
#include "npm_resolver/tarball_cache.hpp"

#include "crypto/sha512.hpp"
#include "text/ascii.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tarvex_script::npm_resolver {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;
namespace fs = std::filesystem;

struct ArchiveCloser {
    void operator()(archive* handle) const { archive_read_free(handle); }
};

Error refused_entry(std::string_view path, std::string_view reason) {
    return Error(fmt::format("unsafe entry {} in the tarball: {}", path, reason));
}

// The entry's path inside the package: its first component dropped, "." parts left out. Empty
// for the top folder itself.
Result<fs::path> package_relative(std::string_view raw) {
    if (raw.starts_with('/')) return std::unexpected(refused_entry(raw, "absolute path"));
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= raw.size()) {
        const std::size_t end = std::min(raw.find('/', start), raw.size());
        const std::string_view part = raw.substr(start, end - start);
        // Refused even where it would cancel out, as in "package/lib/../a.js", and in the first
        // component too, although that one is dropped below.
        if (part == "..") return std::unexpected(refused_entry(raw, "\"..\" in its path"));
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    fs::path relative;
    // Starting at 1 drops the top folder whatever its name: "package/./lib/a.js" has the parts
    // package, lib and a.js and gives "lib/a.js". With one part or none the result stays empty.
    for (std::size_t i = 1; i < parts.size(); ++i)
        relative /= std::string(parts[i]);
    return relative;
}

// Writing through a link would put the file wherever the link points.
bool passes_through_link(const fs::path& folder, const fs::path& relative) {
    fs::path current = folder;
    // Looks at the folders above the entry but not at its last component, which callers check
    // themselves. A folder that does not exist yet counts as no link.
    for (const fs::path& part : relative.parent_path()) {
        current /= part;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(current, error))) return true;
    }
    return false;
}

// Judges a symlink by its text, without touching the disk; relative_dir is the link's own folder
// inside the package. From "lib", "../index.js" normalizes to "index.js" and is admitted, while
// "../../x" becomes "../x" and is refused.
bool stays_inside(const fs::path& relative_dir, std::string_view target) {
    if (target.empty() || target.starts_with('/')) return false;
    const fs::path joined = (relative_dir / std::string(target)).lexically_normal();
    if (joined.empty()) return true;
    return *joined.begin() != "..";
}

// Writes the data of the reader's current entry, so it must run before the next header is read.
// The count in total runs on across the entries written here, which makes the byte limit one for
// the package and not for a single file. A failure can leave a partial file behind.
Result<void> write_entry_data(archive* reader, const fs::path& target, mode_t mode,
                              std::size_t& total, const UnpackLimits& limits,
                              std::string_view raw) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        return std::unexpected(refused_entry(raw, "written through a link"));
    }
    // A later entry for the same path replaces the earlier one, since O_EXCL below refuses an
    // existing file. A removal that fails shows up as a failing open.
    fs::remove(target, error);
    const int fd =
        ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        return std::unexpected(
            tarvex_platform::os_error(std::error_code(errno, std::system_category()))
                .context("cannot create " + target.string()));
    }
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    Result<void> outcome;
    for (;;) {
        // Errors from here on break out of the loop instead of returning, so that fd is closed.
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            outcome = std::unexpected(Error(fmt::format("cannot read {} from the tarball: {}", raw,
                                                        archive_error_string(reader))));
            break;
        }
        // Counted before the write, so the block that crosses the limit is not written. With 900
        // of 1000 bytes used, a block of 100 passes and one of 101 fails.
        total += size;
        if (total > limits.max_bytes) {
            outcome = std::unexpected(
                Error(fmt::format("the package unpacks to more than {} bytes", limits.max_bytes)));
            break;
        }
        // The block goes to the offset the reader reports, because a sparse file may leave gaps
        // between blocks. A short write counts as a failure.
        if (::pwrite(fd, block, size, static_cast<off_t>(offset)) != static_cast<ssize_t>(size)) {
            outcome = std::unexpected(Error("cannot write " + target.string()));
            break;
        }
    }
    ::close(fd);
    return outcome;
}

} // namespace

// A sha512 entry decides alone: if none matches, shasum is not consulted. It is used when
// integrity is absent or lists no sha512 digest.
Result<void> verify_tarball(std::string_view tarball, const NpmDist& dist) {
    if (dist.integrity) {
        std::vector<std::string> expected;
        std::string_view rest = *dist.integrity;
        while (!rest.empty()) {
            const std::size_t space = rest.find_first_of(" \t\n");
            std::string_view item = rest.substr(0, space);
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
            // Options after "?" belong to the hash expression, not the digest.
            item = item.substr(0, item.find('?'));
            // Other algorithms are skipped, as are the empty items between repeated blanks:
            // "sha1-aaa sha512-bbb?x" leaves just "bbb" in expected.
            if (item.starts_with("sha512-")) expected.emplace_back(item.substr(7));
        }
        if (!expected.empty()) {
            const std::string actual = tarvex_platform::crypto::sha512_base64(tarball);
            // One match among several digests is enough. Base64 is case-sensitive, so the
            // comparison is exact, unlike the one for the hex shasum below.
            for (const std::string& digest : expected) {
                if (digest == actual) return {};
            }
            return std::unexpected(
                Error(fmt::format("integrity check failed: expected sha512-{}, got sha512-{}",
                                  expected.front(), actual)));
        }
    }
    if (dist.shasum && !dist.shasum->empty()) {
        const std::string actual = tarvex_platform::crypto::sha1_hex(tarball);
        if (tarvex_platform::text::equals_ignoring_ascii_case(actual, *dist.shasum)) return {};
        return std::unexpected(
            Error(fmt::format("shasum check failed: expected {}, got {}", *dist.shasum, actual)));
    }
    return std::unexpected(Error("the registry gives no sha512 integrity or shasum to check it"));
}

// Entries are applied in archive order, and a hard link depends on its source having come earlier.
// The first refusal or error ends the run without removing what was written.
Result<void> unpack_tarball(std::string_view tarball, const fs::path& folder,
                            const UnpackLimits& limits) {
    std::unique_ptr<archive, ArchiveCloser> reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // The reader works on the caller's buffer in place, so tarball must stay valid until the
    // reader is gone.
    if (archive_read_open_memory(reader.get(), tarball.data(), tarball.size()) != ARCHIVE_OK) {
        return std::unexpected(
            Error(fmt::format("not a gzip tarball: {}", archive_error_string(reader.get()))));
    }
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) {
        return std::unexpected(
            tarvex_platform::os_error(error).context("cannot create " + folder.string()));
    }
    std::size_t entries = 0;
    std::size_t total = 0;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            return std::unexpected(Error(
                fmt::format("cannot read the tarball: {}", archive_error_string(reader.get()))));
        }
        if (++entries > limits.max_entries) {
            return std::unexpected(
                Error(fmt::format("the tarball holds more than {} entries", limits.max_entries)));
        }
        const char* name = archive_entry_pathname(entry);
        const std::string raw = name ? name : "";
        auto relative = package_relative(raw);
        if (!relative) return std::unexpected(std::move(relative.error()));
        // The top folder and an entry without a name have nothing to create, though both count
        // towards max_entries.
        if (relative->empty()) continue;
        // Has to come before create_directories, which would follow a link among the parents and
        // create folders behind it.
        if (passes_through_link(folder, *relative)) {
            return std::unexpected(refused_entry(raw, "written through a link"));
        }
        const fs::path target = folder / *relative;
        fs::create_directories(target.parent_path(), error);
        if (error) {
            return std::unexpected(tarvex_platform::os_error(error).context(
                "cannot create " + target.parent_path().string()));
        }
        // A hard link names another entry by its archive path, so that path loses its first
        // component in the same way: "package/a.js" becomes "a.js".
        if (const char* hardlink = archive_entry_hardlink(entry)) {
            auto source = package_relative(hardlink);
            if (!source) return std::unexpected(std::move(source.error()));
            const fs::path from = folder / *source;
            // The source must already be unpacked as a regular file; symlink_status keeps a
            // symlink from passing as the file it points to.
            if (source->empty() || passes_through_link(folder, *source) ||
                !fs::is_regular_file(fs::symlink_status(from, error))) {
                return std::unexpected(refused_entry(raw, "hard link to nothing in the package"));
            }
            // The content is copied, so the two files are independent afterwards. The copy also
            // resets error, which drops the outcome of the removal.
            fs::remove(target, error);
            fs::copy_file(from, target, error);
            if (error) {
                return std::unexpected(
                    tarvex_platform::os_error(error).context("cannot create " + target.string()));
            }
            continue;
        }
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR:
            // The parent check did not cover this last component, and create_directories would
            // accept a link to an existing folder as that folder.
            if (fs::is_symlink(fs::symlink_status(target, error))) {
                return std::unexpected(refused_entry(raw, "written through a link"));
            }
            fs::create_directories(target, error);
            if (error) {
                return std::unexpected(
                    tarvex_platform::os_error(error).context("cannot create " + target.string()));
            }
            break;
        case AE_IFREG: {
            // Of the archive's permissions just executability is kept: 0700 becomes 0755 and 0600
            // becomes 0644, before the umask applies.
            const mode_t mode = (archive_entry_perm(entry) & 0111) != 0 ? 0755 : 0644;
            if (auto written = write_entry_data(reader.get(), target, mode, total, limits, raw);
                !written) {
                return written;
            }
            break;
        }
        case AE_IFLNK: {
            const char* link = archive_entry_symlink(entry);
            const std::string link_target = link ? link : "";
            if (!stays_inside(relative->parent_path(), link_target)) {
                return std::unexpected(
                    refused_entry(raw, fmt::format("link to {} leaves the package", link_target)));
            }
            fs::remove(target, error);
            // Stored as written; being relative, the link still resolves after the unpacked folder
            // is renamed. Its target need not exist.
            fs::create_symlink(link_target, target, error);
            if (error) {
                return std::unexpected(
                    tarvex_platform::os_error(error).context("cannot create " + target.string()));
            }
            break;
        }
        default:
            return std::unexpected(refused_entry(raw, "not a file, folder or link"));
        }
    }
    return {};
}

fs::path TarballCache::package_folder(std::string_view name, std::string_view version) const {
    return root_ / std::string(name) / std::string(version);
}

boost::asio::awaitable<Result<void>> TarballCache::ensure(const NpmPackage& package) {
    const std::string key = package.key();
    if (auto found = entries_.find(key); found != entries_.end()) {
        // This copy of the pointer keeps the entry alive during the wait, as the fetching call may
        // erase it from the map meanwhile.
        const std::shared_ptr<Entry> entry = found->second;
        co_await entry->ready->wait();
        co_return *entry->outcome;
    }
    auto entry = std::make_shared<Entry>();
    entry->ready = co_await AsyncEvent::make();
    entries_[key] = entry;
    SetOnExit done(entry->ready);
    Fetched fetched = co_await fetch(package);
    // Must be stored before this coroutine ends, because woken waiters dereference it.
    entry->outcome = std::move(fetched.outcome);
    // A download that failed on the way is tried again by the next load; only a tarball that
    // did not verify or unpack is remembered as bad.
    if (!fetched.lasting) {
        // Comparing the pointers makes sure this call erases its own entry and not a newer one
        // under the same key.
        if (auto current = entries_.find(key);
            current != entries_.end() && current->second == entry) {
            entries_.erase(current);
        }
    }
    co_return *entry->outcome;
}

// Takes the package by value so that it lives in the coroutine's frame across the download; url
// below refers into it.
boost::asio::awaitable<TarballCache::Fetched> TarballCache::fetch(NpmPackage package) {
    const fs::path folder = package_folder(package.name, package.version);
    std::error_code error;
    if (!is_valid_package_name(package.name)) {
        co_return Fetched{std::unexpected(Error("invalid package name")), true};
    }
    // An existing folder is taken without download or digest check, which relies on the rename
    // below being the step that makes it appear.
    if (fs::is_directory(folder, error)) co_return Fetched{{}, true};
    if (!package.dist) co_return Fetched{std::unexpected(Error("no tarball is published")), true};
    const std::string& url = package.dist->tarball;
    // Plain http is accepted for a loopback address alone. The refusal is lasting, since the same
    // package would meet it again.
    if (!url.starts_with("https://") && !(url.starts_with("http://") && is_loopback_url(url))) {
        co_return Fetched{std::unexpected(Error("tarball URL is not https: " + url)), true};
    }
    ++downloads_;
    const std::optional<std::string> none;
    NpmDownloadResult result = co_await client_->download(url, none, none);
    if (auto* failure = std::get_if<NpmDownloadError>(&result)) {
        co_return Fetched{std::unexpected(Error(failure->message)), false};
    }
    auto& outcome = std::get<NpmDownloadOutcome>(result);
    auto* bytes = std::get_if<NpmBytes>(&outcome);
    if (!bytes) {
        const bool missing = std::holds_alternative<NpmNotFound>(outcome);
        co_return Fetched{std::unexpected(Error(missing ? "the registry has no tarball at " + url
                                                        : "unexpected 304 for " + url)),
                          false};
    }
    if (auto verified = verify_tarball(bytes->body, *package.dist); !verified) {
        co_return Fetched{std::move(verified), true};
    }
    // Lies under root_ and not in the system's temporary folder, because a rename does not work
    // across file systems.
    const fs::path temporary_root = root_ / ".tmp";
    fs::create_directories(temporary_root, error);
    std::string pattern = (temporary_root / "unpack-XXXXXX").string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) {
        co_return Fetched{
            std::unexpected(Error("cannot create a folder in " + temporary_root.string())), false};
    }
    const fs::path temporary(pattern);
    const fs::path unpacked = temporary / "package";
    auto unpack = unpack_tarball(bytes->body, unpacked);
    if (!unpack) {
        fs::remove_all(temporary, error);
        co_return Fetched{std::move(unpack), true};
    }
    // A scoped name such as "@scope/pkg" needs its parent folders first. If creating them fails,
    // the rename fails too and reports its own error.
    fs::create_directories(folder.parent_path(), error);
    fs::rename(unpacked, folder, error);
    // Another runtime may have put the same version in place meanwhile; its copy is as good.
    const bool in_place = !error || fs::is_directory(folder);
    // A separate code keeps the rename's error intact for the message below.
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    if (!in_place) {
        co_return Fetched{std::unexpected(tarvex_platform::os_error(error).context(
                              "cannot move the package into " + folder.string())),
                          false};
    }
    co_return Fetched{{}, true};
}

} // namespace tarvex_script::npm_resolver
