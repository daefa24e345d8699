/*
 * Turns npm registry documents into NpmPackument values and serves them by package name from
 * memory, then disk, then the registry. A lookup goes from get or revalidate to fetch, which puts
 * an unfinished Entry in entries_ so that later callers wait on it instead of starting their own
 * download, and then to load, which does the disk and network work. The fresh flag that load
 * returns decides whether revalidate must ask the registry again, and the transient flag whether
 * fetch forgets the answer. The code takes no locks, so entries_ must stay on one thread, and
 * anything read from it before a co_await may have changed afterwards.
 */
#include "npm_resolver/registry.hpp"

#include "files/folders.hpp"
#include "files/read_file.hpp"
#include "files/write_file_atomic.hpp"
#include "json/value.hpp"
#include "logging/log.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace tarvex_script::npm_resolver {
namespace {

namespace json = tarvex_platform::json;
namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;
constexpr logging::Target kLog{"tarvex_script::npm_resolver"};

// Accepts both spellings of a list, so "os": "linux" and "os": ["linux"] both give {"linux"}. A
// missing value or one of another type gives an empty list, and array items that are not strings
// are skipped.
std::vector<std::string> string_list(const json::Value* value) {
    std::vector<std::string> out;
    if (!value) return out;
    if (const std::string* one = value->as_string()) {
        out.push_back(*one);
    } else if (const json::Array* array = value->as_array()) {
        for (const json::Value& item : *array) {
            if (const std::string* text = item.as_string()) out.push_back(*text);
        }
    }
    return out;
}

// Merges an object of requirements into `out`. A name already there keeps its place but takes the
// new text: adding {a: "^2", b: "1"} to {a: "^1"} gives a "^2", then b "1". A requirement that is
// not a string is kept as empty text, so the dependency itself is not lost.
void add_dependencies(const json::Value* value,
                      std::vector<std::pair<std::string, std::string>>& out) {
    const json::Object* object = value ? value->as_object() : nullptr;
    if (!object) return;
    for (const json::Member& member : *object) {
        const std::string* requirement = member.value.as_string();
        const std::string text = requirement ? *requirement : std::string();
        auto same =
            std::ranges::find(out, member.name, &std::pair<std::string, std::string>::first);
        if (same != out.end()) {
            same->second = text;
        } else {
            out.emplace_back(member.name, text);
        }
    }
}

// A missing member and one that is not a string both give nullopt, so callers cannot tell them
// apart.
std::optional<std::string> string_member(const json::Object& object, std::string_view name) {
    const json::Value* value = object.find(name);
    const std::string* text = value ? value->as_string() : nullptr;
    if (!text) return std::nullopt;
    return *text;
}

// The accepted characters leave out slashes, backslashes, colons and percent signs, so a part can
// be joined to a folder or a URL without escaping. The length limit counts for each part of a
// scoped name separately.
bool valid_name_part(std::string_view part) {
    if (part.empty() || part == "." || part == ".." || part.size() > 214) return false;
    return std::ranges::all_of(part, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '.' || c == '_' || c == '~';
    });
}

} // namespace

// Compares the version text exactly, with no semver matching. The pointer leads into `versions`,
// so it is valid only while the packument lives and that vector is unchanged.
const NpmVersionInfo* NpmPackument::find(std::string_view version) const {
    auto found = std::ranges::find(versions, version, &NpmVersionInfo::version);
    return found == versions.end() ? nullptr : &*found;
}

// For "@scope/name" the slash is at 6, so the parts are "scope" and "name". A second slash ends up
// in the last part and is refused there, as is any slash in a name without "@". "@/x" fails on its
// empty scope.
bool is_valid_package_name(std::string_view name) {
    if (!name.starts_with('@')) return valid_name_part(name);
    const std::size_t slash = name.find('/');
    if (slash == std::string_view::npos) return false;
    return valid_name_part(name.substr(1, slash - 1)) && valid_name_part(name.substr(slash + 1));
}

