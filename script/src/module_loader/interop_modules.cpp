/*
 * Turns imports of another producer's state, events and procedures into generated modules that
 * export one binding per handle. Resolving and loading are separate steps: the first checks the
 * specifier, lower-cases it and packs producer and handle into a URL, the second unpacks that URL
 * and builds the code. Platform producers are answered from fixed tables, while a package is
 * fetched and its entry module scanned for declarations. Both ways end in the same generator,
 * apart from the single state handle of gmcp and msdp. Failures travel as loader errors whose text
 * is meant for the script's author.
 */
#include "module_loader/interop_modules.hpp"

#include "interop/interop_scan.hpp"
#include "logging/log.hpp"
#include "module_loader/module_url.hpp"
#include "record_files/path_pieces.hpp"
#include "text/ascii.hpp"
#include "url/encode.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tarvex_script::module_loader {
namespace {

namespace logging = tarvex_platform::logging;
namespace modules = tarvex_jsrt::modules;
using package_provider::PackageProvider;
using tarvex_jsrt::ops::ErrorClass;
using tarvex_jsrt::typescript::Tooling;

// Named for package loading as a whole, not this file: users filter package diagnostics by it.
constexpr logging::Target kLog{"tarvex_script::package_resolver"};
using tarvex_platform::text::to_ascii_lowercase;

// Ties together the spellings of one kind. They are not interchangeable: events are imported from
// "tarvex:events", but the member that builds a handle is the singular "event".
struct KindNames {
    InteropKind kind;
    std::string_view prefix;  ///< what a script writes
    std::string_view display; ///< the module name in messages
    std::string_view scheme;
    std::string_view method; ///< the consumer hook's member that builds one handle
};

// The prefixes end in a slash and the display names don't. The bare "tarvex:state" therefore
// matches no prefix and is left to misspelt_module_error.
constexpr std::array<KindNames, 3> kKinds = {{
    {InteropKind::State, "tarvex:state/", "tarvex:state", "tarvex-state", "state"},
    {InteropKind::Events, "tarvex:events/", "tarvex:events", "tarvex-events", "event"},
    {InteropKind::Procedures, "tarvex:procedures/", "tarvex:procedures", "tarvex-procedures",
     "procedure"},
}};

const KindNames& names_of(InteropKind kind) {
    // The search result is dereferenced without a check, so each InteropKind value needs a row in
    // kKinds.
    return *std::ranges::find(kKinds, kind, &KindNames::kind);
}

// A name listed here wins over a package owner of the same name. It may be listed without
// publishing anything: "user" has no events below, so importing from it gives the reserved
// message.
constexpr std::array<std::string_view, 5> kPlatformProducers = {"gmcp", "msdp", "user", "sys",
                                                                "map"};

// The events each platform producer publishes; gmcp and msdp also publish one state handle
// over their whole tree.
constexpr std::array<std::string_view, 2> kProtocolEvents = {"ready", "closed"};
constexpr std::array<std::string_view, 4> kSysEvents = {"connect", "disconnect", "send", "receive"};
constexpr std::array<std::string_view, 1> kMapEvents = {"room"};

modules::LoaderError error(std::string message) {
    return modules::LoaderError{ErrorClass::Error, std::move(message)};
}

modules::LoadResult refuse(std::string message) {
    return std::unexpected(error(std::move(message)));
}

// The requested URL is filled in by the load.
modules::ModuleSource javascript_module(std::string code) {
    return modules::ModuleSource{.code = std::move(code),
                                 .type = modules::ModuleType::JavaScript,
                                 .requested_url = {},
                                 .found_url = std::nullopt};
}

bool is_platform_producer(std::string_view name) {
    return std::ranges::find(kPlatformProducers, name) != kPlatformProducers.end();
}

std::string kind_url(const KindNames& names, std::span<const std::string_view> segments,
                     const std::optional<std::string_view>& handle) {
    std::string url = std::string(names.scheme) + "://";
    for (std::string_view segment : segments) {
        url += '/';
        url += tarvex_platform::url::encode_path_segment(segment);
    }
    if (!handle) return url;
    const std::array<tarvex_platform::url::QueryPair, 1> pair = {{{"h", std::string(*handle)}}};
    return url + "?" + tarvex_platform::url::encode_query(pair);
}

// The first name of `names` whose lower-case form is `requested`.
std::optional<std::size_t> find_handle(std::span<const std::string_view> names,
                                       std::string_view requested) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Only the declared name is lowered, so the caller must pass `requested` in lower case
        // already. "HP" is found by "hp", never by "HP".
        if (to_ascii_lowercase(names[i]) == requested) return i;
    }
    return std::nullopt;
}

