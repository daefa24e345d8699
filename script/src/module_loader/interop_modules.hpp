#pragma once

#include "module_loader/package_specifier.hpp"
#include "modules/module_loader.hpp"
#include "package_provider/package_provider.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvex_jsrt::typescript {
class Tooling;
}

namespace tarvex_script::module_loader {

/// What a consumer module binds: a producer's shared state, its events or its procedures.
enum class InteropKind { State, Events, Procedures };

/// The kind a specifier's prefix ("tarvex:state/", "tarvex:events/", "tarvex:procedures/")
/// names, and the rest after the prefix.
struct KindSpecifier {
    InteropKind kind;
    std::string_view rest;
};
[[nodiscard]] std::optional<KindSpecifier> kind_specifier(std::string_view specifier);

/// Where a kind specifier leads: the consumer module's URL and, for a package producer, the
/// package whose handles it binds (the importer must declare it).
struct KindSchemeTarget {
    std::string url;
    std::optional<PackageRef> producer;
};

/// Resolves the rest of a kind specifier: segments lower-cased, empty ones dropped; a platform
/// producer ("gmcp", "msdp", "user", "sys", "map") with an optional handle gives
/// "<scheme>:///host/<producer>[?h=<handle>]", an owner and package with an optional handle
/// "<scheme>:///pkg/<owner>/<package>[?h=<handle>]". Fails with the messages that show how the
/// import should be written.
[[nodiscard]] std::expected<KindSchemeTarget, tarvex_jsrt::modules::LoaderError>
resolve_kind_scheme(InteropKind kind, std::string_view rest);

/// "package <importer> consumes undeclared tarvex:// package <target> — add it to ..."; the
/// refusal of every road from package code to a producer its manifest does not list.
[[nodiscard]] std::string undeclared_consumer_text(std::string_view importer_name,
                                                   std::string_view target);

/// "<kind module>/<producer> is reserved for the platform but not published in this build".
[[nodiscard]] std::string reserved_producer_text(InteropKind kind, std::string_view producer);

/// The refusal of a near miss of the module names ("tarvex:event/x", "tarvex:states",
/// "tarvex:messages/x", "tarvex:state" without a producer...), with a hint at the right form;
/// nothing for any other specifier.
[[nodiscard]] std::optional<tarvex_jsrt::modules::LoaderError>
misspelt_module_error(std::string_view specifier);

/// The handle names a producer declares, by kind, in declaration order.
struct DeclaredHandles {
    std::span<const std::string_view> state;
    std::span<const std::string_view> events;
    std::span<const std::string_view> procedures;
};

/// A consumer module: `globalThis.__tarvex_interop_consumer(<descriptor>)` and one export per
/// handle of `kind` (under its name and, when different, its lower-case name), or only the
/// `requested` one (lower-case, also the default export). `descriptor` is the producer as the
/// consumer hook takes it ("sys", "tarvex://owner/name"). Fails when nothing of `kind` is named
/// `requested`, saying where it is declared instead.
[[nodiscard]] std::expected<std::string, std::string>
consumer_module_code(std::string_view descriptor, InteropKind kind, const DeclaredHandles& handles,
                     const std::optional<std::string>& requested);

/// Loads a kind-scheme URL ("<scheme>:///host/<producer>[?h=<handle>]" or
/// "<scheme>:///pkg/<owner>/<package>[?h=<handle>]") as the consumer module of the platform's
/// handles, or of those a package's entry module declares: the package is fetched through the
/// provider without being recorded and its entry scanned on the tooling thread, its repeated
/// names and export warnings logged. Fails with "invalid kind-scheme url <url>", "consuming
/// K/O/P requires a package provider", "cannot consume K/O/P: ..." (the fetch, the entry lookup
/// or the entry's parse failing) or `consumer_module_code`'s refusal.
[[nodiscard]] tarvex_jsrt::modules::DeferredLoad
load_interop_consumer_module(std::string url,
                             std::shared_ptr<package_provider::PackageProvider> provider,
                             std::shared_ptr<tarvex_jsrt::typescript::Tooling> tooling);

} // namespace tarvex_script::module_loader
