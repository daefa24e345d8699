/*
 * Turns the typed failures of package folder work into the sentences the page shows. Folder errors
 * are first widened into the page's own variant, which adds the refused manifest. One general
 * wording covers every alternative, and the save and folder-open wordings build on it, adding a
 * prefix only where the failure doesn't already explain itself.
 */
#include "windows/automations/package_editor/failure.hpp"

#include "variant/overloaded.hpp"

namespace tarvex_ui::windows::automations::package_editor {
namespace {

// A zero `os` code adds nothing; otherwise the system's message follows a colon, as in "rename a
// -> b: " and then the message.
std::string change_text(const FolderChangeFailed& failed) {
    std::string text;
    switch (failed.change) {
    case FolderChange::Create:
        text = "create " + failed.folder.string();
        break;
    case FolderChange::Rename:
        text = "rename " + failed.folder.string() + " -> " + failed.to.string();
        break;
    case FolderChange::Remove:
        text = "remove " + failed.folder.string();
        break;
    }
    if (failed.os) text += ": " + tarvex_platform::os_error(failed.os).message();
    return text;
}

} // namespace

PackageFailure package_failure(tarvex_records::script_packages::PackageFolderError error) {
    // Moves whichever alternative is held into the wider variant, so each folder error type has to
    // be an alternative of PackageFailure too.
    return std::visit([](auto&& failed) { return PackageFailure(std::move(failed)); },
                      std::move(error));
}

std::string failure_text(const PackageFailure& failure) {
    // There is no catch-all handler, so a new alternative in PackageFailure won't compile until it
    // is worded here.
    return std::visit(
        tarvex_platform::variant::Overloaded{
            [](const FileFailed& failed) {
                return failed.step == FileStep::Load ? failed.cause.full_text()
                                                     : failed.cause.short_text();
            },
            [](const FolderChangeFailed& failed) { return change_text(failed); },
            [](const PackageNameTaken& taken) {
                return "a package named " + taken.name + " already exists";
            },
            [](const NoLocalPackage& missing) { return "no local package named " + missing.name; },
            [](const FolderMissing&) {
                return std::string("That package folder doesn't exist yet.");
            },
            [](const ManifestRefused& refused) { return refused.text; }},
        failure);
}

std::string save_failure_text(const PackageFailure& failure) {
    if (const auto* refused = std::get_if<ManifestRefused>(&failure)) return refused->text;
    return "Save failed: " + failure_text(failure);
}

std::string folder_open_failure_text(const PackageFailure& failure) {
    const auto* failed = std::get_if<FileFailed>(&failure);
    // Only the Locate and Open steps get a prefix; a FileFailed from another step, or another
    // alternative, falls through to the plain wording.
    if (failed && failed->step == FileStep::Locate) {
        return "Couldn't locate the folder: " + failure_text(failure);
    }
    if (failed && failed->step == FileStep::Open) {
        return "Couldn't open the folder: " + failure_text(failure);
    }
    return failure_text(failure);
}

} // namespace tarvex_ui::windows::automations::package_editor
