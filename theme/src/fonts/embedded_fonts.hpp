#pragma once

#include <span>
#include <string_view>

namespace tarvex_theme::fonts {

/// One font file built into the program. `bytes` points into the program image, so it stays
/// valid for the life of the process.
struct FontFile {
    std::string_view family; ///< the family name the file declares
    std::string_view bytes;
};

/// The faces the GUI runner loads at start, in this order: Geist, Geist Mono, the icon font
/// "bootstrap-icons", the five Monaspace faces, Courier Prime (regular, bold, italic, bold
/// italic), Departure Mono, Fira Mono (regular, medium, bold), Lilex and VT323.
[[nodiscard]] std::span<const FontFile> program_fonts();

/// Geist Light and Geist Bold, loaded beside `program_fonts` so views get real light and bold
/// interface text instead of a synthesised weight.
[[nodiscard]] std::span<const FontFile> interface_weight_fonts();

} // namespace tarvex_theme::fonts
