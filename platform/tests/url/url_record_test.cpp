#include "url/url_record.hpp"

#include "testing/matchers.hpp"
#include "url/encode.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvex_platform::url {
namespace {

using tarvex_testing::HasError;
using tarvex_testing::IsOk;

struct NodeParts {
    std::string_view href, protocol, username, password, host, hostname, port, pathname, search,
        hash, origin;
};
struct NodeParseCase {
    std::string_view input;
    std::optional<std::string_view> base;
    bool valid;
    NodeParts parts;
};
struct NodeSetterCase {
    std::string_view href;
    std::string_view part;
    std::string_view value;
    std::string_view result;
};
struct NodeFormCase {
    std::string_view text;
    std::vector<std::string_view> flat_pairs;
    std::string_view serialised;
};
struct NodePathCase {
    std::optional<std::string_view> path;
    std::string_view url;
};

#include "node_cases.inc"

UrlPart part_named(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, UrlPart>, 9> kParts = {{
        {"protocol", UrlPart::Protocol},
        {"username", UrlPart::Username},
        {"password", UrlPart::Password},
        {"host", UrlPart::Host},
        {"hostname", UrlPart::Hostname},
        {"port", UrlPart::Port},
        {"pathname", UrlPart::Pathname},
        {"search", UrlPart::Search},
        {"hash", UrlPart::Hash},
    }};
    for (const auto& [text, part] : kParts) {
        if (text == name) return part;
    }
    ADD_FAILURE() << "no part " << name;
    return UrlPart::Hash;
}

TEST(ParseUrlRecord, AgreesWithNodeOnEveryTableRow) {
    for (const NodeParseCase& c : kNodeParseCases) {
        SCOPED_TRACE(std::string(c.input) + " against " + std::string(c.base.value_or("-")));
        std::optional<UrlRecord> base;
        if (c.base) {
            auto parsed_base = parse_url_record(*c.base);
            ASSERT_THAT(parsed_base, IsOk());
            base = std::move(*parsed_base);
        }
        const Result<UrlRecord> url = parse_url_record(c.input, base ? &*base : nullptr);
        ASSERT_EQ(url.has_value(), c.valid) << (url ? href(*url) : url.error().full_text());
        if (!c.valid) continue;
        EXPECT_EQ(href(*url), c.parts.href);
        EXPECT_EQ(url_part(*url, UrlPart::Protocol), c.parts.protocol);
        EXPECT_EQ(url_part(*url, UrlPart::Username), c.parts.username);
        EXPECT_EQ(url_part(*url, UrlPart::Password), c.parts.password);
        EXPECT_EQ(url_part(*url, UrlPart::Host), c.parts.host);
        EXPECT_EQ(url_part(*url, UrlPart::Hostname), c.parts.hostname);
        EXPECT_EQ(url_part(*url, UrlPart::Port), c.parts.port);
        EXPECT_EQ(url_part(*url, UrlPart::Pathname), c.parts.pathname);
        EXPECT_EQ(url_part(*url, UrlPart::Search), c.parts.search);
        EXPECT_EQ(url_part(*url, UrlPart::Hash), c.parts.hash);
        EXPECT_EQ(origin(*url), c.parts.origin);
        // What was written out reads back as itself.
        const Result<UrlRecord> again = parse_url_record(href(*url));
        ASSERT_THAT(again, IsOk());
        EXPECT_EQ(href(*again), c.parts.href);
    }
}

TEST(SetUrlPart, AgreesWithNodesSetters) {
    for (const NodeSetterCase& c : kNodeSetterCases) {
        SCOPED_TRACE(std::string(c.href) + " ." + std::string(c.part) + " = " +
                     std::string(c.value));
        Result<UrlRecord> url = parse_url_record(c.href);
        ASSERT_THAT(url, IsOk());
        set_url_part(*url, part_named(c.part), c.value);
        EXPECT_EQ(href(*url), c.result);
    }
}

TEST(FormUrlencoded, ReadsAndWritesPairsAsNodeDoes) {
    for (const NodeFormCase& c : kNodeFormCases) {
        SCOPED_TRACE(c.text);
        const std::vector<QueryPair> pairs = parse_form_urlencoded(c.text);
        std::vector<std::string_view> flat;
        for (const QueryPair& pair : pairs) {
            flat.push_back(pair.name);
            flat.push_back(pair.value);
        }
        EXPECT_EQ(flat, c.flat_pairs);
        EXPECT_EQ(encode_query(pairs), c.serialised);
    }
}

TEST(FileUrls, ConvertPathsAsNodeDoes) {
    for (const NodePathCase& c : kNodePathToUrlCases) {
        SCOPED_TRACE(*c.path);
        EXPECT_EQ(file_url_from_path(std::string(*c.path)), c.url);
        auto url = parse_url_record(c.url);
        ASSERT_THAT(url, IsOk());
        auto path = path_from_file_url(*url);
        ASSERT_THAT(path, IsOk());
        EXPECT_EQ(path->string(), *c.path);
    }
    for (const NodePathCase& c : kNodeUrlToPathCases) {
        SCOPED_TRACE(c.url);
        auto url = parse_url_record(c.url);
        ASSERT_THAT(url, IsOk());
        auto path = path_from_file_url(*url);
        ASSERT_EQ(path.has_value(), c.path.has_value());
        if (path) {
            EXPECT_EQ(path->string(), *c.path);
        }
    }
    auto with_nul = parse_url_record("file:///a%00b");
    ASSERT_THAT(with_nul, IsOk());
    EXPECT_THAT(path_from_file_url(*with_nul), HasError("NUL"));
}

TEST(AppendPathSegment, KeepsSeparatorsAndDotSegmentsAsData) {
    Result<UrlRecord> url = parse_url_record("https://registry.example/base/");
    ASSERT_THAT(url, IsOk());
    url->segments.pop_back(); // the empty segment after the trailing "/"
    ASSERT_THAT(append_path_segment(*url, "@scope/name"), IsOk());
    ASSERT_THAT(append_path_segment(*url, "a?b#c%"), IsOk());
    EXPECT_THAT(append_path_segment(*url, ".."), HasError("cannot be a path segment"));
    EXPECT_THAT(append_path_segment(*url, "."), HasError("cannot be a path segment"));
    EXPECT_EQ(href(*url), "https://registry.example/base/%40scope%2Fname/a%3Fb%23c%25");
    const Result<UrlRecord> again = parse_url_record(href(*url));
    ASSERT_THAT(again, IsOk());
    EXPECT_EQ(again->segments.size(), 3u);

    Result<UrlRecord> opaque = parse_url_record("mailto:a@b");
    ASSERT_THAT(opaque, IsOk());
    EXPECT_THAT(append_path_segment(*opaque, "x"), HasError("opaque path"));
    EXPECT_EQ(href(*opaque), "mailto:a@b");
}

} // namespace
} // namespace tarvex_platform::url
