/*
 * Gives producers, packages and singleton automations identities that can be parsed, printed,
 * ordered, hashed and matched to isolates. Text from a script becomes an Origin through
 * origin_parse, and origin_display turns it back into the text that origin_less sorts by.
 * HomeIsolateMap records where each package runs, and origin_is_home_isolate consults it to decide
 * whether an isolate speaks for an origin. Package lookups there ignore ASCII case, whereas Origin
 * equality and the hashes work on exact bytes.
 */
#include "session/runtime/origin.hpp"

#include "terminal_text/utf8_text.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"

#include <functional>

namespace tarvex_core::session::runtime {

using tarvex_platform::text::trim_white_space;
using tarvex_records::terminal_text::SharedText;

namespace {

namespace text = tarvex_platform::text;

constexpr std::string_view kPackageScheme = "tarvex://";

std::size_t hash_combine(std::size_t seed, std::size_t value) {
    // The usual golden-ratio mix, so that swapping the two texts gives another hash.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

std::size_t hash_text(std::string_view value) { return std::hash<std::string_view>{}(value); }

// Accepts ASCII only, which lets sanitize_storage_name narrow a kept code point to one char
// without loss.
bool is_storage_safe(char32_t c) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
           c == U'-' || c == U'.' || c == U'_';
}

// The whole spec has to match, so "gmcp/maps" is not a protocol here and goes on to be read as a
// package owned by "gmcp".
std::optional<Origin> parse_platform_name(std::string_view spec) {
    if (text::equals_ignoring_ascii_case(spec, "gmcp")) {
        return Origin{Origin::Protocol{ProtocolKind::Gmcp}};
    }
    if (text::equals_ignoring_ascii_case(spec, "msdp")) {
        return Origin{Origin::Protocol{ProtocolKind::Msdp}};
    }
    if (text::equals_ignoring_ascii_case(spec, "user")) return Origin{Origin::User{}};
    return std::nullopt;
}

} // namespace

// Seeds with the variant index, so the kinds start apart: 0 for the user, 1 for a protocol, 2 for
// a package. The user has no further data to mix in. Texts are hashed byte for byte, as equality
// compares them.
std::size_t OriginHash::operator()(const Origin& origin) const {
    const std::size_t seed = origin.value.index();
    if (const auto* protocol = std::get_if<Origin::Protocol>(&origin.value)) {
        return hash_combine(seed, static_cast<std::size_t>(protocol->kind));
    }
    if (const auto* package = std::get_if<Origin::Package>(&origin.value)) {
        return hash_combine(hash_combine(seed, hash_text(package->owner.view())),
                            hash_text(package->name.view()));
    }
    return seed;
}

std::optional<Origin> origin_parse(std::string_view spec_text) {
    // Stays empty when the input is already valid UTF-8, and the caller's text is then viewed
    // directly. Otherwise it owns the repaired copy, which has to outlive `spec` and the views cut
    // from it.
    const std::string lossless =
        text::is_valid_utf8(spec_text) ? std::string() : text::to_valid_utf8_lossy(spec_text);
    const std::string_view spec =
        trim_white_space(lossless.empty() ? spec_text : std::string_view(lossless));
    if (auto platform = parse_platform_name(spec)) return platform;

    std::string_view rest = spec;
    if (rest.size() > kPackageScheme.size() - 1 && rest.starts_with(kPackageScheme)) {
        rest.remove_prefix(kPackageScheme.size());
    }
    const std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || slash == 0) return std::nullopt;
    const std::string_view owner = rest.substr(0, slash);
    const std::string_view name = rest.substr(slash + 1);
    if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
    return Origin{Origin::Package{SharedText(text::to_ascii_lowercase(owner)),
                                  SharedText(text::to_ascii_lowercase(name))}};
}

std::string origin_display(const Origin& origin) {
    if (const auto* protocol = std::get_if<Origin::Protocol>(&origin.value)) {
        return protocol->kind == ProtocolKind::Gmcp ? "gmcp" : "msdp";
    }
    if (const auto* package = std::get_if<Origin::Package>(&origin.value)) {
        std::string display(kPackageScheme);
        display += package->owner.view();
        display += '/';
        display += package->name.view();
        return display;
    }
    return "user";
}

