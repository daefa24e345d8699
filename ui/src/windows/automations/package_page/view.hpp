#pragma once

#include "markdown/document.hpp"
#include "windows/automations/state.hpp"
#include "windows/automations/view_parts.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

namespace tarvex_ui::windows::automations::package_page {

/// Which way a requirement row points: a package that requires the open one, or one it
/// requires.
enum class RowKind : std::uint8_t { Dependent, Dependency };

/// A row of "Required by" or "Dependencies": opens that package's page.
[[nodiscard]] Element package_requirement_row(const blocks::BlockLook& look,
                                              std::string_view specifier, bool needed,
                                              std::string detail, RowKind kind);

/// What the open package may do and whether it runs in a sandbox of its own.
[[nodiscard]] Element
permissions_section(const State& state,
                    const tarvex_records::script_packages::LockedPackage& entry);

/// A README as the page draws it: its blocks in a lazy column, so only those in view are made.
/// Built once per document and kept in it, so the page's load builds it in its task and
/// showing even a long one builds no more than a screenful on the GUI thread.
[[nodiscard]] Element
readme_document_view(const std::shared_ptr<const tarvex_toolkit::markdown::Document>& readme);

/// The README and Source tabs and the tab on show.
[[nodiscard]] Element readme_and_source(const State& state);

/// The page of the installed package `specifier`.
[[nodiscard]] Element package_detail_view(const State& state, std::string_view specifier);

} // namespace tarvex_ui::windows::automations::package_page
