/*
 * Opens web links and folders with the desktop's own programs through Qt, and reports failure as
 * an error value. Both entry points check their target first, then hand a `QUrl` to one shared
 * function that lets a single caller through at a time.
 */
#include "desktop/launcher.hpp"

#include <QDesktopServices>
#include <QString>
#include <QUrl>
#include <fmt/format.h>

#include <mutex>
#include <string>

namespace tarvex_toolkit::desktop {

using tarvex_platform::Error;
using tarvex_platform::Result;

namespace {

/// The host as our URL layer writes it: IPv6 addresses keep their brackets.
std::string qt_host(const QUrl& url) {
    // Qt gives an IPv6 host without brackets, and only such a host contains a colon: `::1` becomes
    // `[::1]`, ready to compare with the link's host.
    const std::string host = url.host(QUrl::FullyEncoded).toLower().toStdString();
    if (host.find(':') != std::string::npos) return "[" + host + "]";
    return host;
}

Result<void> open(const QUrl& url, const std::string& what) {
    // Qt finds the desktop's browser on the first call and keeps it unguarded; callers on
    // worker threads take turns.
    static std::mutex launching;
    const std::lock_guard lock(launching);
    if (!QDesktopServices::openUrl(url)) {
        return std::unexpected(Error(fmt::format("no program could open {}", what)));
    }
    return {};
}

} // namespace

Result<void> open_web_link(const tarvex_platform::url::WebLink& link) {
    // Strict mode makes Qt reject malformed text; its default mode would repair it, and so might
    // open something other than the text given.
    const QUrl url(QString::fromStdString(link.text()), QUrl::StrictMode);
    if (!url.isValid()) {
        return std::unexpected(Error(fmt::format("the launcher cannot read {}", link.text())));
    }
    if (qt_host(url) != link.host()) {
        return std::unexpected(Error(fmt::format("the launcher reads another host than {} in {}",
                                                 link.host(), link.text())));
    }
    return open(url, link.text());
}

Result<void> open_folder(const std::filesystem::path& folder) {
    const std::u8string utf8 = folder.u8string();
    // Copies the UTF-8 bytes unchanged, as `fromStdString` expects UTF-8, while `path::string()`
    // may use another encoding on some platforms.
    const std::string name(utf8.begin(), utf8.end());
    std::error_code code;
    // With the error code passed in, a missing or unreadable path gives false rather than an
    // exception, and ends in the same error as a relative one.
    if (!folder.is_absolute() || !std::filesystem::is_directory(folder, code)) {
        return std::unexpected(Error(fmt::format("{} is not a folder", name)));
    }
    return open(QUrl::fromLocalFile(QString::fromStdString(name)), name);
}

} // namespace tarvex_toolkit::desktop
