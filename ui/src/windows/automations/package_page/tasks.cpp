/*
 * Does the page's slow work in tasks: resolving a package and reading its README, downloading a
 * module, sending a rating and writing the lock's `trusted`. Each public task function pairs a job
 * with a second function that wraps the job's result in a message. That message carries the
 * generation, hash, id or specifier the work was started for, so the handlers can match an answer
 * to what is on screen by then. Failures travel inside the message as values, so a failed job
 * still answers.
 */
#include "windows/automations/package_page/tasks.hpp"

#include "account/client/account_handle.hpp"
#include "packages/client/installed_versions.hpp"
#include "packages/client/package_api_client.hpp"
#include "packages/client/registry_calls.hpp"
#include "record_files/home_dir.hpp"
#include "script_packages/package_lock.hpp"
#include "text/utf8.hpp"
#include "windows/automations/package_page/view.hpp"

#include <algorithm>

namespace tarvex_ui::windows::automations::package_page {
namespace {

namespace task = tarvex_toolkit::task;
namespace client = tarvex_cloud::packages::client;
namespace script_packages = tarvex_records::script_packages;
using tarvex_cloud::account::client::run_cloud_call;
template <typename T> using CloudResult = tarvex_cloud::cloud_api::CloudResult<T>;

// The ranges include both ends. U+200B to U+200F takes in the zero width joiner, so a source with
// a joined emoji in a string is flagged as well. The flag says such a character is present, not
// that the text was meant to mislead.
bool hides_or_reorders(char32_t c) {
    return c == U'\u00AD' || c == U'\u061C' || (c >= U'\u200B' && c <= U'\u200F') ||
           (c >= U'\u202A' && c <= U'\u202E') || c == U'\u2060' ||
           (c >= U'\u2066' && c <= U'\u2069') || c == U'\uFEFF';
}

// Only a failed load fails the page. A missing detail or README leaves its field empty and the
// rest is still returned.
CloudResult<InstalledVersionInfo> read_page(const client::PackageApiClient& api,
                                            const std::string& owner, const std::string& name,
                                            const std::optional<std::string>& pinned) {
    auto loaded = run_cloud_call(client::load_installed_version_info(api, owner, name, pinned));
    if (!loaded) return std::unexpected(std::move(loaded.error()));
    InstalledVersionInfo info{.resolved = std::move(loaded->resolved),
                              .versions = std::move(loaded->versions),
                              .detail = std::move(loaded->detail),
                              .readme = nullptr,
                              .closure = std::move(loaded->closure)};
    // The README of the version that loads, else the package's.
    const std::optional<std::string>* readme = &info.resolved.readme;
    // `readme` points at an optional inside `info` rather than copying the text, so `info` must
    // not be moved before the parse below. When neither place has a README, `info.readme` stays
    // null.
    if (!*readme && info.detail) readme = &info.detail->readme;
    if (*readme) info.readme = parse_readme(**readme);
    return info;
}

} // namespace

std::shared_ptr<const tarvex_toolkit::markdown::Document> parse_readme(std::string_view text) {
    std::shared_ptr<const tarvex_toolkit::markdown::Document> document =
        tarvex_toolkit::markdown::parse(text);
    // The drawing is cached in the document: built here, off the window's thread, the page's
    // first frame finds it made.
    (void)readme_document_view(document);
    return document;
}

bool has_hidden_chars(std::string_view text) {
    // Goes by code point, not by byte: in "a", U+200B, "b" the second step starts at byte 1 and
    // decodes three bytes as one character. Invalid sequences are stepped over without counting as
    // hidden. The loop relies on `decode_utf8` giving a length of at least one for them too, or it
    // would not end.
    for (std::size_t at = 0; at < text.size();) {
        const auto step = tarvex_platform::text::decode_utf8(text, at);
        if (step.valid && hides_or_reorders(step.code_point)) return true;
        at += step.length;
    }
    return false;
}

ModuleSourceOutcome classify_module_body(std::string body) {
    const std::uint64_t size = body.size();
    // The size is tested first, so an oversized body is never scanned. A body of 1048576 bytes
    // goes on to the next check; one of 1048577 is too large, whatever it holds.
    if (size > kSourceLimit) return SourceTooLarge{size};
    // A zero byte is valid UTF-8 but no source text.
    if (body.find('\0') != std::string::npos || !tarvex_platform::text::is_valid_utf8(body)) {
        return SourceBinary{size};
    }
    // Computed before the return because `body` is moved there. Members are initialized in order,
    // so a call placed in the second initializer would read a string already moved from.
    const bool hidden = has_hidden_chars(body);
    return SourceText{.text = std::move(body), .has_hidden_chars = hidden};
}

Task load_package_page(const CloudApiClient& window_client, std::uint64_t generation,
                       std::string specifier, std::string owner, std::string name,
                       std::optional<std::string> pinned) {
    // `generation` and `specifier` are not used by the job. They ride along to the answer, where
    // the handler compares them with the page then open.
    return task::perform(
        "load_package_page",
        [api = client::PackageApiClient{window_client}, owner = std::move(owner),
         name = std::move(name),
         pinned = std::move(pinned)] { return read_page(api, owner, name, pinned); },
        [generation, specifier = std::move(specifier)](CloudResult<InstalledVersionInfo> result) {
            return Message(PackagePageLoaded{generation, specifier, std::move(result)});
        });
}

Task fetch_module_source(const CloudApiClient& window_client, std::string content_url,
                         std::string content_hash) {
    // `content_hash` is copied into both functions, not moved: the job checks the body against it,
    // and the answer needs it even when the download failed. Arguments may be evaluated in either
    // order, so moving it into one could leave the other with an empty hash.
    return task::perform(
        "fetch_module_source",
        [api = client::PackageApiClient{window_client}, content_url = std::move(content_url),
         content_hash]() -> CloudResult<ModuleSourceOutcome> {
            auto body =
                run_cloud_call(client::packages_fetch_module(api, content_url, content_hash));
            if (!body) return std::unexpected(std::move(body.error()));
            return classify_module_body(std::move(*body));
        },
        [content_hash](CloudResult<ModuleSourceOutcome> result) {
            return Message(ModuleSourceLoaded{content_hash, std::move(result)});
        });
}

Task rate_installed_package(const CloudApiClient& window_client, std::string package_id,
                            std::int16_t stars) {
    // The id goes back with the answer because the page may show another package by the time the
    // rating is accepted.
    return task::perform(
        "rate_installed_package",
        [api = client::PackageApiClient{window_client}, package_id, stars] {
            return run_cloud_call(client::packages_rate(api, package_id, stars));
        },
        [package_id](CloudResult<package_page_records::PackageDetail> result) {
            return Message(InstalledPackageRated{package_id, std::move(result)});
        });
}

Task set_sandbox_removed(std::optional<std::filesystem::path> home, std::string server,
                         std::string specifier, bool removed) {
    // The job returns an error text, or none when the lock was written. Unlike the other tasks
    // here it asks for the blocking pool, as its work is on files rather than the network.
    return task::perform(
        "set_package_sandbox",
        [home = std::move(home), server = std::move(server), specifier,
         removed]() -> std::optional<std::string> {
            // `held` has to stay alive until the change below is done, since the write goes
            // through it. If it cannot be obtained, the lock is not touched and the error's
            // message is the answer.
            auto held = tarvex_records::record_files::held_home(home);
            if (!held) return held.error().message();
            auto written =
                script_packages::package_lock_set_trusted(*held, server, specifier, removed);
            if (!written) return written.error().message();
            return std::nullopt;
        },
        [specifier, removed](std::optional<std::string> error) {
            return Message(PackageSandboxSet{specifier, removed, std::move(error)});
        },
        task::Pool::Blocking);
}

} // namespace tarvex_ui::windows::automations::package_page
