/*
 * Compares and merges the permissions that packages request and those that were granted, and
 * checks that entries are well formed. A table of the entry lists lets one loop serve them all,
 * and each list's kind picks how an entry matches: hosts by name and port, paths by folder, names
 * by equality. Finding what a request adds and asking whether it is covered go through the same
 * single-entry test, so both agree on what a grant covers. Import mode and capability flags are
 * handled beside the lists.
 */
#include "script_packages/permission_rules.hpp"

#include "script_packages/package_names.hpp"
#include "server_config/host_port.hpp"
#include "terminal_text/utf8_text.hpp"
#include "text/ascii.hpp"

#include <algorithm>
#include <vector>

namespace tarvex_records::script_packages {
namespace {

using Entries = std::vector<std::string>;
using tarvex_records::terminal_text::trim_white_space;

constexpr std::string_view kDataToken = "$DATA";

// The member pointer lets one loop reach the same list in two permission sets; the field text is
// the list's name in error messages.
struct PermissionList {
    Entries PackagePermissions::*entries;
    PermissionEntryKind kind;
    std::string_view field;
};

// The order decides which bad entry permission_entries_error reports first. permissions_is_empty
// names its lists itself, so a new row here needs a matching test there.
constexpr PermissionList kPermissionLists[] = {
    {&PackagePermissions::net, PermissionEntryKind::Host, "net"},
    {&PackagePermissions::read, PermissionEntryKind::Path, "read"},
    {&PackagePermissions::write, PermissionEntryKind::Path, "write"},
    {&PackagePermissions::env, PermissionEntryKind::Name, "env"},
};

bool contains(const Entries& entries, std::string_view entry) {
    return std::ranges::find(entries, entry) != entries.end();
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The key under which `permissions_added` counts an entry once.
std::string added_key(PermissionEntryKind kind, std::string_view entry) {
    const std::string_view trimmed = trim_white_space(entry);
    if (kind == PermissionEntryKind::Host) return to_unicode_lowercase(trimmed);
    return std::string(trimmed);
}

// A grant without a port covers every port: example.com covers example.com:443, but a grant of
// example.com:443 covers neither example.com:80 nor a request that names no port. Hosts are
// compared whole, so a subdomain needs a grant of its own.
bool host_covered(std::span<const std::string> granted, std::string_view requested) {
    const HostPattern wanted = parse_host_pattern(requested);
    return std::ranges::any_of(granted, [&](const std::string& entry) {
        const HostPattern grant = parse_host_pattern(entry);
        return grant.host == wanted.host && (!grant.port || grant.port == wanted.port);
    });
}

bool name_covered(std::span<const std::string> granted, std::string_view requested) {
    const std::string_view wanted = trim_white_space(requested);
    return std::ranges::any_of(
        granted, [&](const std::string& entry) { return trim_white_space(entry) == wanted; });
}

bool path_covered(std::span<const std::string> granted, std::string_view requested) {
    // The sandbox drops such an entry before granting it, so it never calls for consent.
    if (is_escaping_data_path(requested)) return true;
    const std::string wanted = normalize_permission_path(requested);
    return std::ranges::any_of(granted, [&](const std::string& entry) {
        // Checked on the raw text, since normalizing would fold $DATA/../x into plain x and hide
        // the escape.
        if (is_escaping_data_path(entry)) return false;
        const std::string grant = normalize_permission_path(entry);
        if (wanted == grant) return true;
        // A grant covers what lies below it, at component borders only: /srv/app covers
        // /srv/app/logs but not /srv/application, whose next character is an l. The size test
        // comes first so that the index is valid.
        return wanted.size() > grant.size() && wanted.starts_with(grant) &&
               wanted[grant.size()] == '/';
    });
}

} // namespace

// Entries compare by exact text here, so Example.com and example.com both stay; the target's own
// entries keep their order and new ones follow.
void permissions_union(PackagePermissions& target, const PackagePermissions& other) {
    for (const PermissionList& list : kPermissionLists) {
        Entries& into = target.*list.entries;
        for (const std::string& entry : other.*list.entries) {
            if (!contains(into, entry)) into.push_back(entry);
        }
    }
    // Relies on the ImportMode values being ordered from narrowest to widest, as do the
    // comparisons in the functions below.
    target.import = std::max(target.import, other.import);
    for (const CapabilityFlag& capability : kCapabilityFlags) {
        target.tarvex.*capability.flag =
            target.tarvex.*capability.flag || other.tarvex.*capability.flag;
    }
}

PackagePermissions permissions_added(const PackagePermissions& requested,
                                     const PackagePermissions& granted) {
    PackagePermissions added;
    for (const PermissionList& list : kPermissionLists) {
        std::vector<std::string> keys;
        for (const std::string& entry : requested.*list.entries) {
            if (permission_entry_covered(list.kind, granted.*list.entries, entry)) continue;
            // The key only detects repeats; the entry itself is listed as the package wrote it.
            // With Example.com and example.com both uncovered, the first spelling is kept.
            std::string key = added_key(list.kind, entry);
            if (contains(keys, key)) continue;
            keys.push_back(std::move(key));
            (added.*list.entries).push_back(entry);
        }
    }
    if (requested.import > granted.import) added.import = requested.import;
    for (const CapabilityFlag& capability : kCapabilityFlags) {
        added.tarvex.*capability.flag =
            requested.tarvex.*capability.flag && !(granted.tarvex.*capability.flag);
    }
    return added;
}

bool permissions_is_empty(const PackagePermissions& permissions) {
    return permissions.net.empty() && permissions.read.empty() && permissions.write.empty() &&
           permissions.env.empty() && permissions.import == ImportMode::None &&
           !any_capability(permissions.tarvex);
}

bool permissions_covered_by(const PackagePermissions& requested,
                            const PackagePermissions& granted) {
    for (const PermissionList& list : kPermissionLists) {
        const bool covered = std::ranges::all_of(requested.*list.entries, [&](const auto& entry) {
            return permission_entry_covered(list.kind, granted.*list.entries, entry);
        });
        if (!covered) return false;
    }
    if (requested.import > granted.import) return false;
    return std::ranges::all_of(kCapabilityFlags, [&](const CapabilityFlag& capability) {
        return !(requested.tarvex.*capability.flag) || granted.tarvex.*capability.flag;
    });
}

bool permission_entry_covered(PermissionEntryKind kind, std::span<const std::string> granted,
                              std::string_view requested) {
    switch (kind) {
    case PermissionEntryKind::Host:
        return host_covered(granted, requested);
    case PermissionEntryKind::Path:
        return path_covered(granted, requested);
    case PermissionEntryKind::Name:
        return name_covered(granted, requested);
    }
    return false;
}

HostPattern parse_host_pattern(std::string_view text) {
    const server_config::HostPort split = server_config::split_host_port(trim_white_space(text));
    return {tarvex_platform::text::to_ascii_lowercase(split.host), split.port};
}

// True for a $DATA path with a .. component anywhere after the token, even one that would stay
// inside: $DATA/a/../b counts, $DATA/a..b does not. A name that merely starts with the token, such
// as $DATAX/.., is not treated as a data path.
bool is_escaping_data_path(std::string_view text) {
    std::string_view rest = trim_white_space(text);
    if (!rest.starts_with(kDataToken)) return false;
    rest.remove_prefix(kDataToken.size());
    if (rest.empty() || !is_separator(rest.front())) return false;
    while (!rest.empty()) {
        while (!rest.empty() && is_separator(rest.front()))
            rest.remove_prefix(1);
        // With no separator left this is the length of the rest, so the last component is tested
        // too and the loop then ends.
        const std::size_t end = std::ranges::find_if(rest, is_separator) - rest.begin();
        if (rest.substr(0, end) == "..") return true;
        rest.remove_prefix(end);
    }
    return false;
}

// Works on the text alone: nothing is looked up on disk and letter case stays. For example,
// /srv//app/./logs/.. becomes /srv/app, ../a stays as it is, and /../a becomes /a because nothing
// lies above the root.
std::string normalize_permission_path(std::string_view text) {
    std::string path(trim_white_space(text));
    std::ranges::replace(path, '\\', '/');
    const bool absolute = path.starts_with('/');
    // These are views into the local path string, which must stay unchanged until the result is
    // joined.
    std::vector<std::string_view> kept;
    std::string_view rest = path;
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find('/'), rest.size());
        const std::string_view component = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (component.empty() || component == ".") continue;
        if (component != "..") {
            kept.push_back(component);
        } else if (!kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (!absolute) {
            kept.push_back(component);
        }
    }
    std::string normalized = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) normalized += '/';
        normalized += kept[i];
    }
    return normalized;
}

