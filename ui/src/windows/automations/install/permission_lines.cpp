/*
 * Puts a package's permissions into words, as one list of what it may do and another of what it
 * may not. capability_descriptions and denied_texts read the same PackagePermissions and must stay
 * in step, so that a grant is not shown as both allowed and denied. For file grants they share
 * data_path_stays_inside, which decides whether a path counts at all. The remaining functions
 * format sizes and paths and pull the dependency list out of a manifest.
 */
#include "windows/automations/install/permission_lines.hpp"

#include "script_packages/package_manifest.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <set>

namespace tarvex_ui::windows::automations::install {
namespace {

using tarvex_records::script_packages::ImportMode;
using tarvex_records::script_packages::PackagePermissions;
using tarvex_records::script_packages::TarvexCapabilities;

// Pairs a capability flag, held as a pointer to member, with its sentence, so a table can drive
// the plain lines. The text is a view and needs storage that outlives it, such as a literal.
struct FlagLine {
    bool TarvexCapabilities::*flag;
    std::string_view text;
};

} // namespace

// Looks for a ".." component and does not count depth: "$DATA/a/../b" passes "a", meets ".." and
// gives false, although it would resolve inside. "$DATA/..x" gives true, since the whole component
// has to match.
bool data_path_stays_inside(std::string_view path) {
    // Taken as written, as the sandbox takes it: a blank before "$DATA" makes no data grant,
    // and a blank after ".." names a folder inside the data folder, not its parent.
    constexpr std::string_view kPlaceholder = "$DATA";
    const auto is_separator = [](char c) { return c == '/' || c == '\\'; };
    if (!path.starts_with(kPlaceholder)) return true;
    std::string_view rest = path.substr(kPlaceholder.size());
    // Without a separator right after it, the placeholder is just the start of a longer name:
    // "$DATABASE/.." returns true here, before its components are looked at.
    if (rest.empty() || !is_separator(rest.front())) return true;
    while (!rest.empty() && is_separator(rest.front()))
        rest.remove_prefix(1);
    while (true) {
        const std::size_t end = rest.find_first_of("/\\");
        // For the last component `end` is npos and substr takes the whole rest, so a trailing ".."
        // is tested before the loop returns true.
        if (rest.substr(0, end) == "..") return false;
        if (end == std::string_view::npos) return true;
        rest.remove_prefix(end + 1);
    }
}

std::string format_byte_size(std::uint64_t bytes) {
    constexpr std::uint64_t kKilo = 1024;
    constexpr std::uint64_t kMega = kKilo * kKilo;
    if (bytes < kKilo) return fmt::format("{} B", bytes);
    const std::uint64_t unit = bytes < kMega ? kKilo : kMega;
    // The remainder is below `unit`, so multiplying it by ten can't overflow. 1536 gives 1 and 512
    // * 10 / 1024 = 5, hence "1.5 KB"; 1048575 gives "1023.9 KB" because the division truncates
    // instead of rounding up to 1024.0.
    return fmt::format("{}.{} {}", bytes / unit, bytes % unit * 10 / unit,
                       unit == kKilo ? "KB" : "MB");
}

std::vector<tarvex_records::script_packages::DependencySpec>
manifest_json_dependencies(const tarvex_platform::json::Value& manifest) {
    auto read = tarvex_records::script_packages::package_manifest_from_value(manifest);
    // A value that fails to read as a manifest gives the same empty list as one without
    // dependencies, so callers can't tell the two apart.
    if (!read) return {};
    return tarvex_records::script_packages::parse_dependency_list(read->dependencies);
}

std::string data_path_display(std::string_view path) {
    constexpr std::string_view kPlaceholder = "$DATA";
    std::string shown;
    while (true) {
        const auto at = path.find(kPlaceholder);
        if (at == std::string_view::npos) break;
        shown.append(path.substr(0, at)).append("<data>");
        // Drops what was already copied, so the search moves forward only and the inserted text is
        // never scanned again. "$DATA/x" becomes "<data>/x".
        path.remove_prefix(at + kPlaceholder.size());
    }
    shown.append(path);
    return shown;
}

std::vector<PermissionLine> capability_descriptions(const PackagePermissions& permissions) {
    constexpr PermissionRisk kRisky = PermissionRisk::Risky;
    std::vector<PermissionLine> lines;
    std::set<std::string, std::less<>> hosts;
    for (const std::string& host : permissions.net) {
        // The key serves only for comparison. " Example.com" and "example.com" share one key, so
        // the first gives the line, in its own spelling, and the second is skipped.
        const std::string key = tarvex_platform::text::to_unicode_uppercase(
            tarvex_platform::text::trim_white_space(host));
        if (hosts.insert(key).second) lines.push_back({"connect to", host, kRisky});
    }
    if (permissions.import == ImportMode::Registries) {
        // The empty braces leave `detail` unset, which is needed to reach the risk field after it.
        // ImportMode::None matches neither branch and adds no line.
        lines.push_back({"download & run code from public registries (npm, jsr)", {}, kRisky});
    } else if (permissions.import == ImportMode::Any) {
        lines.push_back({"download & run code from anywhere on the web", {}, kRisky});
    }
    // A grant named twice is still one grant: the consent lists it once.
    const auto add_once = [&](std::string title, std::string detail) {
        PermissionLine line{std::move(title), std::move(detail), kRisky};
        // Compares title, detail and risk together, so reading and writing the same path remain
        // two lines. Paths are compared in their shown form, and variable names exactly as
        // written.
        if (std::ranges::find(lines, line) == lines.end()) lines.push_back(std::move(line));
    };
    for (const std::string& path : permissions.read) {
        // A path refused here gets no line, and denied_texts applies the same test, so the two
        // lists agree about it.
        if (data_path_stays_inside(path)) add_once("read", data_path_display(path));
    }
    for (const std::string& path : permissions.write) {
        if (data_path_stays_inside(path)) add_once("write", data_path_display(path));
    }
    for (const std::string& name : permissions.env)
        add_once("read environment variable", name);

    const TarvexCapabilities& flags = permissions.tarvex;
    if (flags.aliases) lines.push_back({"Create aliases"});
    if (flags.triggers) lines.push_back({"Create triggers"});
    // Both flags together are tested first; otherwise the single-flag branches would hide that the
    // package can send either way.
    if (flags.send && flags.send_direct) {
        lines.push_back({"Send commands to the game both as if you typed them (through your "
                         "aliases, which they can re-trigger) and directly (bypassing your "
                         "aliases)",
                         {},
                         kRisky});
    } else if (flags.send) {
        lines.push_back({"Send commands to the game as if you typed them, possibly triggering "
                         "aliases",
                         {},
                         kRisky});
    } else if (flags.send_direct) {
        lines.push_back({"Send commands straight to the game, bypassing your aliases", {}, kRisky});
    }
    // Table order is display order. A new capability flag needs an entry here and a matching one
    // in denied_capability_texts, or it is missing from one of the lists.
    static constexpr FlagLine kLater[] = {
        {&TarvexCapabilities::echo, "Echo text to the screen"},
        {&TarvexCapabilities::reach_others, "Interact with other open sessions"},
        {&TarvexCapabilities::change_display,
         "Hide, restyle, inject, or replace game text; as well as see the current line"},
        {&TarvexCapabilities::mapper_read, "Read your maps"},
        {&TarvexCapabilities::mapper_write, "Change your maps"},
        {&TarvexCapabilities::widgets, "Create and change on-screen widgets"},
        {&TarvexCapabilities::panes, "Create session output panes and route game lines into them"},
        {&TarvexCapabilities::interop_write,
         "Broadcast events and publish shared state for other packages"},
        {&TarvexCapabilities::interop_read,
         "Listen for other packages' events and read their shared state"},
        {&TarvexCapabilities::gmcp_send, "Send GMCP messages to the game and manage GMCP modules"},
    };
    for (const FlagLine& line : kLater) {
        // `.*` binds looser than `.`, so this reads the member of `flags` that line.flag points
        // to. Risk keeps its Plain default.
        if (flags.*line.flag) lines.push_back({std::string(line.text)});
    }
    return lines;
}

std::vector<std::string> denied_capability_texts(const TarvexCapabilities& flags) {
    std::vector<std::string> texts;
    const auto unless = [&](bool granted, std::string_view text) {
        if (!granted) texts.emplace_back(text);
    };
    unless(flags.aliases, "create aliases");
    unless(flags.triggers, "create triggers that act on game output");
    // Either way of sending removes this denial, matching the three send cases in
    // capability_descriptions.
    unless(flags.send || flags.send_direct, "send commands to the game");
    unless(flags.echo, "echo text to the screen");
    unless(flags.reach_others, "reach your other sessions");
    unless(flags.change_display, "interact with the game's terminal (hide, style, inject, or "
                                 "replace text; or see the current line)");
    unless(flags.mapper_read, "read your maps");
    unless(flags.mapper_write, "change your maps");
    unless(flags.widgets, "create on-screen widgets");
    unless(flags.panes, "create or access other panes");
    unless(flags.interop_write, "broadcast events or publish shared state");
    unless(flags.interop_read, "listen for events or read shared state");
    unless(flags.gmcp_send, "send GMCP messages to the game");
    return texts;
}

std::vector<std::string> denied_texts(const PackagePermissions& permissions) {
    std::vector<std::string> texts;
    const bool hosts = !permissions.net.empty();
    const bool imports = permissions.import != ImportMode::None;
    // Hosts and imports are judged together because downloading code also uses the network. With
    // both granted, no network denial is listed.
    if (!hosts && !imports) {
        texts.emplace_back("connect to the internet / any server");
        texts.emplace_back("download or run code from npm, jsr, or the web");
    } else if (!hosts) {
        // The wording points back to the import line from capability_descriptions, so it relies on
        // that list being shown above this one.
        texts.emplace_back("connect to or receive connections over the network (it can still "
                           "download code to run, as noted above)");
    } else if (!imports) {
        texts.emplace_back("download or run code from npm, jsr, or the web");
    }
    // none_of is true for an empty list as well as for one holding only refused paths: with
    // "$DATA/../x" as the sole read grant, "read your files" still counts as denied.
    if (std::ranges::none_of(permissions.read, data_path_stays_inside))
        texts.emplace_back("read your files");
    if (std::ranges::none_of(permissions.write, data_path_stays_inside))
        texts.emplace_back("modify your files");
    if (permissions.env.empty()) texts.emplace_back("read environment variables");
    for (std::string& text : denied_capability_texts(permissions.tarvex))
        texts.push_back(std::move(text));
    // These two depend on no permission field and close the list for each package.
    texts.emplace_back("load native code / run other programs");
    texts.emplace_back("read or change the data of your other packages or scripts");
    return texts;
}

} // namespace tarvex_ui::windows::automations::install