// Builds both display texts on every call, so a sort allocates per comparison.
bool origin_less(const Origin& a, const Origin& b) {
    // std::string compares as unsigned bytes via char_traits<char>::compare (memcmp semantics).
    return origin_display(a) < origin_display(b);
}

std::pair<std::string, std::string> lowercase_owner_name(std::string_view owner,
                                                         std::string_view name) {
    return {text::to_ascii_lowercase(owner), text::to_ascii_lowercase(name)};
}

// Plain byte hashing is enough because insert and find both lower-case the key first.
std::size_t
HomeIsolateMap::PairHash::operator()(const std::pair<std::string, std::string>& key) const {
    return hash_combine(hash_text(key.first), hash_text(key.second));
}

void HomeIsolateMap::insert(std::string_view owner, std::string_view name, HomeIsolate home) {
    homes_.insert_or_assign(lowercase_owner_name(owner, name), home);
}

std::optional<HomeIsolate> HomeIsolateMap::find(std::string_view owner,
                                                std::string_view name) const {
    const auto found = homes_.find(lowercase_owner_name(owner, name));
    if (found == homes_.end()) return std::nullopt;
    return found->second;
}

// A package's own isolate is matched by owner and name alone; its version is not looked at, so an
// upgraded package keeps its home.
bool origin_is_home_isolate(const HomeIsolateMap& homes, const Origin& origin,
                            const IsolateId& isolate) {
    const bool is_main = std::holds_alternative<IsolateId::Main>(isolate.value);
    if (std::holds_alternative<Origin::User>(origin.value)) return is_main;
    const auto* package = std::get_if<Origin::Package>(&origin.value);
    // Only protocols get here without a package, and no isolate may publish for them.
    if (package == nullptr) return false;

    const auto home = homes.find(package->owner.view(), package->name.view());
    if (!home) return false;
    switch (*home) {
    case HomeIsolate::Main:
        return is_main;
    case HomeIsolate::Own: {
        const auto* own = std::get_if<IsolateId::Package>(&isolate.value);
        return own != nullptr &&
               text::equals_ignoring_ascii_case(own->owner.view(), package->owner.view()) &&
               text::equals_ignoring_ascii_case(own->name.view(), package->name.view());
    }
    }
    return false;
}

// Each pass appends exactly one byte, so the output size doubles as the character count. With a
// limit of 6, "Zoë's map" gives "Zo__s_": the two-byte "ë" costs one underscore, as do the
// apostrophe and the space.
std::string sanitize_storage_name(std::string_view input, std::size_t max_chars) {
    std::string out;
    std::size_t offset = 0;
    while (offset < input.size() && out.size() < max_chars) {
        const auto decoded = text::decode_utf8(input, offset);
        const bool keep = decoded.valid && is_storage_safe(decoded.code_point);
        out += keep ? static_cast<char>(decoded.code_point) : '_';
        offset += decoded.length;
    }
    return out;
}

// Only `first` decides: ("a", "") still gives a pair, ("", "b") gives nothing.
std::optional<std::pair<std::string, std::string>> optional_string_pair(std::string_view first,
                                                                        std::string_view second) {
    if (first.empty()) return std::nullopt;
    return std::pair{std::string(first), std::string(second)};
}

// Mixes in every field that equality compares: creator kind, automation kind, the creator's texts
// and finally the name. A user creator adds no text of its own, so its keys differ by kind and
// name only.
std::size_t SingletonKeyHash::operator()(const SingletonKey& key) const {
    std::size_t seed = hash_combine(key.creator.index(), static_cast<std::size_t>(key.kind));
    if (const auto* module = std::get_if<SingletonKey::Module>(&key.creator)) {
        seed = hash_combine(seed, hash_text(module->referrer.view()));
    }
    if (const auto* package = std::get_if<SingletonKey::Package>(&key.creator)) {
        seed = hash_combine(hash_combine(seed, hash_text(package->owner.view())),
                            hash_text(package->name.view()));
    }
    return hash_combine(seed, hash_text(key.name.view()));
}

} // namespace tarvex_core::session::runtime
