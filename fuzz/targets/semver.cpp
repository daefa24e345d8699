// The semantic-version readers: versions, npm ranges and comma-separated requirements. The
// input is two texts on two lines. A version reads back as its own text, orders consistently
// with the other line's version, and is admitted by the range and the requirement it spells on
// its own; ranges and requirements read and decide without failing, within their length limits.
#include "semver/limits.hpp"
#include "semver/range.hpp"
#include "semver/requirement.hpp"
#include "semver/version.hpp"
#include "support/check.hpp"
#include "support/input_reader.hpp"

#include <compare>
#include <cstdint>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

namespace {

namespace semver = tarvex_platform::semver;
using tarvex_fuzz::fail;
using tarvex_fuzz::require;

// `text` must be the exact text `version` was parsed from. The comparison is byte for byte, so a
// reader that took "01.2.3" and wrote "1.2.3" would fail here.
void require_version_reads_back(std::string_view text, const semver::Version& version) {
    const std::string written = semver::to_string(version);
    if (written != text) {
        fail(std::source_location::current(), "version {} is written back as {}", text, written);
    }
}

void require_consistent_order(const semver::Version& a, const semver::Version& b) {
    const std::strong_ordering order = a <=> b;
    // `0 <=> order` turns an ordering round: if a is less than b it yields greater, which is what
    // comparing b with a must give.
    require((b <=> a) == (0 <=> order), "version order is antisymmetric");
    require((order == 0) == (a == b), "versions order equal exactly when they are equal");
    // Precedence leaves build metadata out. For 1.0.0+a and 1.0.0+b it is equal and the full order
    // may differ; for 1.0.0 and 1.0.1 both must say less.
    const std::strong_ordering precedence = semver::compare_precedence(a, b);
    require(precedence == 0 || precedence == order,
            "build metadata only breaks ties of precedence");
}

void require_spelled_alone_admits(std::string_view text, const semver::Version& version) {
    auto range = semver::parse_range(text);
    // The value is dereferenced straight after the failure branch, so this relies on `fail` not
    // returning; the requirement below does too.
    if (!range) {
        fail(std::source_location::current(), "version {} does not read as a range: {}", text,
             range.error().message());
    }
    require(semver::satisfies(version, *range), "a version's own range admits it");
    auto requirement = semver::parse_requirement(text);
    if (!requirement) {
        fail(std::source_location::current(), "version {} does not read as a requirement: {}", text,
             requirement.error().message());
    }
    require(semver::matches(*requirement, version), "a version's own requirement admits it");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader input(data, size);
    const std::string_view first = input.text_until('\n');
    const std::string_view second = input.rest();
    const auto first_version = semver::parse(first);
    const auto second_version = semver::parse(second);
    // Both lines are tried as ranges and requirements even when neither is a version, so malformed
    // text reaches those readers as well.
    for (const std::string_view text : {first, second}) {
        auto range = semver::parse_range(text);
        auto requirement = semver::parse_requirement(text);
        if (text.size() > semver::kMaxRangeTextBytes) {
            require(!range && !requirement, "over-long ranges and requirements are refused");
        }
        for (const auto& version : {first_version, second_version}) {
            if (!version) continue;
            // The decision is discarded because there is no expected answer for unrelated texts;
            // the call has only to finish.
            if (range) (void)semver::satisfies(*version, *range);
            if (requirement) (void)semver::matches(*requirement, *version);
        }
    }
    if (first_version) {
        // The limit is checked from the accepting side: a version that parsed proves its text was
        // short enough.
        require(first.size() <= semver::kMaxVersionTextBytes, "over-long versions are refused");
        require_version_reads_back(first, *first_version);
        require_spelled_alone_admits(first, *first_version);
    }
    if (first_version && second_version) {
        require_consistent_order(*first_version, *second_version);
    }
    return 0;
}
