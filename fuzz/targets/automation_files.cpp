// A server's aliases, triggers and hotkeys files (the first byte picks which), read through
// their loaders from a server folder in the private temporary folder. What a loader accepts,
// its saver writes and the loader reads back equal.
#include "automations/aliases.hpp"
#include "automations/automation_file.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "support/input_reader.hpp"
#include "support/record_checks.hpp"
#include "support/temp_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace records = tarvex_records;

// Serves both as the folder name under "home" and as the server given to the loaders and savers,
// so that they meet at the same file.
constexpr std::string_view kServer = "fuzzed";

// Puts the text where the loader looks, loads it, saves the loaded map over the same file and
// loads that again. `Map` cannot be deduced from the arguments, so callers name it, and it needs
// an equality operator for the comparison.
template <typename Map, typename Load, typename Save>
void round_trip(const records::automations::AutomationFile& kind, std::string_view text, Load load,
                Save save) {
    const std::filesystem::path file = tarvex_fuzz::put_temp_file(
        std::filesystem::path("home") / kServer / kind.folder / kind.file_name, text);
    const std::filesystem::path home = tarvex_fuzz::private_temp_folder() / "home";
    tarvex_platform::Result<Map> loaded = load(home, kServer);
    // A refused text is a fine outcome; the round trip is asked of accepted ones.
    if (!loaded) return;
    // The save is an argument and so finishes before the check begins, while the second load is a
    // callback that the check runs after seeing that the save succeeded. Loading any earlier would
    // read the input's own text instead of the saver's.
    tarvex_fuzz::require_saved_and_read_back(*loaded, save(home, kServer, *loaded), file,
                                             [&] { return load(home, kServer); });
}

} // namespace

// The first byte modulo 3 picks the file: 4 gives 1, the triggers. An empty input reads as byte 0
// and tries an empty aliases file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvex_fuzz::InputReader input(data, size);
    const std::uint8_t kind = input.byte() % 3;
    const std::string_view text = input.rest();
    if (kind == 0) {
        round_trip<records::automations::Aliases>(
            records::automations::kAliasesFile, text,
            [](const auto& home, auto server) {
                return records::automations::load_server_aliases(home, server);
            },
            [](const auto& home, auto server, const auto& map) {
                return records::automations::save_server_aliases(home, server, map);
            });
    } else if (kind == 1) {
        round_trip<records::automations::Triggers>(
            records::automations::kTriggersFile, text,
            [](const auto& home, auto server) {
                return records::automations::load_server_triggers(home, server);
            },
            [](const auto& home, auto server, const auto& map) {
                return records::automations::save_server_triggers(home, server, map);
            });
    } else {
        round_trip<records::automations::Hotkeys>(
            records::automations::kHotkeysFile, text,
            [](const auto& home, auto server) {
                return records::automations::load_server_hotkeys(home, server);
            },
            [](const auto& home, auto server, const auto& map) {
                return records::automations::save_server_hotkeys(home, server, map);
            });
    }
    return 0;
}
