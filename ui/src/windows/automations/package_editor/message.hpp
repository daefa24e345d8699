#pragma once

#include "cloud_api/cloud_error.hpp"
#include "editor/content.hpp"
#include "packages/client/publish_pipeline.hpp"
#include "script_packages/local_package.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/manifest/form.hpp"
#include "windows/automations/package_editor/failure.hpp"
#include "windows/automations/package_editor/state.hpp"

#include <expected>
#include <optional>
#include <string>
#include <variant>

// The package editor page's messages: the manifest card's controls and the answers of its reads
// and writes, each naming the package it is for.

namespace tarvex_ui::windows::automations {

struct ManifestEdited {
    manifest::ManifestEdit edit;
};
struct ManifestSectionSelected {
    package_editor::ManifestSection section{};
};
struct EditManifest {};
struct EditCapabilitiesPressed {};
struct SaveManifestPressed {};
struct CancelManifestPressed {};

/// The read of an opened package: none when its folder holds no manifest.
struct PackageRead {
    std::string name;
    package_editor::PackageResult<std::optional<tarvex_records::script_packages::LocalPackage>>
        result;
};

/// A manifest save's write and read-back: the manifest written, or why the save failed;
/// the package as read after the write, none when that read failed (the write stands).
struct ManifestWritten {
    std::string name;
    package_editor::PackageResult<tarvex_records::script_packages::PackageManifest> saved;
    std::optional<tarvex_records::script_packages::LocalPackage> read_back;
};

struct FileEditorAction {
    tarvex_toolkit::editor::Action action;
};
struct PackageFileSavePressed {};
struct PackageFolderOpenPressed {};

/// A file of `package` read for the file editor, or why it could not be.
struct PackageFileRead {
    std::string package;
    std::string path;
    package_editor::PackageResult<std::string> text;
};
/// A file's write: the package as read after it (none when that read failed), or the write's
/// failure.
struct PackageFileWritten {
    std::string package;
    std::string path;
    /// What was written, to tell it from what the editor holds by the answer.
    std::string text;
    package_editor::PackageResult<std::optional<tarvex_records::script_packages::LocalPackage>>
        result;
};
/// The file manager was asked to show the package folder; why not, when it failed.
struct PackageFolderOpened {
    std::optional<package_editor::PackageFailure> failure;
};

/// The new-package form's name field, and its Create.
struct NewPackageNameChanged {
    std::string text;
};
struct CreatePackage {};
/// The template written for the new package `name`, or why it was not.
struct PackageCreated {
    std::string name;
    std::optional<package_editor::PackageFailure> failure;
};

struct PackageRenamePressed {};
struct PackageRenameEdited {
    std::string text;
};
struct PackageRenameSubmitted {};
struct PackageRenameCancelled {};
struct PackageDeletePressed {};
struct PackageDeleteCancelled {};
struct PackageDeleteConfirmed {};

/// A folder rename from `from` to `to`: whether an install entry moved with it, or why the
/// folder stayed.
struct PackageRenamed {
    std::string from;
    std::string to;
    package_editor::PackageResult<bool> installs_moved;
};
/// A package folder's removal, or why it stayed.
struct PackageDeleted {
    std::string name;
    std::optional<package_editor::PackageFailure> failure;
};

struct PackagePublishPressed {};
/// A publish of `name`: what it made, or why it stopped.
struct PublishFinished {
    std::string name;
    tarvex_platform::Result<tarvex_cloud::packages::client::PublishOutcome> result;
};

/// The user's own registry record of a package: its id and visibility, its grants, the
/// user's friends and its versions.
struct PackageShareData {
    tarvex_platform::uuid::Uuid package_id;
    bool is_public = false;
    std::vector<tarvex_cloud::packages::records::PackageGrantView> grants;
    std::vector<tarvex_cloud::cloud_api::FriendView> friends;
    std::vector<tarvex_records::script_packages::VersionListItem> versions;
};
/// The own-package record of the local package `name`; not found when the user never
/// published it.
struct PackageShareLoaded {
    std::string name;
    tarvex_cloud::cloud_api::CloudResult<PackageShareData> result;
};

struct PackageVisibilityChanged {
    bool make_public = false;
};
struct VersionYankChanged {
    std::string version;
    bool yanked = false;
};
struct VersionDeletePressed {
    std::string version;
};
struct FriendSharePressed {
    tarvex_platform::uuid::Uuid user_id;
};
struct FriendFilterChanged {
    std::string text;
};

/// The answers of the changes, each naming the package (local name and registry id) it was
/// made on, so one that arrives after another package opened is dropped.
struct PackageVisibilitySaved {
    std::string name;
    tarvex_platform::uuid::Uuid package_id;
    tarvex_cloud::cloud_api::CloudResult<bool> result;
};
struct VersionsChanged {
    std::string name;
    tarvex_platform::uuid::Uuid package_id;
    std::string version;
    tarvex_cloud::cloud_api::CloudResult<
        std::vector<tarvex_records::script_packages::VersionListItem>>
        result;
};
struct GrantsChanged {
    std::string name;
    tarvex_platform::uuid::Uuid package_id;
    /// The friend the change was for.
    std::string label;
    tarvex_cloud::cloud_api::CloudResult<
        std::vector<tarvex_cloud::packages::records::PackageGrantView>>
        result;
};

struct UnsandboxedDevelopmentPressed {};
struct UnsandboxedDevelopmentCancelled {};
/// True: the open package runs unsandboxed on the main isolate; false: back to its manifest's
/// sandbox.
struct UnsandboxedDevelopmentChanged {
    bool unsandboxed = false;
};
/// The lock change for the local package `name`: its entry as written (none when returning a
/// package without one to its sandbox), or why the lock was left alone.
struct UnsandboxedDevelopmentSet {
    std::string name;
    bool unsandboxed = false;
    package_editor::PackageResult<std::optional<tarvex_records::script_packages::LockedPackage>>
        entry;
};

/// The kept declaration generator was asked to start its compiler.
struct DeclarationsWarming {};

namespace package_editor {
using Message =
    std::variant<ManifestEdited, ManifestSectionSelected, EditManifest, EditCapabilitiesPressed,
                 SaveManifestPressed, CancelManifestPressed, PackageRead, ManifestWritten,
                 FileEditorAction, PackageFileSavePressed, PackageFolderOpenPressed,
                 PackageFileRead, PackageFileWritten, PackageFolderOpened, NewPackageNameChanged,
                 CreatePackage, PackageCreated, PackageRenamePressed, PackageRenameEdited,
                 PackageRenameSubmitted, PackageRenameCancelled, PackageDeletePressed,
                 PackageDeleteCancelled, PackageDeleteConfirmed, PackageRenamed, PackageDeleted,
                 PackagePublishPressed, PublishFinished, PackageShareLoaded,
                 PackageVisibilityChanged, VersionYankChanged, VersionDeletePressed,
                 FriendSharePressed, FriendFilterChanged, PackageVisibilitySaved, VersionsChanged,
                 GrantsChanged, UnsandboxedDevelopmentPressed, UnsandboxedDevelopmentCancelled,
                 UnsandboxedDevelopmentChanged, UnsandboxedDevelopmentSet, DeclarationsWarming>;
} // namespace package_editor

} // namespace tarvex_ui::windows::automations
