/*
 * Builds package failures by hand and compares the sentences they turn into, as whole strings. The
 * table goes through failure_text, which gives the plain wording. The checks after it go through
 * save_failure_text and folder_open_failure_text, which put their own lead before a failure's
 * wording. No folder is touched, so the paths and causes exist only in the values.
 */
#include "windows/automations/package_editor/failure.hpp"

#include <gtest/gtest.h>

#include <system_error>

namespace tarvex_ui::windows::automations::package_editor {
namespace {

using tarvex_platform::Error;

TEST(PackageFailureText, EachFailureReadsAsThePageSaysItAndAFolderChangeGivesTheOsReason) {
    struct Case {
        const char* name;
        PackageFailure failure;
        std::string text;
    };
    const Case cases[] = {
        {"a read names its first line",
         FileFailed{FileStep::Read, Error("read a.ts", Error("gone"))}, "read a.ts"},
        {"a load names every cause",
         FileFailed{FileStep::Load, Error("load tools", Error("line 2"))}, "load tools: line 2"},
        {"a rename",
         FolderChangeFailed{.change = FolderChange::Rename,
                            .folder = "/p/a",
                            .to = "/p/b",
                            .os = std::make_error_code(std::errc::cross_device_link)},
         "rename /p/a -> /p/b: Invalid cross-device link (os error 18)"},
        {"a removal",
         FolderChangeFailed{.change = FolderChange::Remove,
                            .folder = "/p/a",
                            .to = {},
                            .os = std::make_error_code(std::errc::permission_denied)},
         "remove /p/a: Permission denied (os error 13)"},
        {"a name in use", PackageNameTaken{"tools"}, "a package named tools already exists"},
        {"no such package", NoLocalPackage{"tools"}, "no local package named tools"},
        {"no folder yet", FolderMissing{}, "That package folder doesn't exist yet."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure_text(c.failure), c.text);
    }
    // A refused manifest is already a full sentence for the user, so it gets no "Save failed: "
    // lead, unlike the name clash below.
    EXPECT_EQ(save_failure_text(ManifestRefused{"Version is required."}), "Version is required.");
    EXPECT_EQ(save_failure_text(PackageNameTaken{"x"}),
              "Save failed: a package named x already exists");
    // The step picks the lead: Locate gives "Couldn't locate", Open gives "Couldn't open".
    EXPECT_EQ(folder_open_failure_text(FileFailed{FileStep::Locate, Error("no home")}),
              "Couldn't locate the folder: no home");
    EXPECT_EQ(folder_open_failure_text(FileFailed{FileStep::Open, Error("no file manager")}),
              "Couldn't open the folder: no file manager");
}

} // namespace
} // namespace tarvex_ui::windows::automations::package_editor
