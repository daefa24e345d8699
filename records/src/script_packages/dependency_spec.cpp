/*
 * Parses package reference texts into owner, name and range strings that own their characters.
 * `split_reference` does the structural check shared by the public parsers, which cut off a range
 * before it or refuse a path after it. A text that does not fit yields an empty optional, or is
 * dropped from a list, and no reason is reported. Owner and name are tested here only for being
 * non-empty.
 */
#include "script_packages/dependency_spec.hpp"

#include "script_packages/package_manifest.hpp"

namespace tarvex_records::script_packages {
namespace {

constexpr std::string_view kScheme = "tarvex://";

// Its views borrow from the text given to `split_reference`, so that text has to outlive it.
struct Reference {
    std::string_view owner;
    std::string_view name;
    /// What follows the name's "/", when one does.
    std::optional<std::string_view> path;
};

// "tarvex://owner/name[/path]" with owner and name not empty.
std::optional<Reference> split_reference(std::string_view text) {
    if (!text.starts_with(kScheme)) return std::nullopt;
    std::string_view rest = text.substr(kScheme.size());
    const std::size_t owner_end = rest.find('/');
    if (owner_end == std::string_view::npos || owner_end == 0) return std::nullopt;
    Reference reference{.owner = rest.substr(0, owner_end), .name = {}, .path = std::nullopt};
    rest.remove_prefix(owner_end + 1);
    const std::size_t name_end = rest.find('/');
    reference.name = rest.substr(0, name_end);
    if (reference.name.empty()) return std::nullopt;
    if (name_end != std::string_view::npos) reference.path = rest.substr(name_end + 1);
    return reference;
}

} // namespace

std::optional<DependencySpec> parse_dependency_spec(std::string_view text) {
    std::string_view reference_text = text;
    std::optional<std::string> range;
    if (const std::size_t at = text.rfind('@');
        at != std::string_view::npos && at + 1 < text.size()) {
        range = std::string(text.substr(at + 1));
        reference_text = text.substr(0, at);
    }
    const std::optional<Reference> reference = split_reference(reference_text);
    if (!reference) return std::nullopt;
    return DependencySpec{.owner = std::string(reference->owner),
                          .name = std::string(reference->name),
                          .range = std::move(range)};
}

std::vector<DependencySpec> parse_dependency_list(std::span<const std::string> texts) {
    std::vector<DependencySpec> specs;
    for (const std::string& text : texts) {
        if (auto spec = parse_dependency_spec(text)) specs.push_back(std::move(*spec));
    }
    return specs;
}

std::optional<PackageRefParts> parse_package_ref(std::string_view text) {
    const std::optional<Reference> reference = split_reference(text);
    if (!reference || reference->path) return std::nullopt;
    return PackageRefParts{.owner = std::string(reference->owner),
                           .name = std::string(reference->name)};
}

std::vector<DependencySpec> manifest_json_dependencies(const ResolvedPackageWire& package) {
    auto manifest = package_manifest_from_value(package.manifest);
    // The empty result does not tell an unreadable manifest from one without dependencies.
    if (!manifest) return {};
    return parse_dependency_list(manifest->dependencies);
}

} // namespace tarvex_records::script_packages
