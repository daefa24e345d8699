#include "script_runtime/declaration_generator.hpp"

#include "embedded/embedded_file.hpp"
#include "event_loop/script_error.hpp"
#include "json/writer.hpp"
#include "script_runtime/dts_scripts.hpp"
#include "script_runtime/script_runtime.hpp"
#include "text/utf8.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tarvex_script::script_runtime {
namespace {

using tarvex_platform::Error;
using tarvex_platform::Result;
namespace json = tarvex_platform::json;

constexpr std::string_view kLibPrefix = "typescript/lib/";
constexpr std::string_view kDefaultLib = "lib.esnext.full.d.ts";

// The standard lib files of the built-in compiler, by file name.
SourceFiles typescript_libs() {
    SourceFiles libs;
    for (const tarvex_jsrt::embedded::EmbeddedFile& file :
         tarvex_jsrt::embedded::embedded_files()) {
        if (!file.name.starts_with(kLibPrefix)) continue;
        libs.emplace(file.name.substr(kLibPrefix.size()), file.contents);
    }
    return libs;
}

void write_files(json::Writer& writer, const SourceFiles& files) {
    writer.begin_object();
    for (const auto& [name, text] : files) {
        writer.write_key(name);
        writer.write_string(text);
    }
    writer.end_object();
}

Result<std::string> generator_input(const SourceFiles& sources) {
    for (const auto& [name, text] : sources) {
        if (!tarvex_platform::text::is_valid_utf8(name) ||
            !tarvex_platform::text::is_valid_utf8(text)) {
            return std::unexpected(Error(fmt::format("{} is not UTF-8 text", name)));
        }
    }
    json::Writer writer({.layout = json::Layout::Compact});
    writer.begin_object();
    writer.write_key("libs");
    write_files(writer, typescript_libs());
    writer.write_key("sources");
    write_files(writer, sources);
    writer.write_key("rootNames");
    writer.begin_array();
    for (const auto& [name, text] : sources)
        writer.write_string(name);
    writer.end_array();
    writer.write_key("defaultLib");
    writer.write_string(kDefaultLib);
    writer.end_object();
    return std::move(writer).finish();
}

// A folder only this user can enter, removed with its contents when the run ends: the runtime
// needs a data folder, and a fixed name in the shared temporary folder could be planted.
class PrivateFolder {
public:
    static Result<PrivateFolder> make() {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) return std::unexpected(tarvex_platform::os_error(error));
        std::string pattern = (base / "tarvex-dts-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            return std::unexpected(
                tarvex_platform::os_error(std::error_code(errno, std::generic_category())));
        }
        return PrivateFolder(pattern);
    }
    PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    ~PrivateFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

Result<std::string> run_script(tarvex_jsrt::runtime::Runtime& runtime, std::string_view name,
                               std::string_view source, std::string_view failure) {
    auto ran = runtime.execute_script(name, source);
    if (!ran) {
        return std::unexpected(
            Error(std::string(failure), Error(tarvex_jsrt::event_loop::display_text(ran.error()))));
    }
    return std::move(*ran);
}

} // namespace

Result<GeneratedDeclarations> generate_declarations(const SourceFiles& sources,
                                                    const SourceFiles& extra_files) {
    SourceFiles merged = sources;
    for (const auto& [name, text] : extra_files)
        merged.insert_or_assign(name, text);
    auto input = with_context(generator_input(merged), "serialize dts generator input");
    if (!input) return std::unexpected(std::move(input.error()));

    auto folder = with_context(PrivateFolder::make(), "construct dts generator runtime");
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto built = build_script_runtime({
        .extensions = {},
        .data_dir = folder->path(),
        .async_runtime = std::make_shared<boost::asio::io_context>(),
        .permission_set = tarvex_jsrt::runtime::PermissionSet{},
        .https_imports = false,
        .import_mode = tarvex_records::script_packages::ImportMode::None,
        .role = tarvex_jsrt::runtime::RuntimeRole::DeclarationGenerator,
    });
    if (!built) {
        return std::unexpected(std::move(built.error()).context("construct dts generator runtime"));
    }
    tarvex_jsrt::runtime::Runtime& runtime = *built->worker;
    const DtsScripts& scripts = dts_scripts();
    const std::string_view compiler =
        tarvex_jsrt::embedded::embedded_file("typescript/typescript.js").value_or("");
    const std::string set_input = " globalThis.__TARVEX_DTS_INPUT = " + *input + ";";
    struct Step {
        std::string_view name;
        std::string_view source;
        std::string_view failure;
    };
    const Step steps[] = {
        {"[tarvex:dts:shim]", scripts.shim, "dts shim"},
        {"[tarvex:dts:typescript]", compiler, "load typescript.js"},
        {"[tarvex:dts:bind]", scripts.bind, "bind ts"},
        {"[tarvex:dts:input]", set_input, "set dts input"},
        {"[tarvex:dts:driver]", scripts.driver, "run dts driver"},
    };
    std::string output;
    for (const Step& step : steps) {
        auto ran = run_script(runtime, step.name, step.source, step.failure);
        if (!ran) return std::unexpected(std::move(ran.error()));
        output = std::move(*ran);
    }
    return with_context(json::from_text<GeneratedDeclarations>(output), "parse dts driver output");
}

} // namespace tarvex_script::script_runtime