// The span borrows the caller's names, nothing is copied.
std::span<const std::string_view> handles_of(const DeclaredHandles& handles, InteropKind kind) {
    switch (kind) {
    case InteropKind::State:
        return handles.state;
    case InteropKind::Events:
        return handles.events;
    case InteropKind::Procedures:
        return handles.procedures;
    }
    return {};
}

// Where else a missing handle is declared, or what is declared of the asked kind.
std::string missing_handle_hint(InteropKind kind, const DeclaredHandles& handles,
                                std::string_view requested) {
    // A handle of the same name under another kind is the more helpful answer, so it is looked for
    // first. Asking state for hp when hp is an event points to tarvex:events; otherwise the
    // declared state names are listed.
    for (const KindNames& other : kKinds) {
        if (other.kind == kind) continue;
        if (find_handle(handles_of(handles, other.kind), requested)) {
            return fmt::format(" — it is declared as a {} handle; import it from {}/…",
                               other.method, other.display);
        }
    }
    const std::span<const std::string_view> declared = handles_of(handles, kind);
    // With nothing declared of this kind the message ends after the handle's name instead of
    // showing an empty list.
    if (declared.empty()) return "";
    return fmt::format(" (declared: {})", fmt::join(declared, ", "));
}

// The platform's consumer modules: gmcp and msdp state as one whole-tree handle, the events of
// each producer; the rest does not exist or is reserved.
modules::LoadResult platform_consumer(const KindNames& names, std::string_view producer,
                                      const std::optional<std::string>& requested) {
    const bool protocol = producer == "gmcp" || producer == "msdp";
    // The list also serves as the sign that a producer is published at all: if it stays empty, the
    // import is refused as reserved, whatever its kind. A new platform producer needs an entry
    // here as well as in kPlatformProducers.
    std::span<const std::string_view> events;
    if (protocol) events = kProtocolEvents;
    if (producer == "sys") events = kSysEvents;
    if (producer == "map") events = kMapEvents;
    if (events.empty()) return refuse(reserved_producer_text(names.kind, producer));
    if (names.kind == InteropKind::Events) {
        // Only the event names are passed on, so a wrong handle gets the list of events as its
        // hint: "map declares no event handle named x (declared: room)".
        auto code = consumer_module_code(
            producer, names.kind, {.state = {}, .events = events, .procedures = {}}, requested);
        if (!code) return refuse(std::move(code.error()));
        return javascript_module(std::move(*code));
    }
    if (names.kind == InteropKind::State && protocol) {
        // The whole tree is one handle, so there is no name to pick from it and
        // "tarvex:state/gmcp/x" is refused.
        if (requested) {
            return refuse(fmt::format("{0}/{1} exports a single handle over the whole {1} tree; "
                                      "import it bare: import {1} from \"{0}/{1}\"",
                                      names.display, producer));
        }
        return javascript_module(
            fmt::format("const __c = globalThis.__tarvex_interop_consumer(\"{0}\");\n"
                        "const __h0 = __c.state(\"\");\n"
                        "export {{ __h0 as {0} }};\n"
                        "export default __h0;\n",
                        producer));
    }
    // Left over are kinds that a published producer doesn't offer, such as tarvex:procedures/gmcp
    // or tarvex:state/sys. The hint names the kinds it does offer.
    const std::string hint =
        protocol ? fmt::format("{0} publishes state and events; import from tarvex:state/{0} or "
                               "tarvex:events/{0}",
                               producer)
                 : fmt::format("{0} publishes events; import from tarvex:events/{0}", producer);
    return refuse(fmt::format("{}/{} does not exist — {}", names.display, producer, hint));
}

// A package whose handles a consumer module binds.
struct ConsumedPackage {
    // Holds copies and owned strings rather than views, so it stays valid while the coroutine that
    // owns it is suspended.
    KindNames names;
    PackageRef producer;
    std::optional<std::string> requested;
};

