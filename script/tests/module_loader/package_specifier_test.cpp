#include "module_loader/package_specifier.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarvex_script::module_loader {
namespace {

// The parse of `text` in one line: "owner|name|subpath" or the error's text.
std::string parsed_text(std::string_view text) {
    auto parsed = parse_package_specifier(text);
    if (const auto* error = std::get_if<PackageSpecifierError>(&parsed)) {
        return "error: " + package_specifier_error_text(*error);
    }
    const auto& specifier = std::get<PackageSpecifier>(parsed);
    return specifier.owner + "|" + specifier.name + "|" + specifier.subpath.value_or("<none>");
}

TEST(PackageSpecifier, ParsesOwnerNameAndSubpathOrSaysWhyNot) {
    struct Case {
        std::string_view text;
        std::string_view expected;
    };
    constexpr Case kCases[] = {
        {"tarvex://alice/kit", "alice|kit|<none>"},
        {"tarvex://alice/kit/", "alice|kit|<none>"},
        {"tarvex://alice/kit/ui/panel.ts", "alice|kit|ui/panel.ts"},
        {"tarvex://alice/kit/ui///", "alice|kit|ui"},
        {"tarvex://Alice Smith/k@t", "Alice Smith|k@t|<none>"},
        {"tarvex://", "error: empty name"},
        {"tarvex://alice", "error: empty name"},
        {"tarvex://alice/", "error: empty name"},
        {"tarvex://alice//x", "error: empty name"},
        {"tarvex:///kit", "error: empty owner"},
        {"tarvex://alice/kit//x", "error: invalid subpath: /x"},
        {"tarvex://alice/kit/../other", "error: invalid subpath: ../other"},
        {"tarvex://alice/kit/a..b", "error: invalid subpath: a..b"},
        {"tarvex://alice/kit/a\\b", "error: invalid subpath: a\\b"},
        {"TARVEX://alice/kit", "error: not a tarvex:// specifier"},
        {"tarvex:/alice/kit", "error: not a tarvex:// specifier"},
        {"npm:kit", "error: not a tarvex:// specifier"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parsed_text(c.text), c.expected);
    }
}

} // namespace
} // namespace tarvex_script::module_loader