tarvex_platform::Result<NpmPackument> parse_packument(std::string_view name,
                                                      std::string_view text) {
    // A repeated key is not an error: the last one counts, as in JavaScript's JSON.parse.
    auto document = json::parse(text, {.duplicate_keys = json::DuplicateKeys::KeepLast});
    if (!document) return std::unexpected(std::move(document.error()));
    const json::Object* root = document->as_object();
    if (!root) return std::unexpected(Error("registry document is not a JSON object"));
    NpmPackument packument{.name = std::string(name), .dist_tags = {}, .versions = {}};
    if (const json::Value* tags = root->find("dist-tags"); tags && tags->as_object()) {
        for (const json::Member& tag : *tags->as_object()) {
            if (const std::string* version = tag.value.as_string()) {
                packument.dist_tags.emplace(tag.name, *version);
            }
        }
    }
    const json::Value* versions = root->find("versions");
    // A document without a "versions" object is still a success, with an empty version list.
    if (!versions || !versions->as_object()) return packument;
    for (const json::Member& member : *versions->as_object()) {
        const json::Object* info = member.value.as_object();
        auto parsed = tarvex_platform::semver::parse(member.name);
        // One malformed version is passed over rather than failing the whole package.
        if (!info || !parsed) continue;
        NpmVersionInfo version{.version = member.name,
                               .parsed = std::move(*parsed),
                               .dependencies = {},
                               .optional_dependencies = {},
                               .peer_dependencies = {},
                               .optional_peers = {},
                               .os = string_list(info->find("os")),
                               .cpu = string_list(info->find("cpu")),
                               .dist = std::nullopt};
        // The order of these two calls matters: a name in both objects must end up with the
        // requirement from "optionalDependencies", and the later call overwrites the earlier text.
        add_dependencies(info->find("dependencies"), version.dependencies);
        add_dependencies(info->find("optionalDependencies"), version.dependencies);
        if (const json::Value* optional = info->find("optionalDependencies");
            optional && optional->as_object()) {
            for (const json::Member& dependency : *optional->as_object()) {
                // Only the name is kept here, since the requirement text is already in
                // `dependencies`.
                version.optional_dependencies.push_back(dependency.name);
            }
        }
        add_dependencies(info->find("peerDependencies"), version.peer_dependencies);
        if (const json::Value* meta = info->find("peerDependenciesMeta");
            meta && meta->as_object()) {
            for (const json::Member& peer : *meta->as_object()) {
                const json::Object* flags = peer.value.as_object();
                const json::Value* optional = flags ? flags->find("optional") : nullptr;
                // Only a JSON true counts; the string "true" or a missing flag leaves the peer
                // required. The peer need not appear in "peerDependencies" to be listed.
                if (optional && optional->as_bool() == true) {
                    version.optional_peers.push_back(peer.name);
                }
            }
        }
        if (const json::Value* dist = info->find("dist"); dist && dist->as_object()) {
            // Without a tarball URL the whole `dist` stays empty, even if digests are present.
            // Either digest may be missing on its own.
            if (auto tarball = string_member(*dist->as_object(), "tarball")) {
                version.dist = NpmDist{.tarball = std::move(*tarball),
                                       .shasum = string_member(*dist->as_object(), "shasum"),
                                       .integrity = string_member(*dist->as_object(), "integrity")};
            }
        }
        packument.versions.push_back(std::move(version));
    }
    return packument;
}

// "@scope/name" becomes "@scope+name.json", which keeps all documents in one flat folder. Valid
// names cannot contain "+", so two of them never share a file.
std::filesystem::path RegistryInfoProvider::document_path(std::string_view name) const {
    std::string file(name);
    std::ranges::replace(file, '/', '+');
    return folder_ / (file + ".json");
}

boost::asio::awaitable<RegistryInfoProvider::Answer> RegistryInfoProvider::get(std::string name) {
    if (auto found = entries_.find(name); found != entries_.end()) {
        // The shared pointer is copied because fetch may replace or erase the map's entry during
        // the wait, which would leave `found` dangling.
        const std::shared_ptr<Entry> entry = found->second;
        co_await entry->ready->wait();
        co_return *entry->answer;
    }
    co_return co_await fetch(std::move(name), false);
}

boost::asio::awaitable<RegistryInfoProvider::Answer>
RegistryInfoProvider::revalidate(std::string name) {
    if (auto found = entries_.find(name); found != entries_.end()) {
        const std::shared_ptr<Entry> entry = found->second;
        co_await entry->ready->wait();
        // An answer read from disk has `fresh` false and falls through to a new fetch that asks
        // the registry. One already fetched or confirmed by this provider is returned without
        // another request.
        if (entry->fresh) co_return *entry->answer;
    }
    co_return co_await fetch(std::move(name), true);
}

// The coroutine holds a shared pointer to the provider and its own copy of the name, so both
// outlive this call. Its result is dropped, but get leaves the answer in entries_ for a later
// caller unless the failure was transient.
void RegistryInfoProvider::prefetch(const std::string& name,
                                    boost::asio::any_io_executor executor) {
    if (entries_.contains(name)) return;
    boost::asio::co_spawn(
        std::move(executor),
        [self = shared_from_this(), name]() -> boost::asio::awaitable<void> {
            (void)co_await self->get(name);
        },
        boost::asio::detached);
}

boost::asio::awaitable<RegistryInfoProvider::Answer>
RegistryInfoProvider::fetch(std::string name, bool revalidating) {
    auto entry = std::make_shared<Entry>();
    // The event must exist before the entry goes into entries_, since whoever finds the entry
    // waits on `ready` at once.
    entry->ready = co_await AsyncEvent::make();
    entries_[name] = entry;
    // Releases the waiters when this scope is left, which is after `answer` is stored on the
    // normal path; they dereference it without checking.
    SetOnExit done(entry->ready);
    Loaded loaded = co_await load(name, revalidating);
    entry->fresh = loaded.fresh;
    entry->answer = std::move(loaded.answer);
    // The registry being out of reach is no answer about the package: ask again next time.
    if (loaded.transient) {
        // Another fetch may have put a newer entry under this name during the download, so only
        // this call's own entry is erased. Callers already waiting hold the old entry and still
        // get its error.
        if (auto current = entries_.find(name);
            current != entries_.end() && current->second == entry) {
            entries_.erase(current);
        }
    }
    co_return *entry->answer;
}

