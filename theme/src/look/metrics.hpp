#pragma once

#include <string_view>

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

/// A content page's title, set light in `kTitleFontFamily`.
inline constexpr double kPageTitleTextSize = 30;
/// Body text of pages, lists and forms.
inline constexpr double kBodyTextSize = 13;
/// Captions, badges, section labels.
inline constexpr double kSmallTextSize = 11;
/// Between a page's blocks.
inline constexpr double kBlockSpacing = 16;
/// A page's content never grows wider than this, so lines stay readable on wide windows.
inline constexpr double kPageMaxWidth = 860;
/// The label box of a form line in the automation editors: its width and height.
inline constexpr double kFieldLabelWidth = 92;
inline constexpr double kFieldLabelHeight = 34;
/// A status dot's side.
inline constexpr double kStatusDotSize = 8;

inline constexpr std::string_view kTitleFontFamily = "Geist";
inline constexpr std::string_view kMonoFontFamily = "Geist Mono";

} // namespace tarvex_theme::look
