/*
 * Builds npm-style tarballs in memory and serves them, with the registry documents describing
 * them, from a loopback HTTP server. Publishing packs the entries, computes digests, registers the
 * tarball's route, records the version under the mutex and then regenerates the package's
 * document. Changing a tag takes the same last two steps. The HTTP handler holds its own copy of
 * the finished document, so it answers without touching the maps or the mutex.
 */
#include "testing/npm_registry.hpp"

#include "crypto/sha512.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include <memory>
#include <stdexcept>

namespace tarvex_testing {
namespace {

struct WriterCloser {
    void operator()(archive* handle) const { archive_write_free(handle); }
};
struct EntryCloser {
    void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// The search starts at 1 to pass the leading slash. "@scope/pkg" becomes "/@scope%2fpkg", and an
// unscoped name only gains the slash.
std::string packument_path(const std::string& name) {
    std::string path = "/" + name;
    if (const std::size_t slash = path.find('/', 1); slash != std::string::npos) {
        path.replace(slash, 1, "%2f");
    }
    return path;
}

// Tarball file names leave the scope out: "@scope/pkg" gives "pkg".
std::string base_name(const std::string& name) {
    const std::size_t slash = name.find('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

} // namespace

// Paths and link targets are handed to libarchive as given. Contents are written for File entries
// only; data set on any other kind is ignored.
std::string make_tarball(const std::vector<TarEntry>& entries) {
    std::unique_ptr<archive, WriterCloser> writer(archive_write_new());
    archive_write_add_filter_gzip(writer.get());
    archive_write_set_format_pax_restricted(writer.get());
    // Gzip never grows data by more than a little, and tar adds a header block or two an entry;
    // libarchive fails past the buffer rather than overrun it.
    std::size_t bound = 64 * 1024;
    for (const TarEntry& item : entries)
        bound += item.data.size() + item.data.size() / 64 + 2048;
    std::string buffer(bound, '\0');
    // libarchive keeps this count up to date as it writes into the buffer, so it must live as long
    // as the writer is in use.
    std::size_t used = 0;
    if (archive_write_open_memory(writer.get(), buffer.data(), buffer.size(), &used) !=
        ARCHIVE_OK) {
        throw std::runtime_error("cannot open tar writer");
    }
    for (const TarEntry& item : entries) {
        std::unique_ptr<archive_entry, EntryCloser> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), item.path.c_str());
        switch (item.kind) {
        case TarEntry::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_perm(entry.get(), 0644);
            // The tar header comes before the contents and carries their size, so it has to be set
            // before the header is written.
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.data.size()));
            break;
        case TarEntry::Kind::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            archive_entry_set_perm(entry.get(), 0755);
            break;
        case TarEntry::Kind::Symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.target.c_str());
            break;
        case TarEntry::Kind::HardLink:
            // Tar has no file type for a hard link here: the entry is a regular file whose link
            // target makes it one, with no size or contents of its own.
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            archive_entry_set_hardlink(entry.get(), item.target.c_str());
            break;
        case TarEntry::Kind::Fifo:
            archive_entry_set_filetype(entry.get(), AE_IFIFO);
            archive_entry_set_perm(entry.get(), 0644);
            break;
        }
        if (archive_write_header(writer.get(), entry.get()) != ARCHIVE_OK) {
            throw std::runtime_error(archive_error_string(writer.get()));
        }
        if (item.kind == TarEntry::Kind::File && !item.data.empty()) {
            archive_write_data(writer.get(), item.data.data(), item.data.size());
        }
    }
    // Closing writes the end of the archive and flushes the compressor, so the byte count is final
    // only after it; trimming the buffer earlier would cut the archive short.
    archive_write_close(writer.get());
    buffer.resize(used);
    return buffer;
}

// Entries come out sorted by path, since they are read from a map, whatever order the caller wrote
// them in.
std::vector<TarEntry> package_files(const std::map<std::string, std::string>& files) {
    std::vector<TarEntry> entries;
    for (const auto& [path, data] : files)
        entries.push_back({.path = "package/" + path, .data = data});
    return entries;
}