std::string consumed_text(const ConsumedPackage& consumed) {
    return fmt::format("{}/{}/{}", consumed.names.display, consumed.producer.owner,
                       consumed.producer.name);
}

std::vector<std::string_view> names_of_kind(const interop::InteropScan& scan,
                                            interop::InteropHandleKind kind) {
    // The names are views into the scan, which must outlive the returned list.
    std::vector<std::string_view> names;
    for (const interop::InteropHandleDecl& handle : scan.handles) {
        if (handle.kind == kind) names.push_back(handle.name);
    }
    return names;
}

// Findings are only logged. Neither a duplicate nor a warning stops the consumer module from being
// built.
void log_scan_findings(const PackageRef& producer, const interop::InteropScan& scan) {
    if (!scan.duplicates.empty()) {
        logging::warn(kLog,
                      "tarvex: package {}/{} declares duplicate interop handle name(s): {} (first "
                      "declaration wins)",
                      producer.owner, producer.name, fmt::join(scan.duplicates, ", "));
    }
    for (const std::string& warning : scan.warnings) {
        logging::warn(kLog, "tarvex: package {}/{}: {}", producer.owner, producer.name, warning);
    }
}

modules::LoadResult consumer_of_scan(const ConsumedPackage& consumed,
                                     const interop::InteropScan& scan) {
    // The three kinds are collected although one is exported, because the hint for a missing
    // handle also searches the other two.
    const std::vector<std::string_view> state =
        names_of_kind(scan, interop::InteropHandleKind::State);
    const std::vector<std::string_view> events =
        names_of_kind(scan, interop::InteropHandleKind::Event);
    const std::vector<std::string_view> procedures =
        names_of_kind(scan, interop::InteropHandleKind::Procedure);
    // The descriptor carries no version, so the generated module names its producer by owner and
    // name alone.
    const std::string descriptor =
        "tarvex://" + consumed.producer.owner + "/" + consumed.producer.name;
    auto code = consumer_module_code(descriptor, consumed.names.kind,
                                     {.state = state, .events = events, .procedures = procedures},
                                     consumed.requested);
    // The error already names the producer and the handle, so it is passed on without the "cannot
    // consume" prefix.
    if (!code) return refuse(std::move(code.error()));
    return javascript_module(std::move(*code));
}

// The consumer module of a package's handles: its entry module, fetched without noting it
// anywhere, tells what it declares.
modules::DeferredLoad package_consumer(ConsumedPackage consumed,
                                       std::shared_ptr<PackageProvider> provider,
                                       std::shared_ptr<Tooling> tooling) {
    // Used as the subject of the error messages below, for example "tarvex:state/demo/bars".
    const std::string what = consumed_text(consumed);
    if (!provider) co_return refuse(fmt::format("consuming {} requires a package provider", what));
    auto fetched = co_await provider->resolve_package_unrecorded(consumed.producer);
    if (!fetched) {
        co_return refuse(fmt::format("cannot consume {}: the producer package could not be "
                                     "fetched ({})",
                                     what, fetched.error().display_text()));
    }
    const package_provider::SharedPackage package = std::move(*fetched);
    // No subpath is given, which asks for the package's entry module. Handles declared in another
    // module of the package are not looked for here.
    auto entry = resolve_package_module(*package, std::nullopt);
    if (!entry) {
        co_return refuse(fmt::format("cannot consume {}: {}", what, entry.error().display_text()));
    }
    // Checked after the fetch, so a package that can't be fetched or has no entry module is
    // reported as such even in a runtime without tooling.
    if (!tooling) {
        co_return refuse(
            fmt::format("cannot consume {}: this runtime has no typescript tooling", what));
    }
    // Built from the version that was actually fetched, since the import itself names none.
    std::string entry_url =
        canonical_package_url(consumed.producer, package->version, entry->subpath);
    std::string entry_source(entry->source);
    auto scanned = co_await interop::scan_interop_declarations(
        std::move(tooling), std::move(entry_url), std::move(entry_source));
    if (!scanned) {
        co_return refuse(fmt::format("cannot consume {}: its entry module failed to parse: {}",
                                     what, scanned.error().message));
    }
    log_scan_findings(consumed.producer, *scanned);
    // The scan lives in this coroutine's frame until the code is built, which keeps the handle
    // names borrowed from it valid.
    co_return consumer_of_scan(consumed, *scanned);
}

} // namespace

