#include "npm_resolver/npm_resolver.hpp"

#include "logging/log.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>
#include <sys/utsname.h>

#include <array>
#include <cstdlib>
#include <utility>

namespace tarvex_script::npm_resolver {
namespace {

namespace logging = tarvex_platform::logging;
constexpr logging::Target kLog{"tarvex_script::npm_resolver"};

constexpr std::string_view kRegistryVariable = "NPM_CONFIG_REGISTRY";

struct CpuName {
    std::string_view machine; // as uname reports it
    std::string_view npm;     // as Node's process.arch names it
};
constexpr std::array kCpuNames = {CpuName{"x86_64", "x64"},     CpuName{"aarch64", "arm64"},
                                  CpuName{"armv7l", "arm"},     CpuName{"i686", "ia32"},
                                  CpuName{"ppc64le", "ppc64"},  CpuName{"s390x", "s390x"},
                                  CpuName{"riscv64", "riscv64"}};

bool is_loopback_host(std::string_view host) {
    return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

// The host part of "<scheme>://<host>[:port][/...]", empty when there is none.
std::string_view host_of(std::string_view after_scheme) {
    std::string_view authority = after_scheme.substr(0, after_scheme.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}

} // namespace

std::string registry_url_from(std::optional<std::string_view> configured) {
    if (!configured) return std::string(kDefaultRegistryUrl);
    std::string url(*configured);
    if (!url.ends_with('/')) url += '/';
    const bool https = url.starts_with("https://");
    if (!https && !url.starts_with("http://")) return std::string(kDefaultRegistryUrl);
    const std::string_view host = host_of(std::string_view(url).substr(url.find("//") + 2));
    if (host.empty() || host.find_first_of(" \t\r\n") != std::string_view::npos) {
        return std::string(kDefaultRegistryUrl);
    }
    if (!https && !is_loopback_host(host)) {
        logging::warn(kLog, "{} asks for plain http to {}; using {} instead", kRegistryVariable,
                      host, kDefaultRegistryUrl);
        return std::string(kDefaultRegistryUrl);
    }
    return url;
}

NpmSystemInfo npm_system_info() {
    utsname names{};
    const std::string machine = uname(&names) == 0 ? names.machine : "unknown";
    for (const CpuName& cpu : kCpuNames) {
        if (cpu.machine == machine) return {.os = "linux", .cpu = std::string(cpu.npm)};
    }
    return {.os = "linux", .cpu = machine};
}

tarvex_platform::Result<std::shared_ptr<ScriptNpmResolver>>
create_npm_resolver(std::filesystem::path data_dir) {
    std::filesystem::path cache_root = std::move(data_dir) / "npm";
    std::error_code error;
    std::filesystem::create_directories(cache_root, error);
    if (error) {
        return std::unexpected(tarvex_platform::os_error(error).context(
            fmt::format("failed to create npm cache dir {}", cache_root.string())));
    }
    std::optional<std::string_view> configured;
    if (const char* value = std::getenv(std::string(kRegistryVariable).c_str());
        value && tarvex_platform::text::is_valid_utf8(value)) {
        configured = value;
    }
    return std::make_shared<ScriptNpmResolver>(std::move(cache_root), registry_url_from(configured),
                                               npm_system_info());
}

} // namespace tarvex_script::npm_resolver
