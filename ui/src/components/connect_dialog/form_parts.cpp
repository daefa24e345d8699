#include "components/connect_dialog/form_parts.hpp"

namespace tarvex_ui::components::connect_dialog {
namespace {

constexpr double kFormButtonPaddingVertical = 8;
constexpr double kFormButtonPaddingHorizontal = 18;

} // namespace

element::Text form_label_text(std::string text, const ConnectStyles& styles) {
    return element::text(std::move(text)).size(kLabelTextSize).color(styles.muted_text);
}

ConnectElement form_button(std::string id, std::string label, FormButton kind, Message message,
                           const ConnectStyles& styles) {
    return element::button<Message>(element::text(std::move(label)))
        .id(std::move(id))
        .padding(element::Padding::axes(kFormButtonPaddingVertical, kFormButtonPaddingHorizontal))
        .style(kind == FormButton::Primary ? styles.primary : styles.secondary)
        .on_press(std::move(message));
}

} // namespace tarvex_ui::components::connect_dialog
