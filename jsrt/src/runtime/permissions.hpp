#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tarvex_jsrt::runtime {

/// What a sandboxed runtime may reach. Empty lists grant nothing; there are no prompts. The
/// kinds a sandbox never gets (running programs, native libraries, system information, imports
/// beyond its own) have no field.
struct PermissionSet {
    std::vector<std::filesystem::path> read;
    std::vector<std::filesystem::path> write;
    std::vector<std::string> net; ///< "host" or "host:port"
    std::vector<std::string> env; ///< variable names
};

/// Who a runtime is for. Only the user's own main runtime and the declaration generator may run
/// without a permission set (meaning everything is granted).
enum class RuntimeRole { UserMain, SandboxedPackage, DeclarationGenerator, Tooling };

[[nodiscard]] constexpr bool may_run_unrestricted(RuntimeRole role) {
    switch (role) {
    case RuntimeRole::UserMain:
    case RuntimeRole::DeclarationGenerator:
        return true;
    case RuntimeRole::SandboxedPackage:
    case RuntimeRole::Tooling:
        return false;
    }
    return false;
}

} // namespace tarvex_jsrt::runtime
