#include "windows/automations/session_store/view.hpp"

#include "element/inspect.hpp"

#include <gtest/gtest.h>

namespace tarvex_ui::windows::automations::session_store {
namespace {

TEST(SessionStoreTexts, SizesAgesAndDeclarationsReadAsThePageShowsThem) {
    const std::pair<std::uint64_t, std::string_view> kSizes[] = {
        {1023, "1023 B"}, {1024, "1.0 KiB"}, {1536, "1.5 KiB"}, {1048576, "1.0 MiB"}};
    for (const auto& [bytes, text] : kSizes) {
        EXPECT_EQ(byte_size_text(bytes), text);
    }
    constexpr std::uint64_t kNow = 10'000'000;
    const std::pair<std::uint64_t, std::string_view> kAges[] = {
        {2999, "just now"}, {3000, "3s ago"},     {99999, "99s ago"},
        {100000, "1m ago"}, {5999999, "99m ago"}, {6000000, "1h ago"}};
    for (const auto& [age, text] : kAges) {
        EXPECT_EQ(sample_age_text(kNow, kNow - age), text) << age;
    }
    EXPECT_EQ(sample_age_text(kNow, kNow + 5), "just now");
    EXPECT_EQ(declaration_lines("1\n2\n3\n4\n5\n6"), "1\n2\n3\n4\n5\n6");
    EXPECT_EQ(declaration_lines("1\n2\n3\n4\n5\n6\n7\n8"), "1\n2\n3\n4\n5\n6 \u2026");
    EXPECT_EQ(declaration_lines("a\r\nb\r\n"), "a\nb");
}

TEST(SessionStoreView, WaitsForTheFirstSnapshotThenShowsBothSections) {
    State state = make_state({.id = {}, .server_name = "ice"});
    auto texts = tarvex_toolkit::element::texts(session_store_view(state));
    EXPECT_NE(std::ranges::find(texts, "Waiting for the session's first snapshot\u2026"),
              texts.end());

    state.from_session.snapshot =
        std::make_shared<const tarvex_core::session::runtime::catalogue::CatalogueSnapshot>();
    texts = tarvex_toolkit::element::texts(session_store_view(state));
    EXPECT_NE(std::ranges::find(texts, "PUBLISHED STATE"), texts.end());
    EXPECT_NE(std::ranges::find(texts, "No interop handles seen yet. Declared handles, emitted "
                                       "events, and posted messages all appear here."),
              texts.end());
}

} // namespace
} // namespace tarvex_ui::windows::automations::session_store