boost::asio::awaitable<RegistryInfoProvider::Loaded> RegistryInfoProvider::load(std::string name,
                                                                                bool revalidating) {
    // This must come first, because the name becomes part of a file path and a URL below.
    if (!is_valid_package_name(name)) {
        co_return Loaded{
            std::unexpected(Error(fmt::format("invalid npm package name '{}'", name)))};
    }
    const std::filesystem::path document = document_path(name);
    std::filesystem::path etag_file = document;
    etag_file.replace_extension(".etag");
    // A missing, unreadable or unparsable cached document leaves `from_disk` empty and leads to a
    // plain download.
    auto cached = tarvex_platform::files::read_text_file_if_exists(document);
    std::optional<NpmPackument> from_disk;
    if (cached && *cached) {
        if (auto parsed = parse_packument(name, **cached)) from_disk = std::move(*parsed);
    }
    if (from_disk && !revalidating) {
        // `fresh` stays false here, so a later revalidate still asks the registry.
        co_return Loaded{std::make_shared<const NpmPackument>(std::move(*from_disk))};
    }
    std::optional<std::string> etag;
    // The tag is read only when its document was parsed. Otherwise a 304 reply would leave nothing
    // to return.
    if (from_disk) {
        if (auto tag = tarvex_platform::files::read_text_file_if_exists(etag_file); tag && *tag) {
            etag = std::move(**tag);
        }
    }
    std::string url = registry_url_ + name;
    // The search starts after the registry URL, so only the scope's slash is escaped:
    // "@scope/name" is requested as "@scope%2fname". A valid name has at most one slash, so one
    // replacement is enough.
    if (const std::size_t slash = url.find('/', registry_url_.size()); slash != std::string::npos) {
        url.replace(slash, 1, "%2f");
    }
    // Counted before the reply is known, so failed requests and 304 replies are included.
    ++downloads_;
    const std::optional<std::string> no_authorization;
    NpmDownloadResult result = co_await client_->download(url, no_authorization, etag);
    const auto failure = [&name](std::string cause) {
        return Error(fmt::format("failed fetching registry information for '{}': {}", name, cause));
    };
    if (auto* error = std::get_if<NpmDownloadError>(&result)) {
        co_return Loaded{std::unexpected(failure(error->message)), false, true};
    }
    auto& outcome = std::get<NpmDownloadOutcome>(result);
    if (std::holds_alternative<NpmNotFound>(outcome)) {
        // A 404 is a definite answer, so it is marked fresh and stays in memory for the life of
        // the provider.
        co_return Loaded{
            std::unexpected(Error(fmt::format("npm package '{}' does not exist.", name))), true};
    }
    if (std::holds_alternative<NpmNotModified>(outcome)) {
        if (!from_disk) {
            co_return Loaded{std::unexpected(failure(
                                 "the registry answered 304 to a request without a cached copy")),
                             false, true};
        }
        // The files are left as they are, since the registry has just confirmed them.
        co_return Loaded{std::make_shared<const NpmPackument>(std::move(*from_disk)), true};
    }
    // The body is parsed before anything is written, so a malformed reply cannot replace a good
    // cached document. The document is then written before its tag: stopping in between leaves a
    // new document with an old tag, which costs a download, while the reverse could let a 304
    // confirm an outdated document.
    auto& bytes = std::get<NpmBytes>(outcome);
    auto parsed = parse_packument(name, bytes.body);
    if (!parsed)
        co_return Loaded{std::unexpected(failure(parsed.error().full_text())), false, true};
    // A cache that cannot be written only costs a download next time.
    if (auto made = tarvex_platform::files::create_dirs(folder_); !made) {
        logging::warn(kLog, "cannot keep npm registry documents: {}", made.error().full_text());
    } else if (auto written = tarvex_platform::files::write_file_atomic(document, bytes.body);
               !written) {
        logging::warn(kLog, "cannot keep the registry document of {}: {}", name,
                      written.error().full_text());
    } else if (bytes.etag) {
        (void)tarvex_platform::files::write_file_atomic(etag_file, *bytes.etag);
    } else {
        // An old tag must not stay beside a document that came without one, or the next
        // revalidation would send it.
        std::error_code ignored;
        std::filesystem::remove(etag_file, ignored);
    }
    co_return Loaded{std::make_shared<const NpmPackument>(std::move(*parsed)), true};
}

} // namespace tarvex_script::npm_resolver
