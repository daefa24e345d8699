#pragma once

/// The sizes windows are laid out with, in logical pixels: one scale for every window, so a gap
/// or a title reads the same wherever it stands.
namespace tarvex_theme::look {

/// Between the controls of a form, the buttons of a row and the entries of a list.
inline constexpr double kControlSpacing = 8;
/// Between the entries of a dense list: a window's section list, colour swatches.
inline constexpr double kTightSpacing = 4;
/// Between a pane's edge and its content.
inline constexpr double kPanePadding = 12;

/// A page's title.
inline constexpr double kTitleTextSize = 22;
/// A heading within a page.
inline constexpr double kSubheadingTextSize = 16;

/// The label column of a form, wide enough for its longest label, so the inputs line up.
inline constexpr double kFormLabelWidth = 190;
/// The list of sections beside a window's page.
inline constexpr double kSidebarWidth = 180;
/// A colour swatch's side.
inline constexpr double kSwatchSize = 22;

} // namespace tarvex_theme::look
