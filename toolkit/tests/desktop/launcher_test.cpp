/*
 * Checks the two functions that hand something to the desktop, one for a checked web link and one
 * for a folder path, without starting a browser or a file manager. A scoped handler takes over one
 * URL scheme, so the URL that would have left the program can be read back and compared. The
 * handler has to exist before the opening call and outlive it.
 */
#include "desktop/launcher.hpp"

#include "testing/matchers.hpp"
#include "testing/temp_dir.hpp"

#include <QDesktopServices>
#include <QTextBrowser>
#include <QUrl>
#include <gtest/gtest.h>

namespace tarvex_toolkit::desktop {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

// Qt hands a URL whose scheme has a registered handler to that handler's slot instead of the
// desktop. A text browser's setSource slot records what it got, standing in for the browser.
class SchemeHandler {
public:
    explicit SchemeHandler(QString scheme) : scheme_(std::move(scheme)) {
        QDesktopServices::setUrlHandler(scheme_, &receiver_, "setSource");
    }
    // Runs before the members are destroyed, so Qt lets go of receiver_ while the widget still
    // exists.
    ~SchemeHandler() { QDesktopServices::unsetUrlHandler(scheme_); }
    SchemeHandler(const SchemeHandler&) = delete;
    SchemeHandler& operator=(const SchemeHandler&) = delete;

    QUrl received() const { return receiver_.source(); }

private:
    QString scheme_;
    QTextBrowser receiver_;
};

TEST(OpenWebLink, HandsTheBrowserExactlyTheCheckedText) {
    const SchemeHandler browser("https");
    struct Case {
        std::string_view link;
        std::string_view opened;
    };
    // The check normalises the link: the host is lowercased or turned into punycode, and /a/../b
    // becomes /b. The %2F before the @ has to stay encoded, since a plain slash there would end
    // the host at example.com.
    const Case kCases[] = {
        {"https://EXAMPLE.com/a/../b?q=1#top", "https://example.com/b?q=1#top"},
        {"https://b\xC3\xBC"
         "cher.de/x",
         "https://xn--bcher-kva.de/x"},
        {"https://[::1]:8443/", "https://[::1]:8443/"},
        {"https://example.com%2F@evil.com/", "https://example.com%2F@evil.com/"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.link);
        const auto link = tarvex_platform::url::check_web_link(c.link);
        ASSERT_THAT(link, IsOk());
        ASSERT_THAT(open_web_link(*link), IsOk());
        // FullyEncoded yields plain ASCII, so the punycode host and the %2F are compared as they
        // stand in the URL.
        EXPECT_EQ(browser.received().toString(QUrl::FullyEncoded).toStdString(), c.opened);
    }
}

TEST(OpenFolder, OpensExistingFoldersOnly) {
    const SchemeHandler file_manager("file");
    const tarvex_testing::TempDir home;

    ASSERT_THAT(open_folder(home.path()), IsOk());
    EXPECT_EQ(file_manager.received(), QUrl::fromLocalFile(QString::fromStdString(home.path())));

    EXPECT_THAT(open_folder(home.path() / "missing"), HasError("is not a folder"));
    EXPECT_THAT(open_folder("relative"), HasError("is not a folder"));
}

} // namespace
} // namespace tarvex_toolkit::desktop
