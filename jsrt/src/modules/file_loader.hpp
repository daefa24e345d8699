#pragma once

#include "modules/module_loader.hpp"

#include <filesystem>

namespace tarvex_jsrt::modules {

/// Reads a `file:` URL as a module: JSON when the path ends in ".json", else JavaScript, as
/// UTF-8. Other schemes are refused with "unsupported module scheme ...".
[[nodiscard]] LoadResult load_file_module(const std::string& url);

/// A loader of local files only: the host's relative resolution against the referrer (or the
/// `base_dir` given for code with no location) and `load_file_module`.
class FileModuleLoader : public ModuleLoader {
public:
    explicit FileModuleLoader(const std::filesystem::path& base_dir);

    ResolveResult resolve(std::string_view specifier, std::string_view referrer,
                          ResolutionKind kind) override;
    LoadResponse load(const std::string& url, const std::optional<std::string>& referrer,
                      bool is_dynamic) override;

private:
    std::string base_url_;
};

} // namespace tarvex_jsrt::modules