std::string undeclared_consumer_text(std::string_view importer_name, std::string_view target) {
    return fmt::format("package {} consumes undeclared tarvex:// package {} — add it to the "
                       "package manifest's \"requires\" (or \"dependencies\" if you also import "
                       "its code)",
                       importer_name, target);
}

std::string reserved_producer_text(InteropKind kind, std::string_view producer) {
    return fmt::format("{}/{} is reserved for the platform but not published in this build",
                       names_of(kind).display, producer);
}

// The returned rest is a view into `specifier`, so it must not outlive it.
// "tarvex:state/demo/bars" gives the state kind and "demo/bars"; "tarvex:states/demo" matches
// nothing because the slash belongs to the prefix.
std::optional<KindSpecifier> kind_specifier(std::string_view specifier) {
    for (const KindNames& names : kKinds) {
        if (specifier.starts_with(names.prefix)) {
            return KindSpecifier{names.kind, specifier.substr(names.prefix.size())};
        }
    }
    return std::nullopt;
}

std::expected<KindSchemeTarget, modules::LoaderError> resolve_kind_scheme(InteropKind kind,
                                                                          std::string_view rest) {
    const KindNames& names = names_of(kind);
    // Lowering the whole rest makes specifiers case-insensitive and gives different spellings the
    // same URL. The segments are views into this string, so it has to live until the target is
    // built.
    const std::string lowered = to_ascii_lowercase(rest);
    const std::vector<std::string_view> segments =
        tarvex_records::record_files::path_pieces(lowered);
    // Error messages quote the specifier in the author's own spelling, not the lowered one.
    const std::string written = fmt::format("{}/{}", names.display, rest);
    if (segments.empty()) {
        return std::unexpected(error(fmt::format("{0}/ needs a producer: import from "
                                                 "{0}/<owner>/<package>",
                                                 names.display)));
    }
    // This must come before the check for a single segment: "gmcp" alone is complete, while a lone
    // package owner is not. It also means "sys/connect" is read as a producer and a handle, not as
    // an owner and a package.
    if (is_platform_producer(segments[0])) {
        if (segments.size() > 2) {
            return std::unexpected(error(fmt::format(
                "{} has too many segments for the platform producer {}", written, segments[0])));
        }
        const std::array<std::string_view, 2> path = {"host", segments[0]};
        std::optional<std::string_view> handle;
        if (segments.size() == 2) handle = segments[1];
        // Without a producer the target refers to the platform, and there is no package to name.
        return KindSchemeTarget{.url = kind_url(names, path, handle), .producer = std::nullopt};
    }
    if (segments.size() == 1) {
        return std::unexpected(error(fmt::format(
            "{} is incomplete: import from {}/<owner>/<package>", written, names.display)));
    }
    if (segments.size() > 3) {
        return std::unexpected(error(fmt::format(
            "{} has too many segments: {}/<owner>/<package>[/<handle>]", written, names.display)));
    }
    const std::array<std::string_view, 3> path = {"pkg", segments[0], segments[1]};
    std::optional<std::string_view> handle;
    if (segments.size() == 3) handle = segments[2];
    return KindSchemeTarget{.url = kind_url(names, path, handle),
                            .producer = PackageRef{.owner = std::string(segments[0]),
                                                   .name = std::string(segments[1])}};
}

std::optional<modules::LoaderError> misspelt_module_error(std::string_view specifier) {
    for (const KindNames& names : kKinds) {
        // A bare kind is spelled correctly and merely lacks a producer, so it gets its own
        // message. Nothing is returned for a specifier that matches neither this nor the table
        // below.
        if (specifier == names.display) {
            return error(
                fmt::format("{0} needs a producer: import from {0}/<owner>/<package>", specifier));
        }
    }
    struct NearMiss {
        std::string_view written;
        std::string_view hint;
    };
    constexpr std::array<NearMiss, 5> kNearMisses = {{
        {"tarvex:event", "did you mean tarvex:events/…?"},
        {"tarvex:states", "did you mean tarvex:state/…?"},
        {"tarvex:procedure", "did you mean tarvex:procedures/…?"},
        {"tarvex:message", "messages are procedures now; import from tarvex:procedures/…"},
        {"tarvex:messages", "messages are procedures now; import from tarvex:procedures/…"},
    }};
    for (const NearMiss& miss : kNearMisses) {
        const bool exact = specifier == miss.written;
        // The slash after the match matters: "tarvex:events" also starts with "tarvex:event" but
        // must not be reported, whereas "tarvex:event/demo" must.
        const bool nested = specifier.starts_with(miss.written) &&
                            specifier.substr(miss.written.size()).starts_with('/');
        if (exact || nested) {
            return error(fmt::format("unknown module {} — {}", specifier, miss.hint));
        }
    }
    return std::nullopt;
}

