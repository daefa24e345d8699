/*
 * Builds the editor views of package parameters straight from a PackageParameter, with no window
 * or state behind them, and checks what they show and what they would send. Controls are found by
 * the id made from the parameter's key. A pick gives back a message that is not applied anywhere;
 * stored_choice unwraps it, so a test can compare the stored value itself.
 */
#include "windows/automations/package_settings/view.hpp"

#include "element/inspect.hpp"
#include "looks/window_looks.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::package_settings {
namespace {

namespace ui = tarvex_toolkit::element;
using tarvex_records::script_packages::ParamType;

// The static keeps hold of the looks, so the returned reference outlives the call and each call
// hands out the same styles to compare with.
const blocks::BlockLook& look() {
    static const auto shared = looks::default_design_looks().automations;
    return shared->blocks;
}

// The dropdown choice a message stores, when it is a whole-value set.
std::optional<std::string> stored_choice(const std::optional<automations::Message>& message) {
    // Each step unwraps one layer and passes a null on, so a missing message or one of another
    // kind ends as nullopt.
    const auto* section = message ? std::get_if<PackageSettings>(&*message) : nullptr;
    const auto* edited = section ? std::get_if<ParamValueEdited>(&section->message) : nullptr;
    const auto* set = edited ? std::get_if<param_edit::Set>(&edited->edit) : nullptr;
    const auto* choice = set ? std::get_if<ParamValue::Choice>(&set->scalar) : nullptr;
    if (choice == nullptr) return std::nullopt;
    // A choice without a value comes back as "". That keeps clearing the parameter apart from
    // nullopt, which means that no choice was stored.
    return choice->value.value_or(std::string());
}

TEST(ParamDropdown, APickStoresThatOptionsValueWhateverItsLabelShares) {
    // Two options share a label, and one is labelled like the clearing choice.
    const PackageParameter parameter{.key = "route",
                                     .type = ParamType::Dropdown,
                                     .options = {{.value = "north", .label = "Gate"},
                                                 {.value = "south", .label = "Gate"},
                                                 {.value = "off", .label = "(none)"}}};
    struct Case {
        std::optional<std::string> current;
        std::size_t shown_at; // 0 is the clearing "(none)"
    };
    // Options follow the clearing entry, so options[1], "south", is shown at 2. Matching by label
    // would show "south" at 1, the first "Gate", and "off" at 0.
    const Case cases[] = {{std::nullopt, 0}, {"north", 1}, {"south", 2}, {"off", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current.value_or("nothing"));
        const Element view =
            param_value_editor_view(look(), parameter, {ParamValue::Choice{c.current}}, false);
        const auto list = ui::find_by_id(view, "automations-param-route");
        ASSERT_NE(list.props<ui::PickListProps>(), nullptr);
        EXPECT_EQ(list.props<ui::PickListProps>()->selected_index, c.shown_at);
        // The same four picks are made for each current value, as the stored value must follow
        // from the picked position alone.
        EXPECT_EQ(stored_choice(list.select_index(0)), "");
        EXPECT_EQ(stored_choice(list.select_index(1)), "north");
        EXPECT_EQ(stored_choice(list.select_index(2)), "south");
        EXPECT_EQ(stored_choice(list.select_index(3)), "off");
    }
}

// A setting's input and a secret's are boxed like every other field, so an empty one still
// shows where to type.
TEST(ParamInputs, TextAndSecretInputsAreDrawnBoxed) {
    const PackageParameter text{.key = "realm"};
    const PackageParameter secret{.key = "token", .secret = true};
    const Element typed = param_value_editor_view(look(), text, {std::string()}, false);
    const Element hidden =
        param_input_row(look(), secret, nullptr, false, "secret value", std::nullopt);
    for (const auto& [view, id] : {std::pair{&typed, "automations-param-realm"},
                                   std::pair{&hidden, "automations-param-token"}}) {
        SCOPED_TRACE(id);
        const auto* input = ui::find_by_id(*view, id).props<ui::TextInputProps>();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->style, look().styles.text_input);
        // If both the input and the look had no style, the comparison above would still hold; this
        // rules that out.
        EXPECT_NE(input->style, ui::Shared<ui::TextInputStyle>());
    }
}

} // namespace
} // namespace tarvex_ui::windows::automations::package_settings
