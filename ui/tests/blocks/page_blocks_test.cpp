/*
 * Builds small page blocks (a field error, an empty state and a card) from the default theme and
 * inspects the element trees they return. The blocks are templates over the message type, so a
 * one-value enum is enough to see a button's action come back out. Texts, ids and styles are read
 * from the tree, with nothing drawn.
 */
#include "blocks/card.hpp"
#include "blocks/empty_state.hpp"
#include "blocks/field_error.hpp"
#include "element/inspect.hpp"
#include "look/theme.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::blocks {
namespace {

namespace element = tarvex_toolkit::element;

enum class Press { Connect };

// Built on the first call and kept for the rest of the run, so a block and the style it is
// compared with come from the same look.
const BlockLook& test_look() {
    static const BlockLook look = make_block_look(tarvex_theme::look::theme_default());
    return look;
}

TEST(PageBlocks, AFieldErrorShowsOnlyWhileThereIsOne) {
    const element::Element<Press> shown =
        field_error<Press>(test_look(), std::string("Port must be a number"), "form-error");
    const auto found = element::find_by_id(shown, "form-error");
    ASSERT_TRUE(found);
    EXPECT_EQ(found.text(), "Port must be a number");
    const element::Element<Press> none =
        field_error<Press>(test_look(), std::nullopt, "form-error");
    // No error must mean no element and no text, not an empty line under the same id.
    EXPECT_FALSE(element::find_by_id(none, "form-error"));
    EXPECT_TRUE(element::texts(none).empty());
}

TEST(PageBlocks, AnEmptyStateSaysWhatIsMissingAndItsButtonSendsTheAction) {
    const element::Element<Press> with_action = empty_state<Press>(
        test_look(), {.id = "list-empty",
                      .icon = std::nullopt,
                      .title = "No servers yet",
                      .detail = "Add one to connect.",
                      .action = EmptyStateAction<Press>{
                          .id = "list-add", .label = "Add a server", .press = Press::Connect}});
    EXPECT_TRUE(element::find_by_id(with_action, "list-empty"));
    // The list is compared whole and in order. The button's label counts as a text, and nothing
    // precedes the title because no icon was given.
    EXPECT_EQ(element::texts(with_action),
              (std::vector<std::string>{"No servers yet", "Add one to connect.", "Add a server"}));
    EXPECT_EQ(element::find_by_id(with_action, "list-add").message(), Press::Connect);

    // An icon comes first, in its badge; without an action there is no button.
    const element::Element<Press> bare =
        empty_state<Press>(test_look(), {.id = "list-empty",
                                         .icon = U'\uF46F',
                                         .title = "Nothing here",
                                         .detail = "Come back later.",
                                         .action = std::nullopt});
    const std::vector<std::string> texts = element::texts(bare);
    // Icon, title and detail make three; a button's label would make a fourth.
    ASSERT_EQ(texts.size(), 3U);
    EXPECT_EQ(texts[0], tarvex_theme::icons::icon_text(U'\uF46F'));
    // Looks for a press message on any node instead of for one id, so a button under another name
    // would be found too.
    EXPECT_FALSE(element::find_first(bare, [](const element::Node& node) {
        return element::detail::press_message(node) != nullptr;
    }));
}

TEST(PageBlocks, ACardHoldsItsContentOnTheToneItIsGiven) {
    // Returns the style of the first container found in a new card. It is returned by value, so it
    // can still be compared after the card is gone.
    const auto card_style = [](CardTone tone) {
        const element::Element<Press> made =
            card<Press>(test_look(), element::text("inside").id("inside"), tone);
        const auto root = element::find_first(made, [](const element::Node& node) {
            return node.kind() == element::Kind::Container;
        });
        EXPECT_TRUE(element::find_by_id(made, "inside"));
        return root.template props<element::ContainerProps>()->style;
    };
    EXPECT_EQ(card_style(CardTone::Surface), test_look().card);
    EXPECT_EQ(card_style(CardTone::Tinted), test_look().tinted_card);
}

} // namespace
} // namespace tarvex_ui::blocks
