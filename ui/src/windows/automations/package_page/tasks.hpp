#pragma once

#include "cloud_api/cloud_api_client.hpp"
#include "markdown/document.hpp"
#include "task/task.hpp"
#include "windows/automations/package_page/message.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The installed package page's work off the GUI thread: each answers one message that names
// what it was for.

namespace tarvex_ui::windows::automations::package_page {

using Task = tarvex_toolkit::task::Task<Message>;
using tarvex_cloud::cloud_api::CloudApiClient;

/// The largest module body the page shows (1 MiB; a body of exactly this size is shown).
inline constexpr std::uint64_t kSourceLimit = 1048576;

/// Whether `text` holds a character that hides or reorders what is shown: U+00AD, U+061C,
/// U+200B-U+200F, U+202A-U+202E, U+2060, U+2066-U+2069 or U+FEFF.
[[nodiscard]] bool has_hidden_chars(std::string_view text);

/// A checked body as the page shows it: too large past the limit, binary with a zero byte or
/// when not UTF-8, else its text unchanged.
[[nodiscard]] ModuleSourceOutcome classify_module_body(std::string body);

/// `text` parsed, with the page's drawing of it built (see `readme_document_view`).
[[nodiscard]] std::shared_ptr<const tarvex_toolkit::markdown::Document>
parse_readme(std::string_view text);

/// Resolves owner/name at `pinned` (the latest when none) with what its dependencies ask, then
/// lists its versions and reads its detail (a failed detail is left out); answers
/// `PackagePageLoaded`, which both the page and the review of updates take.
[[nodiscard]] Task load_package_page(const CloudApiClient& client, std::uint64_t generation,
                                     std::string specifier, std::string owner, std::string name,
                                     std::optional<std::string> pinned);

/// Downloads a module body, checks it against `content_hash` and classifies it; answers
/// `ModuleSourceLoaded`. Sent without the credential: sources read signed out too.
[[nodiscard]] Task fetch_module_source(const CloudApiClient& client, std::string content_url,
                                       std::string content_hash);

/// Answers `InstalledPackageRated`.
[[nodiscard]] Task rate_installed_package(const CloudApiClient& client, std::string package_id,
                                          std::int16_t stars);

/// Sets the lock's `trusted` of `specifier` in one lock change; answers `PackageSandboxSet`.
[[nodiscard]] Task set_sandbox_removed(std::optional<std::filesystem::path> home,
                                       std::string server, std::string specifier, bool removed);

} // namespace tarvex_ui::windows::automations::package_page
