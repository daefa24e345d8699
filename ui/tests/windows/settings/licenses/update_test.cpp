/*
 * Opens the licences page twice on one state to check that the parsed notices are kept, then walks
 * the parsed blocks for the title and the section headings.
 */
#include "windows/settings/licenses/update.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarvex_ui::windows::settings::licenses {
namespace {

using ::testing::ElementsAre;
namespace markdown = tarvex_toolkit::markdown;

TEST(SettingsWindow, LicencesAreParsedOnceAndShown) {
    State state;
    licenses_open(state);
    ASSERT_TRUE(state.notices);
    // The address is remembered because equal content could not tell a kept document from one
    // parsed again.
    const auto* parsed = state.notices.get();
    licenses_open(state);
    EXPECT_EQ(state.notices.get(), parsed);

    const std::string text = markdown::plain_text(
        std::get<markdown::Heading>(state.notices->blocks.front().content).content);
    EXPECT_EQ(text, "Open Source Licenses");
    std::vector<std::string> sections;
    // Headings at other levels are skipped, so sections holds the level-two titles in document
    // order.
    for (const auto& block : state.notices->blocks) {
        const auto* heading = std::get_if<markdown::Heading>(&block.content);
        if (heading && heading->level == 2)
            sections.push_back(markdown::plain_text(heading->content));
    }
    EXPECT_THAT(sections, ElementsAre("Fonts", "Icons", "Compiler runtime libraries",
                                      "License texts", "Software libraries"));
}

} // namespace
} // namespace tarvex_ui::windows::settings::licenses