// Versions are appended, not replaced, so publish each version of a name once; a repeat would put
// the same key twice in the document. The tarball's route is registered before the document that
// points to it.
void NpmRegistryFixture::publish(const std::string& name, const std::string& version,
                                 const std::vector<TarEntry>& entries,
                                 const NpmPublishOptions& options) {
    const std::string tarball = make_tarball(entries);
    // The scope stays in the folder part: "@scope/pkg" at 1.0.0 is served from
    // "/@scope/pkg/-/pkg-1.0.0.tgz".
    const std::string tarball_path = fmt::format("/{}/-/{}-{}.tgz", name, base_name(name), version);
    // Only the digests change; the tarball is served intact, so a client that checks either digest
    // sees a mismatch.
    const std::string digest_of = options.tampered ? tarball + "tampered" : tarball;
    std::string dist = fmt::format(R"("tarball":"{}")", server_.url(tarball_path));
    if (options.integrity) {
        dist += fmt::format(R"(,"integrity":"sha512-{}")",
                            tarvex_platform::crypto::sha512_base64(digest_of));
    }
    if (options.shasum) {
        dist += fmt::format(R"(,"shasum":"{}")", tarvex_platform::crypto::sha1_hex(digest_of));
    }
    // The comma is added only when there are extra members, so those must not begin or end with
    // one.
    std::string document =
        fmt::format(R"({{"name":"{}","version":"{}","dist":{{{}}}{}{}}})", name, version, dist,
                    options.members.empty() ? "" : ",", options.members);
    if (!options.tarball_missing) {
        server_.route("GET", tarball_path,
                      HttpReply{.status = 200,
                                .headers = {{"content-type", "application/octet-stream"}},
                                .body = tarball});
    }
    {
        // The lock has to end with this block: route_packument takes the same mutex, which is not
        // recursive.
        std::lock_guard lock(mutex_);
        packages_[name].push_back({version, std::move(document)});
        tags_[name]["latest"] = version;
    }
    route_packument(name);
}

// The version is not checked against those published, and an unknown name gets a document with no
// versions. To move "latest", call this after the last publish, which would set it again.
void NpmRegistryFixture::set_dist_tag(const std::string& name, const std::string& tag,
                                      const std::string& version) {
    {
        std::lock_guard lock(mutex_);
        tags_[name][tag] = version;
    }
    route_packument(name);
}

// Rebuilds the whole document from the maps on each call, so publishing many versions of a package
// repeats that work for all earlier ones.
void NpmRegistryFixture::route_packument(const std::string& name) {
    std::string body;
    {
        std::lock_guard lock(mutex_);
        std::string versions;
        for (const Published& published : packages_[name]) {
            if (!versions.empty()) versions += ",";
            versions += fmt::format(R"("{}":{})", published.version, published.document);
        }
        std::string tags;
        for (const auto& [tag, version] : tags_[name]) {
            if (!tags.empty()) tags += ",";
            tags += fmt::format(R"("{}":"{}")", tag, version);
        }
        body = fmt::format(R"({{"name":"{}","dist-tags":{{{}}},"versions":{{{}}}}})", name, tags,
                           versions);
    }
    // Derived from the content, so any new version or tag gives a new etag and a cached copy is no
    // longer confirmed.
    const std::string etag =
        fmt::format("\"{}\"", tarvex_platform::crypto::sha512_base64(body).substr(0, 16));
    server_.route("GET", packument_path(name), [body, etag](const RecordedRequest& request) {
        // The whole header must equal the etag, quotes included; a list of tags or a weak "W/"
        // form gets the full reply.
        if (request.header("if-none-match") == etag) return HttpReply{.status = 304};
        return HttpReply{.status = 200,
                         .headers = {{"content-type", "application/json"}, {"etag", etag}},
                         .body = body};
    });
}

// A plain text prefix: "/a" counts the document and tarballs of "a" but also those of "ab".
std::size_t NpmRegistryFixture::requests_to(std::string_view prefix) const {
    std::size_t count = 0;
    for (const RecordedRequest& request : server_.requests()) {
        if (request.path.starts_with(prefix)) ++count;
    }
    return count;
}

} // namespace tarvex_testing
