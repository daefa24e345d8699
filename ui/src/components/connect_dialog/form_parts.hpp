#pragma once

#include "components/connect_dialog/message.hpp"
#include "components/connect_dialog/styles.hpp"
#include "element/element.hpp"

#include <optional>
#include <string>

namespace tarvex_ui::components::connect_dialog {

using ConnectElement = tarvex_toolkit::element::Element<Message>;

/// The size of form labels and of the dialog's small print.
inline constexpr double kLabelTextSize = 13;
inline constexpr double kSmallTextSize = 12;
inline constexpr double kHeadingTextSize = 22;
inline constexpr double kSubheadingTextSize = 16;
inline constexpr double kFieldSpacing = 4;
inline constexpr double kFormSpacing = 15;
inline constexpr double kButtonRowSpacing = 10;
/// The space between a form and the button that deletes its record.
inline constexpr double kDeleteGap = 10;

/// A label of the dialog's forms: small, in the muted text colour.
[[nodiscard]] tarvex_toolkit::element::Text form_label_text(std::string text,
                                                            const ConnectStyles& styles);

/// A form's main button ("Save") or its other buttons ("Cancel"), with the element id `id`.
enum class FormButton { Primary, Secondary };
[[nodiscard]] ConnectElement form_button(std::string id, std::string label, FormButton kind,
                                         Message message, const ConnectStyles& styles);

} // namespace tarvex_ui::components::connect_dialog
