#include "cloud_api/path_segment.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvex_cloud::cloud_api {
namespace {

std::optional<std::string> segment_or_none(const CloudResult<std::string>& segment) {
    if (!segment) {
        EXPECT_TRUE(segment.error().is<CloudError::InvalidInput>());
        return std::nullopt;
    }
    return *segment;
}

TEST(IdSegment, WritesEveryUuidFormCanonicallyAndRefusesTheRest) {
    constexpr std::string_view kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";
    struct Case {
        std::string_view id;
        std::optional<std::string_view> segment;
    };
    const Case cases[] = {
        {kCanonical, kCanonical},
        {"67E55044-10B1-426F-9247-BB680E5FE0C8", kCanonical},
        {"67e5504410b1426f9247bb680e5fe0c8", kCanonical},
        {"{67e55044-10b1-426f-9247-bb680e5fe0c8}", kCanonical},
        {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8", kCanonical},
        {"", std::nullopt},
        {"../67e55044-10b1-426f-9247-bb680e5fe0c8", std::nullopt},
        {"67e55044-10b1-426f-9247-bb680e5fe0c8/x", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(segment_or_none(id_segment(c.id)), c.segment);
    }
}

TEST(TextSegment, KeepsEachTextOneSegment) {
    struct Case {
        std::string_view text;
        std::optional<std::string_view> segment;
    };
    const Case cases[] = {
        {"1.2.3-beta.1", "1.2.3-beta.1"},
        {"1.0/../2", "1.0%2F..%2F2"},
        {"a?b#c", "a%3Fb%23c"},
        {"%2F", "%252F"},
        {"..x", "..x"},
        {"", std::nullopt},
        {".", std::nullopt},
        {"..", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(segment_or_none(text_segment(c.text, "a package version")), c.segment);
    }
    EXPECT_EQ(cloud_error_text(text_segment("..", "a package version").error()),
              "Invalid input: \"..\" cannot name a package version");
}

} // namespace
} // namespace tarvex_cloud::cloud_api
