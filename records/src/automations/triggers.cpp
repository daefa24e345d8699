/*
 * Turns saved triggers from JSON into definitions and back, and lists the script files of a
 * server's "modules" folder. Reading goes in two steps: the JSON fills a lenient `TriggerHelper`,
 * then `trigger_definition_from_helper` folds its single and list patterns into one list for each
 * kind. Writing reverses that without the helper, picking the single or the list key by the number
 * of patterns. Loading and saving hand the whole map to the automation file functions, while the
 * module listing is a separate recursive walk that shares nothing with the triggers.
 */
#include "automations/triggers.hpp"

#include "automations/automation_file.hpp"
#include "files/folders.hpp"
#include "json/record.hpp"
#include "server_config/server_folder.hpp"

#include <algorithm>
#include <system_error>
#include <utility>

namespace tarvex_records::automations {
namespace {

namespace files = tarvex_platform::files;
using tarvex_platform::Error;
using tarvex_platform::Result;

using PatternList = std::optional<std::vector<std::string>>;

// Single "a" with list ["b", "c"] gives ["a", "b", "c"]; no single with an empty list gives none,
// which keeps the rule that a present list has elements. Duplicates stay, and an empty text still
// counts as a pattern.
PatternList merge_patterns(std::optional<std::string> single, PatternList list) {
    std::vector<std::string> merged;
    if (single) merged.push_back(std::move(*single));
    if (list) std::ranges::move(*list, std::back_inserter(merged));
    if (merged.empty()) return std::nullopt;
    return merged;
}

} // namespace

// Designated initializers must follow the member order of `TriggerDefinition`, which differs from
// the helper's, so a new member has to be slotted in at its declared place.
TriggerDefinition trigger_definition_from_helper(TriggerHelper helper) {
    return {
        .patterns = merge_patterns(std::move(helper.pattern), std::move(helper.patterns)),
        .raw_patterns =
            merge_patterns(std::move(helper.raw_pattern), std::move(helper.raw_patterns)),
        .anti_patterns =
            merge_patterns(std::move(helper.anti_pattern), std::move(helper.anti_patterns)),
        .script = std::move(helper.script),
        .package = std::move(helper.package),
        .language = helper.language,
        .enabled = helper.enabled,
        .prompt = helper.prompt,
    };
}

namespace {

// Writes one of the two keys or neither, never both: ["a"] becomes the single key with "a", ["a",
// "b"] the list key. `merge_patterns` brings either form back to the same list.
void write_patterns(json::Writer& writer, std::string_view single_key, std::string_view list_key,
                    const PatternList& patterns) {
    if (!patterns || patterns->empty()) return;
    if (patterns->size() == 1) {
        writer.write_key(single_key);
        writer.write_string(patterns->front());
        return;
    }
    writer.write_key(list_key);
    json::write(writer, *patterns);
}

// Presence decides, not content: an empty text is still written, so it stays distinct from none
// when read back.
void write_text(json::Writer& writer, std::string_view key,
                const std::optional<std::string>& text) {
    if (!text) return;
    writer.write_key(key);
    writer.write_string(*text);
}

// Adds the files below `folder` to `out`, `prefix` being the folder's path relative to the
// modules folder ("" for the modules folder itself).
Result<void> collect_module_files(const std::filesystem::path& folder, const std::string& prefix,
                                  std::vector<ServerModuleFile>& out) {
    std::error_code failure;
    if (!std::filesystem::exists(folder, failure)) return {};
    auto entries = files::list_folder(folder);
    if (!entries) return std::unexpected(std::move(entries.error()));
    for (const files::FolderEntry& entry : *entries) {
        const std::string name = entry.path.filename().string();
        // At the top level "lib" stays "lib"; one level down, prefix "lib" and name "util.ts" give
        // "lib/util.ts". Joining by hand keeps "/" on platforms whose own separator differs.
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        switch (entry.kind) {
        case files::EntryKind::Symlink:
            // Links are not followed, so one that points back to a parent folder can't send the
            // recursion round in circles.
            break;
        case files::EntryKind::Folder:
            // A failure below ends the whole walk. What was collected so far stays in `out`, and
            // `list_server_modules` drops it by returning the error instead.
            if (auto inner = collect_module_files(entry.path, relative, out); !inner) return inner;
            break;
        case files::EntryKind::File:
        case files::EntryKind::Other:
            if (name != "tsconfig.json") out.push_back({relative, entry.path});
            break;
        }
    }
    return {};
}

} // namespace

Result<Triggers> load_server_triggers(const std::filesystem::path& home, std::string_view server) {
    return load_automation_file<Triggers>(home, server, kTriggersFile);
}

Result<void> save_server_triggers(const std::filesystem::path& home, std::string_view server,
                                  const Triggers& triggers) {
    return save_automation_file(home, server, kTriggersFile, triggers);
}

Result<std::vector<ServerModuleFile>> list_server_modules(const std::filesystem::path& home,
                                                          std::string_view server) {
    const std::string message = "Failed to read modules for server '" + std::string(server) + "'";
    auto folder = tarvex_records::server_config::server_dir(home, server);
    if (!folder) return std::unexpected(std::move(folder.error()).context(message));
    std::vector<ServerModuleFile> modules;
    if (auto walked = collect_module_files(*folder / "modules", "", modules); !walked) {
        return std::unexpected(std::move(walked.error()).context(message));
    }
    // The walk gives folder by folder order, so the full paths are sorted afterwards. "lib.ts"
    // comes before "lib/a.ts", because "." (46) is below "/" (47).
    std::ranges::stable_sort(modules, {}, &ServerModuleFile::relative_path);
    return modules;
}

} // namespace tarvex_records::automations

