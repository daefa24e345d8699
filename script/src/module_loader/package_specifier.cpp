/*
 * Reads and writes the text forms that name a package module, and finds that module in a fetched
 * package. An import text is parsed into a specifier, given a referrer and written as a marker
 * URL; the marker is later read back, its subpath is matched against the package's modules, and
 * the match gets a canonical URL that includes the version. The functions share constants but no
 * mutable state, so they depend on each other only through the formats: a change to a writer must
 * be matched in its reader.
 */
#include "module_loader/package_specifier.hpp"

#include "module_loader/module_url.hpp"
#include "package_provider/package_provider.hpp"
#include "url/encode.hpp"
#include "variant/overloaded.hpp"

#include <algorithm>
#include <array>

namespace tarvex_script::module_loader {
namespace {

constexpr std::string_view kScheme = "tarvex://";

using tarvex_platform::variant::Overloaded;

// A scheme of its own, so the "tarvex:" test in `parse_package_marker_url` does not match
// canonical URLs.
constexpr std::string_view kCanonicalPrefix = "tarvex-pkg:///";

// The bytes a URL path cannot hold as they are: controls, space, non-ASCII and the characters
// that would end the path or that parsers escape themselves.
bool needs_path_escape(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F) return true;
    // "/" is not listed, so a subpath keeps its separators. Neither is "%", so an escape already
    // in the text is not encoded a second time.
    constexpr std::string_view kEscaped = "\"#<>?`{}";
    return kEscaped.find(c) != std::string_view::npos;
}

void append_path_text(std::string& out, std::string_view text) {
    constexpr std::string_view kHex = "0123456789ABCDEF";
    for (const char c : text) {
        if (!needs_path_escape(c)) {
            out += c;
            continue;
        }
        // The cast matters where char is signed: byte 0xC3 would be -61 and shift to a negative
        // index. As unsigned it gives 12 and 3, written "%C3".
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
}

// The subpath's segments with "." dropped and ".." taking back the segment before it, never
// more than the subpath holds.
std::vector<std::string_view> subpath_segments(std::string_view subpath) {
    // Views into the caller's text. "a/./b/../c" gives "a", "c".
    std::vector<std::string_view> segments;
    while (true) {
        const std::size_t slash = subpath.find('/');
        const std::string_view segment = subpath.substr(0, slash);
        if (segment == "..") {
            // With nothing left to take back, ".." is dropped: "../../x" gives "x".
            if (!segments.empty()) segments.pop_back();
        } else if (segment != ".") {
            // Empty segments are kept, so "a//b" and a trailing "/" come out as they went in.
            segments.push_back(segment);
        }
        // Must stand before the next line: npos + 1 wraps to 0, which would remove nothing and
        // loop forever.
        if (slash == std::string_view::npos) break;
        subpath.remove_prefix(slash + 1);
    }
    return segments;
}

// "owner/name@version" of a marker URL's "referrer" pair: the version after the last "@", the
// name between the last "/" before it and the "@".
std::optional<PackageReferrer> parse_referrer_value(std::string_view value) {
    const std::size_t at = value.rfind('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t slash = value.substr(0, at).rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    PackageReferrer referrer{.owner = std::string(value.substr(0, slash)),
                             .name = std::string(value.substr(slash + 1, at - slash - 1)),
                             .version = std::string(value.substr(at + 1))};
    if (referrer.owner.empty() || referrer.name.empty() || referrer.version.empty()) {
        return std::nullopt;
    }
    return referrer;
}

// The order is the order of preference: "util.ts" is tried before "util.js".
constexpr std::array<std::string_view, 5> kModuleExtensions = {".ts", ".js", ".tsx", ".jsx",
                                                               ".json"};

// Looks for ".." anywhere in the text, not just as a whole segment, so "a..b.js" is refused as
// well.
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
    // Done before the name is split off, so "acme/core//" has no subpath, and "acme/" falls
    // through to the empty name error.
    while (rest.ends_with('/'))
        rest.remove_suffix(1);
    const std::size_t name_end = rest.find('/');
    const std::string_view name = rest.substr(0, name_end);
    if (name.empty()) return EmptyComponent{"name"};
    PackageSpecifier parsed{.owner = std::string(owner), .name = std::string(name), .subpath = {}};
    // Has to come before the subpath is cut: npos + 1 is 0 and would make the name its own
    // subpath.
    if (name_end == std::string_view::npos) return parsed;
    const std::string_view subpath = rest.substr(name_end + 1);
    // The subpath cannot be empty here, as trailing "/" are gone. "acme/core//x" leaves "/x",
    // which is refused.
    if (is_refused_subpath(subpath)) return InvalidSubpath{std::string(subpath)};
    parsed.subpath = std::string(subpath);
    return parsed;
}

// Needs one lambda for each alternative of the variant, all returning std::string; a new error
// kind does not compile until it has its text here.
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

std::string package_specifier_text(const PackageSpecifier& specifier) {
    std::string text = std::string(kScheme) + specifier.owner + "/" + specifier.name;
    if (specifier.subpath) text += "/" + *specifier.subpath;
    return text;
}

PackageSpecifier package_specifier_with_referrer(PackageSpecifier specifier,
                                                 const PackageRef& package, std::string version) {
    specifier.referrer = PackageReferrer{
        .owner = package.owner, .name = package.name, .version = std::move(version)};
    return specifier;
}

std::optional<CanonicalPackageUrl> parse_canonical_package_url(std::string_view url) {
    if (!url.starts_with(kCanonicalPrefix)) return std::nullopt;
    std::string_view path = url.substr(kCanonicalPrefix.size());
    // Cuts off a query or fragment, so that neither ends up in the subpath.
    path = path.substr(0, path.find_first_of("?#"));
    std::array<std::string_view, 3> parts;
    // Takes three parts that each end in "/"; the rest is the subpath and may hold more of them.
    // "acme/core/1.2.0/lib/a.js" leaves "lib/a.js", while "acme/core/1.2.0" lacks the third "/"
    // and gives nothing.
    for (std::string_view& part : parts) {
        const std::size_t slash = path.find('/');
        if (slash == std::string_view::npos) return std::nullopt;
        part = path.substr(0, slash);
        path.remove_prefix(slash + 1);
    }
    if (parts[0].empty() || parts[1].empty() || parts[2].empty() || path.empty()) {
        return std::nullopt;
    }
    return CanonicalPackageUrl{.owner = std::string(parts[0]),
                               .name = std::string(parts[1]),
                               .version = std::string(parts[2]),
                               .subpath = std::string(path)};
}

std::string canonical_package_url(const PackageRef& package, std::string_view version,
                                  std::string_view subpath) {
    // A leading "/" would otherwise become an empty first segment and double the "/" after the
    // version.
    while (subpath.starts_with('/'))
        subpath.remove_prefix(1);
    std::string url(kCanonicalPrefix);
    for (const std::string_view part :
         {std::string_view(package.owner), std::string_view(package.name), version}) {
        append_path_text(url, part);
        url += '/';
    }
    const std::vector<std::string_view> segments = subpath_segments(subpath);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) url += '/';
        append_path_text(url, segments[i]);
    }
    return url;
}

