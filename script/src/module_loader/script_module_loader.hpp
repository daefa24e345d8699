#pragma once

#include "models/permissions.hpp"
#include "modules/module_loader.hpp"
#include "npm_resolver/npm_resolver.hpp"
#include "package_provider/package_provider.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tarvex_script::module_loader {

/// What a script runtime's module loader is built from.
struct ScriptModuleLoaderOptions {
    /// Base for specifiers imported from code with no location; the process's current folder.
    std::filesystem::path base_dir;
    /// Whether `https:` modules may be loaded at all.
    bool https_imports = false;
    tarvex_core::models::ImportMode import_mode = tarvex_core::models::ImportMode::None;
    std::shared_ptr<npm_resolver::ScriptNpmResolver> npm_resolver = {};
    std::shared_ptr<package_provider::PackageProvider> package_provider = {};
};

/// The module loader of a script runtime. Resolves with the host's rules (absolute URLs stand
/// for themselves, "/", "./" and "../" join onto the referrer or `base_dir`) and loads local
/// JavaScript and JSON files. Refuses `https:` when web imports are off ("https imports are
/// disabled: <url>") and every other scheme as unsupported, TypeScript files included: the
/// package, npm, web and transpiling roads plug in here. Runtime thread only.
class ScriptModuleLoader : public tarvex_jsrt::modules::ModuleLoader {
public:
    explicit ScriptModuleLoader(ScriptModuleLoaderOptions options);

    tarvex_jsrt::modules::ResolveResult resolve(std::string_view specifier,
                                                std::string_view referrer,
                                                tarvex_jsrt::modules::ResolutionKind kind) override;
    tarvex_jsrt::modules::LoadResponse load(const std::string& url,
                                            const std::optional<std::string>& referrer,
                                            bool is_dynamic) override;

    [[nodiscard]] const ScriptModuleLoaderOptions& options() const { return options_; }

private:
    ScriptModuleLoaderOptions options_;
    std::string base_url_;
};

} // namespace tarvex_script::module_loader
