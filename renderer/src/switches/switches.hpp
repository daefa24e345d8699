#pragma once

namespace tarvex_renderer::switches {

/// Repaint whole: every canvas, and the window of every other repaint.
inline constexpr const char* kFullDamage = "TARVEX_PIXMILL_FULL_DAMAGE";
/// Outline in red what each frame repainted.
inline constexpr const char* kPaintDamage = "TARVEX_PIXMILL_PAINT_DAMAGE";
/// A warning line per window frame.
inline constexpr const char* kDebug = "TARVEX_PIXMILL_DEBUG";

/// Whether a switch that counts by its presence is on for `value` (null when unset): any
/// value, also empty or "0".
[[nodiscard]] bool is_present(const char* value);
/// Whether a switch that counts by its value is on for `value` (null when unset): valid UTF-8
/// other than "0", the empty value included.
[[nodiscard]] bool is_other_than_zero(const char* value);

// Each reads the environment at every call, so a change shows at the next frame.
[[nodiscard]] bool full_damage();
[[nodiscard]] bool paint_damage();
[[nodiscard]] bool debug();

} // namespace tarvex_renderer::switches
