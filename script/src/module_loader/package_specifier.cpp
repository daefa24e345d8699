#include "module_loader/package_specifier.hpp"

namespace tarvex_script::module_loader {
namespace {

constexpr std::string_view kScheme = "tarvex://";

template <class... Fs> struct Overloaded : Fs... { using Fs::operator()...; };

bool is_refused_subpath(std::string_view subpath) {
    return subpath.find("..") != std::string_view::npos ||
           subpath.find('\\') != std::string_view::npos || subpath.starts_with('/');
}

} // namespace

std::variant<PackageSpecifier, PackageSpecifierError>
parse_package_specifier(std::string_view text) {
    if (!text.starts_with(kScheme)) return NotPackageSpecifier{};
    std::string_view rest = text.substr(kScheme.size());
    const std::size_t owner_end = rest.find('/');
    if (owner_end == std::string_view::npos) return EmptyComponent{"name"};
    if (owner_end == 0) return EmptyComponent{"owner"};
    const std::string_view owner = rest.substr(0, owner_end);
    rest.remove_prefix(owner_end + 1);
    while (rest.ends_with('/'))
        rest.remove_suffix(1);
    const std::size_t name_end = rest.find('/');
    const std::string_view name = rest.substr(0, name_end);
    if (name.empty()) return EmptyComponent{"name"};
    PackageSpecifier parsed{.owner = std::string(owner), .name = std::string(name), .subpath = {}};
    if (name_end == std::string_view::npos) return parsed;
    const std::string_view subpath = rest.substr(name_end + 1);
    if (is_refused_subpath(subpath)) return InvalidSubpath{std::string(subpath)};
    parsed.subpath = std::string(subpath);
    return parsed;
}

std::string package_specifier_error_text(const PackageSpecifierError& error) {
    return std::visit(
        Overloaded{
            [](const NotPackageSpecifier&) { return std::string("not a tarvex:// specifier"); },
            [](const EmptyComponent& empty) { return "empty " + empty.part; },
            [](const InvalidSubpath& invalid) { return "invalid subpath: " + invalid.subpath; }},
        error);
}

PackageRef package_ref_clone(const PackageSpecifier& specifier) {
    return PackageRef{.owner = specifier.owner, .name = specifier.name};
}

} // namespace tarvex_script::module_loader