std::expected<std::string, std::string>
consumer_module_code(std::string_view descriptor, InteropKind kind, const DeclaredHandles& handles,
                     const std::optional<std::string>& requested) {
    const KindNames& names = names_of(kind);
    const std::span<const std::string_view> declared = handles_of(handles, kind);
    // Checked before code is written, so a wrong handle fails with a hint at load time instead of
    // as a missing export later. `requested` is expected in lower case.
    if (requested && !find_handle(declared, *requested)) {
        return std::unexpected(fmt::format("{} declares no {} handle named {}{}", descriptor,
                                           names.method, *requested,
                                           missing_handle_hint(kind, handles, *requested)));
    }
    std::string code = fmt::format("const __c = globalThis.__tarvex_interop_consumer({});\n",
                                   json_string_literal(descriptor));
    for (std::size_t i = 0; i < declared.size(); ++i) {
        const std::string lowered = to_ascii_lowercase(declared[i]);
        // Skipped handles still count, so the variable number is the position in the declared
        // list: asking for the second of three gives __h1.
        if (requested && lowered != *requested) continue;
        // The quoted name serves as the argument and as a string export name, so a handle's name
        // needn't be a JavaScript identifier.
        const std::string name = json_string_literal(declared[i]);
        code += fmt::format("const __h{0} = __c.{1}({2});\nexport {{ __h{0} as {2} }};\n", i,
                            names.method, name);
        // A name with capitals is also exported in lower case. "HP" can be imported as "HP" and as
        // "hp", both bound to the same handle object.
        if (lowered != declared[i]) {
            code += fmt::format("export {{ __h{} as {} }};\n", i, json_string_literal(lowered));
        }
        // There is a default export only when the import named a handle, as in `import hp from
        // "tarvex:state/demo/bars/hp"`.
        if (requested) code += fmt::format("export default __h{};\n", i);
    }
    return code;
}

// The parameters are taken by value because a coroutine keeps its own copies while suspended. The
// scheme and the segments below are views into `url`.
modules::DeferredLoad load_interop_consumer_module(std::string url,
                                                   std::shared_ptr<PackageProvider> provider,
                                                   std::shared_ptr<Tooling> tooling) {
    // If there is no colon, find returns npos and the whole text is taken as the scheme, which
    // then matches no row and is refused.
    const std::string_view scheme = std::string_view(url).substr(0, url.find(':'));
    const auto names = std::ranges::find(kKinds, scheme, &KindNames::scheme);
    const UrlParts parts = url_parts(url);
    const std::vector<std::string_view> segments =
        tarvex_records::record_files::path_pieces(parts.path);
    const bool platform = segments.size() == 2 && segments[0] == "host";
    const bool package = segments.size() == 3 && segments[0] == "pkg";
    // Past this check `names` points at a row and the segment indexes used below are in range;
    // neither may be used before it.
    if (names == kKinds.end() || !parts.path.starts_with('/') || (!platform && !package)) {
        co_return refuse("invalid kind-scheme url " + url);
    }
    // The handle comes back from the "h" value that kind_url wrote. If it is absent, no single
    // handle was asked for.
    std::optional<std::string> requested =
        parts.query ? query_value(*parts.query, "h") : std::nullopt;
    modules::LoadResult loaded;
    if (platform) {
        loaded = platform_consumer(*names, segments[1], requested);
    } else {
        ConsumedPackage consumed{
            .names = *names,
            .producer = {.owner = std::string(segments[1]), .name = std::string(segments[2])},
            .requested = std::move(requested)};
        loaded =
            co_await package_consumer(std::move(consumed), std::move(provider), std::move(tooling));
    }
    // The builders leave this field empty, so it is set here once for both ways, and just when a
    // module was produced.
    if (loaded) loaded->requested_url = url;
    co_return loaded;
}

} // namespace tarvex_script::module_loader
