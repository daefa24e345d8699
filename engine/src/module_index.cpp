/*
 * Chooses a package's entry module, names the declaration file beside a module and gathers the
 * interop handles an entry module declares. The path functions work on text alone, without
 * touching the file system, and accept both "/" and "\". They build on last_component,
 * extension_of and stem_of, which is_dts_file applies twice to see both endings. The handle scan
 * blocks its caller and reports problems to the log, not through its return value.
 */
#include "module_index.hpp"

#include "interop/interop_scan.hpp"
#include "logging/log.hpp"
#include "session/runtime/block_on.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <filesystem>

namespace tarvex_engine {

using tarvex_core::session::runtime::block_on;

namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_engine"};

// In order of preference: the first one listed wins.
constexpr std::array<std::string_view, 5> kIndexCandidates = {"index.ts", "index.tsx", "index.js",
                                                              "index.jsx", "mod.ts"};

std::string_view last_component(std::string_view path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// The name's extension as the usual file-path rules see it: none for ".." or a name whose only
// dot leads.
std::optional<std::string_view> extension_of(std::string_view name) {
    // The last dot of ".." is at position 1, so without this test the name would count as having
    // an empty extension.
    if (name == "..") return std::nullopt;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

// Takes off one extension only: "main.d.ts" gives "main.d", and ".ts" stays whole because its only
// dot leads.
std::string_view stem_of(std::string_view name) {
    auto extension = extension_of(name);
    return extension ? name.substr(0, name.size() - extension->size() - 1) : name;
}

// `lower` must already be in lower case, since only `text` is folded, and only for A to Z. Passing
// both ends makes texts of different length unequal.
bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    return std::equal(text.begin(), text.end(), lower.begin(), lower.end(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

tarvex_records::typings::InteropHandleKind
handle_kind(tarvex_script::interop::InteropHandleKind kind) {
    switch (kind) {
    case tarvex_script::interop::InteropHandleKind::State:
        return tarvex_records::typings::InteropHandleKind::State;
    case tarvex_script::interop::InteropHandleKind::Event:
        return tarvex_records::typings::InteropHandleKind::Events;
    case tarvex_script::interop::InteropHandleKind::Procedure:
        return tarvex_records::typings::InteropHandleKind::Procedures;
    }
    // Reached only by a value outside the three enumerators. The switch has no default, so
    // compilers can warn when an enumerator is added.
    return tarvex_records::typings::InteropHandleKind::State;
}

} // namespace

std::optional<std::string> resolve_module_index(std::string_view entry,
                                                std::span<const std::string> modules) {
    // Compares the exact text: "./index.ts" does not match "index.ts", and a listed "src/index.ts"
    // is found only when it is the entry itself.
    const auto listed = [&](std::string_view path) {
        return std::find(modules.begin(), modules.end(), path) != modules.end();
    };
    if (!is_dts_file(entry) && listed(entry)) return std::string(entry);
    // The outer loop runs over the candidates, so their order decides and not that of `modules`:
    // with "mod.ts" and "index.js" listed, the answer is "index.js".
    for (const std::string_view candidate : kIndexCandidates)
        if (listed(candidate)) return std::string(candidate);
    return std::nullopt;
}

std::string module_dts_file_name(std::string_view module) {
    const std::string_view name = last_component(module);
    const std::string_view stem = name.empty() ? module : stem_of(name);
    const std::string_view parent = module.substr(0, module.size() - name.size());
    // A parent made only of separators is dropped, so "/main.ts" gives the relative "main.d.ts".
    if (parent.empty() || parent.find_first_not_of("/\\") == std::string_view::npos)
        return fmt::format("{}.d.ts", stem);
    std::string folder(parent.substr(0, parent.size() - 1));
    std::replace(folder.begin(), folder.end(), '\\', '/');
    return fmt::format("{}/{}.d.ts", folder, stem);
}

bool is_dts_file(std::string_view path) {
    const std::string_view name = last_component(path);
    auto extension = extension_of(name);
    if (!extension || !equals_ignoring_case(*extension, "ts")) return false;
    // Looks for a second extension in the stem: "a.D.TS" leaves "a.D" and passes, while ".d.ts"
    // leaves ".d", whose dot leads, and fails.
    auto inner = extension_of(stem_of(name));
    return inner && equals_ignoring_case(*inner, "d");
}

std::vector<tarvex_records::typings::InteropHandleDecl> collect_package_interop_handles(
    boost::asio::io_context& io, const std::shared_ptr<tarvex_jsrt::typescript::Tooling>& tooling,
    std::string_view owner, std::string_view name, std::string_view entry, std::string source) {
    // The version is fixed at 0.0.0, so this specifier does not tell two versions of a package
    // apart.
    const std::string specifier = fmt::format("tarvex-pkg:///{}/{}/0.0.0/{}", owner, name, entry);
    auto scanned = block_on(io, tarvex_script::interop::scan_interop_declarations(
                                    tooling, specifier, std::move(source)));
    if (!scanned) {
        logging::warn(kLog, "script typings: parse {}/{} entry for handles: {}", owner, name,
                      scanned.error().message);
        return {};
    }
    // Duplicate names are only logged; the handles the scan returned are still converted below.
    if (!scanned->duplicates.empty()) {
        logging::warn(kLog,
                      "script typings: package {}/{} declares duplicate interop handle name(s): {}",
                      owner, name, fmt::join(scanned->duplicates, ", "));
    }
    for (const std::string& warning : scanned->warnings)
        logging::warn(kLog, "script typings: package {}/{}: {}", owner, name, warning);
    std::vector<tarvex_records::typings::InteropHandleDecl> handles;
    // Taken by non-const reference because the strings are moved out, which leaves the scan result
    // unusable afterwards.
    for (tarvex_script::interop::InteropHandleDecl& found : scanned->handles) {
        handles.push_back({
            .name = std::move(found.name),
            .kind = handle_kind(found.kind),
            .binding = std::move(found.binding),
            .binding_exported = found.exported,
            .handle_type = std::move(found.type_alias),
            .payload_type = std::move(found.payload_type_export),
            .doc_comment = std::move(found.doc),
        });
    }
    return handles;
}

} // namespace tarvex_engine