namespace tarvex_platform::json {

using tarvex_records::automations::ScriptLang;
using tarvex_records::automations::TriggerDefinition;
using tarvex_records::automations::TriggerHelper;

// The helper is local, so a failed read leaves `out` as it was. This overload and the one for a
// parsed `Value` share the same conversion and must stay in step.
Result<void> Codec<TriggerDefinition>::read(Reader& reader, TriggerDefinition& out) {
    TriggerHelper helper;
    if (auto read = Codec<TriggerHelper>::read(reader, helper); !read) return read;
    out = tarvex_records::automations::trigger_definition_from_helper(std::move(helper));
    return {};
}

Result<void> Codec<TriggerDefinition>::read(const Value& value, TriggerDefinition& out) {
    TriggerHelper helper;
    if (auto read = Codec<TriggerHelper>::read(value, helper); !read) return read;
    out = tarvex_records::automations::trigger_definition_from_helper(std::move(helper));
    return {};
}

// Each key left out here must be one that `TriggerHelper` fills with the same default, or a saved
// trigger would change on reloading. An otherwise default trigger with the one pattern "hi" is
// written as just {"pattern": "hi"}.
void Codec<TriggerDefinition>::write(Writer& writer, const TriggerDefinition& value) {
    using tarvex_records::automations::write_patterns;
    using tarvex_records::automations::write_text;
    writer.begin_object();
    write_patterns(writer, "pattern", "patterns", value.patterns);
    write_patterns(writer, "raw_pattern", "raw_patterns", value.raw_patterns);
    write_patterns(writer, "anti_pattern", "anti_patterns", value.anti_patterns);
    write_text(writer, "script", value.script);
    write_text(writer, "package", value.package);
    if (value.language != ScriptLang::Plaintext) {
        writer.write_key("language");
        json::write(writer, value.language);
    }
    // The two flags have opposite defaults: `enabled` reads as true when absent and `prompt` as
    // false, so each is written only with its other value.
    if (!value.enabled) {
        writer.write_key("enabled");
        writer.write_bool(false);
    }
    if (value.prompt) {
        writer.write_key("prompt");
        writer.write_bool(true);
    }
    writer.end_object();
}

} // namespace tarvex_platform::json