namespace {

// Accepts a leading separator, the $DATA token alone or before a separator, and a drive letter
// with colon and separator; C:data is refused, as it depends on the drive's current folder.
bool is_absolute_grant_path(std::string_view path) {
    if (!path.empty() && is_separator(path.front())) return true;
    if (path.starts_with(kDataToken)) {
        const std::string_view rest = path.substr(kDataToken.size());
        return rest.empty() || is_separator(rest.front());
    }
    const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return path.size() >= 3 && is_letter(path[0]) && path[1] == ':' && is_separator(path[2]);
}

bool is_sound_entry(PermissionEntryKind kind, std::string_view written) {
    const std::string_view entry = trim_white_space(written);
    if (entry.empty() || entry == ".") return false;
    // Matching knows no wildcards, so a pattern would be compared literally and not grant what it
    // seems to.
    if (entry.find_first_of("*?") != std::string_view::npos) return false;
    if (entry.find("://") != std::string_view::npos) return false;
    switch (kind) {
    case PermissionEntryKind::Host:
        // A host entry has no path part, so example.com/api is refused.
        return std::ranges::none_of(entry, is_separator);
    case PermissionEntryKind::Path:
        return is_absolute_grant_path(entry);
    case PermissionEntryKind::Name:
        return true;
    }
    return true;
}

} // namespace

std::optional<std::string> permission_entries_error(const PackagePermissions& permissions) {
    for (const PermissionList& list : kPermissionLists) {
        for (const std::string& entry : permissions.*list.entries) {
            if (!is_sound_entry(list.kind, entry)) {
                // An entry of nothing but blanks would show as nothing at all.
                const bool blank = std::ranges::all_of(
                    entry, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
                return "invalid permission entry in " + std::string(list.field) + ": " +
                       (blank ? "\"" + entry + "\"" : entry);
            }
        }
    }
    return std::nullopt;
}

} // namespace tarvex_records::script_packages