std::optional<PackageMarker> parse_package_marker_url(std::string_view url) {
    if (!url.starts_with("tarvex:")) return std::nullopt;
    const UrlParts parts = url_parts(url);
    if (!parts.path.starts_with('/')) return std::nullopt;
    std::string_view path = parts.path.substr(1);
    const std::size_t owner_end = path.find('/');
    if (owner_end == 0 || owner_end == std::string_view::npos) return std::nullopt;
    PackageMarker marker{.owner = std::string(path.substr(0, owner_end)),
                         .name = {},
                         .subpath = std::nullopt,
                         .referrer = std::nullopt};
    path.remove_prefix(owner_end + 1);
    const std::size_t name_end = path.find('/');
    marker.name = std::string(path.substr(0, name_end));
    if (marker.name.empty()) return std::nullopt;
    if (name_end != std::string_view::npos) marker.subpath = std::string(path.substr(name_end + 1));
    if (parts.query) {
        if (auto value = query_value(*parts.query, "referrer")) {
            // A referrer that cannot be read leaves the marker without one; it does not fail the
            // whole URL.
            marker.referrer = parse_referrer_value(*value);
        }
    }
    return marker;
}

std::vector<std::string> module_path_candidates(std::string_view path) {
    while (path.ends_with('/'))
        path.remove_suffix(1);
    // The path as written comes first, so a module stored under exactly that name wins over any
    // guess.
    std::vector<std::string> candidates = {std::string(path)};
    const bool has_extension =
        std::ranges::any_of(kModuleExtensions, [path](std::string_view extension) {
            return path.ends_with(extension);
        });
    // A known extension makes the path final: "a.js" is not tried as "a.js.ts". Without one,
    // "lib/util" yields 16 candidates: itself, then three stems with five extensions each, from
    // "lib/util.ts" to "lib/util/mod.json".
    if (has_extension) return candidates;
    for (const std::string_view stem :
         {std::string_view(), std::string_view("/index"), std::string_view("/mod")}) {
        for (const std::string_view extension : kModuleExtensions) {
            candidates.push_back(std::string(path) + std::string(stem) + std::string(extension));
        }
    }
    return candidates;
}

std::expected<PackageModule, tarvex_records::script_packages::PackageError>
resolve_package_module(const package_provider::ProvidedPackage& package,
                       const std::optional<std::string>& subpath) {
    std::vector<std::string> candidates;
    if (subpath) {
        candidates = module_path_candidates(*subpath);
    } else if (package.manifest.entry) {
        candidates = module_path_candidates(*package.manifest.entry);
    } else {
        for (const std::string_view stem : {"index", "mod"}) {
            for (const std::string_view extension : kModuleExtensions)
                candidates.push_back(std::string(stem) + std::string(extension));
        }
    }
    // Candidates form the outer loop, so their order decides and not the stored one: for "util", a
    // package storing "util.js" before "util.ts" still answers "util.ts".
    for (const std::string& candidate : candidates) {
        for (const auto& [module_subpath, source] : package.modules) {
            // The binding refers to the package's own strings, which the returned views point
            // into; a copied pair would leave them dangling.
            if (module_subpath == candidate) return PackageModule{module_subpath, source};
        }
    }
    using tarvex_records::script_packages::PackageError;
    return std::unexpected(PackageError{PackageError::NotFound{
        "package " + package.name + " has no module for " + subpath.value_or("<entry>")}});
}

std::string package_marker_url(const PackageSpecifier& specifier) {
    // The third "/" leaves the authority empty and makes the owner the first part of the path,
    // where `parse_package_marker_url` expects it.
    std::string url = "tarvex:///";
    append_path_text(url, specifier.owner);
    url += '/';
    append_path_text(url, specifier.name);
    if (specifier.subpath) {
        url += '/';
        append_path_text(url, *specifier.subpath);
    }
    if (specifier.referrer) {
        const PackageReferrer& referrer = *specifier.referrer;
        // `parse_referrer_value` splits this text again at the last "@" and the last "/" before
        // it, so the two must change together.
        const std::array<tarvex_platform::url::QueryPair, 1> pair = {
            {{"referrer", referrer.owner + "/" + referrer.name + "@" + referrer.version}}};
        url = tarvex_platform::url::append_query(url, pair);
    }
    return url;
}

} // namespace tarvex_script::module_loader
