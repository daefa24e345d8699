#pragma once

#include "error/error.hpp"
#include "typings/typings_resources.hpp"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The `.tarvex` folder of a server, which lets an ordinary code editor complete and type-check
// the server's scripts and local packages against the scripting API. Nothing here is shown to
// the user: every failure goes back to the caller, which logs it and goes on.

namespace tarvex_records::typings {

/// Which family of interop modules a handle belongs to.
enum class InteropHandleKind { State, Events, Procedures };

/// One interop handle that a package's entry module declares, as the module scan finds it.
struct InteropHandleDecl {
    std::string name;
    InteropHandleKind kind = InteropHandleKind::State;
    /// The module's binding that holds the handle.
    std::string binding;
    bool binding_exported = false;
    /// Names of types the module exports.
    std::optional<std::string> handle_type{};
    std::optional<std::string> payload_type{};
    /// Source text, copied into the typings as it is.
    std::optional<std::string> doc_comment{};
};

/// A package whose declarations the editor should see.
struct TypingsPackage {
    std::string owner;
    std::string name;
    /// The entry module, relative to the package folder, "/"-separated.
    std::string entry{};
    std::vector<InteropHandleDecl> handles{};
    /// From the server's `packages` folder rather than installed from the registry.
    bool local = false;
};

/// Regenerates the server folder's `.tarvex` folder for `packages` and creates the user-owned
/// `tsconfig.json`, `.vscode/settings.json` and `modules/tsconfig.json` when they are absent;
/// an existing one is never read or changed, whatever it holds. Files whose content is already
/// right are not rewritten. The first failure ends the run ("create <path>" or "write <path>",
/// the OS error as cause); what was written before it stays.
[[nodiscard]] tarvex_platform::Result<void>
write_editor_typings(const std::filesystem::path& server_folder,
                     std::span<const TypingsPackage> packages);

/// Writes `text` to `file` unless the file already holds exactly that text (a missing or
/// unreadable file counts as different), so an unchanged file keeps its modification time.
[[nodiscard]] tarvex_platform::Result<void> write_if_changed(const std::filesystem::path& file,
                                                             std::string_view text);

/// The text of `.tarvex/tsconfig.base.json`: the shared compiler options, with a path mapping
/// for each package's specifier. A later package with the same owner and name replaces an
/// earlier one's mapping in its place.
[[nodiscard]] std::string render_tsconfig_base(std::span<const TypingsPackage> packages);

/// The text of `types/installed-events.d.ts`: one reference to each package's entry module,
/// ordered by owner and then name.
[[nodiscard]] std::string render_installed_events_dts(std::span<const TypingsPackage> packages);

/// The text of `types/interop-handles.d.ts`: a module per package and handle kind, and one per
/// handle, typing the `tarvex:state/...`, `tarvex:events/...` and `tarvex:procedures/...`
/// imports from the packages' declared handles.
[[nodiscard]] std::string render_interop_handles_dts(std::span<const TypingsPackage> packages);

/// Writes the runtime's and Node's declarations into `typings_folder` (the `.tarvex` folder)
/// unless its `.runtime-types-version` already names the sets built into this program. The
/// marker is written last, so a failed run is redone next time.
[[nodiscard]] tarvex_platform::Result<void>
ensure_runtime_types(const std::filesystem::path& typings_folder);

/// Writes each of `files` below `target`, creating folders as needed and skipping a file whose
/// bytes are already equal. Files in `target` that are not in `files` are left alone.
[[nodiscard]] tarvex_platform::Result<void> write_embedded_tree(const std::filesystem::path& target,
                                                                std::span<const TypingsFile> files);

/// Removes what an older layout left in the `modules` folder: a `modules/.tarvex` folder, and a
/// `modules/tsconfig.json` that extends "./.tarvex/tsconfig.base.json". Failures are ignored.
void remove_legacy_typings(const std::filesystem::path& server_folder);

/// Creates the `modules` folder and, when absent, its `tsconfig.json` extending the server
/// folder's.
[[nodiscard]] tarvex_platform::Result<void>
ensure_modules_tsconfig(const std::filesystem::path& server_folder);

} // namespace tarvex_records::typings
