/*
 * Generates numbered triggers together with text that fires them. Template triggers rotate through
 * four pattern forms and game triggers through a mix of ten, and the number n is part of each
 * pattern and its line, so a line can be aimed at one trigger. The add functions put triggers in a
 * registry, while trigger_test_lines mixes aimed lines with ordinary ones. Pattern and line
 * functions choose their form from n separately, so a change to one form needs the same change in
 * its partner.
 */
#include "support/trigger_set.hpp"

#include <memory>

namespace tarvex_bench {

namespace automation = tarvex_core::session::runtime::automation;
using tarvex_core::session::SharedLine;
using tarvex_core::session::StyledLine;
using tarvex_records::terminal_text::SharedText;

namespace {

// Trigger `n`'s pattern matches `matching_line(n)` and no ordinary line.
std::string trigger_pattern(std::size_t n) {
    const std::string id = std::to_string(n);
    // For n = 6 the remainder is 2, and the pattern `^(\w+) tells you 'code 6 (.*)'$` captures
    // "Dagny" and "meet me at the inn" from its line. The space after the number keeps trigger 6
    // from firing on 60.
    switch (n % 4) {
    case 0:
        return "You receive " + id + " experience";
    case 1:
        return "^The quest item " + id + " glows";
    case 2:
        return "^(\\w+) tells you 'code " + id + " (.*)'$";
    default:
        // The two named groups use different spellings, `(?<who>` and `(?P<item>`, so the pattern
        // engine has to accept both.
        return "(?<who>\\w+) buys (?:a|an|the) (?P<item>\\w+) for " + id + " gold";
    }
}

std::string matching_line(std::size_t n) {
    const std::string id = std::to_string(n);
    switch (n % 4) {
    case 0:
        return "You receive " + id + " experience points.";
    case 1:
        return "The quest item " + id + " glows brightly.";
    case 2:
        return "Dagny tells you 'code " + id + " meet me at the inn'";
    default:
        return "Gorm buys a sword for " + id + " gold.";
    }
}

std::string ordinary_line(std::size_t n) {
    // Numbers stay within 0 to 96, so the ordinary text repeats after 485 lines (97 times 5). The
    // forms differ in length, and one has letters that take several bytes in UTF-8.
    const std::string id = std::to_string(n % 97);
    switch (n % 5) {
    case 0:
        return "The angry goblin hits you for " + id + " damage.";
    case 1:
        return "Obvious exits: north, east, south and down. The café smells of röstí.";
    case 2:
        return "<" + id + "/500hp 120/300m 88/200mv>";
    case 3:
        return "A hulking troll stands here, looking at you with hungry eyes, while the wind "
               "howls through the ruined archway.";
    default:
        return "[Newbie] Hilde: does anyone know where the orc lair is?";
    }
}

enum class GameTriggerKind { Literal, Wildcard, Expression };

// Of each ten triggers, places 0 to 6 are literal, 7 and 8 wildcard and 9 an expression: 20
// triggers make 14, 4 and 2. Both game_trigger and game_firing_line ask here, which keeps a
// trigger and its line of the same kind.
GameTriggerKind game_trigger_kind(std::size_t n) {
    constexpr std::size_t kLiteralsInTen = 7;
    constexpr std::size_t kWildcardsInTen = 2;
    const std::size_t place = n % 10;
    if (place < kLiteralsInTen) return GameTriggerKind::Literal;
    if (place < kLiteralsInTen + kWildcardsInTen) return GameTriggerKind::Wildcard;
    return GameTriggerKind::Expression;
}

} // namespace

// Trigger 17 has place 7, so it is a wildcard named "g17" that looks for code 17 and says "got
// 17".
GameTrigger game_trigger(std::size_t n) {
    const std::string id = std::to_string(n);
    GameTrigger trigger{.name = "g" + id, .pattern = {}, .command = "say got " + id};
    switch (game_trigger_kind(n)) {
    case GameTriggerKind::Literal:
        trigger.pattern = "the crimson wyrm " + id + " breathes fire";
        break;
    case GameTriggerKind::Wildcard:
        trigger.pattern = "^(\\w+) tells you 'code " + id + " (.*)'$";
        break;
    case GameTriggerKind::Expression:
        trigger.pattern = "(?<who>\\w+) buys (?:a|an|the) (?P<item>\\w+) for " + id + " gold";
        break;
    }
    return trigger;
}

std::string game_firing_line(std::size_t n) {
    const std::string id = std::to_string(n);
    switch (game_trigger_kind(n)) {
    case GameTriggerKind::Literal:
        return "Suddenly the crimson wyrm " + id + " breathes fire at you!";
    case GameTriggerKind::Wildcard:
        return "Dagny tells you 'code " + id + " meet me at the inn'";
    case GameTriggerKind::Expression:
        return "Gorm buys a sword for " + id + " gold.";
    }
    // The switch returns for each enumerator, so this only gives the function a result on the
    // remaining path.
    return {};
}

tarvex_records::server_config::CreateTrigger game_trigger_action(std::size_t n) {
    GameTrigger trigger = game_trigger(n);
    // Pattern and command are moved out while the name is copied; each member is used once, so the
    // moves don't affect one another.
    return {.definition = {.patterns = std::vector<std::string>{std::move(trigger.pattern)},
                           .script = std::move(trigger.command)},
            .creator = {},
            .name = SharedText(trigger.name),
            .isolate = std::nullopt};
}

bool add_game_triggers(automation::AutomationRegistry& registry, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        GameTrigger trigger = game_trigger(n);
        const automation::TriggerPayload payload{
            .body = {automation::AutomationBody::Template{SharedText(trigger.command)}},
            .name = SharedText(trigger.name),
            .patterns = std::make_shared<const std::vector<std::string>>(
                std::vector<std::string>{std::move(trigger.pattern)})};
        // The first refused trigger ends the filling, and those inserted before it stay in the
        // registry.
        if (!automation::registry_insert_trigger(registry, payload)) return false;
    }
    return true;
}

bool add_template_triggers(automation::AutomationRegistry& registry, std::size_t count) {
    for (std::size_t n = 0; n < count; ++n) {
        const automation::TriggerPayload payload{
            .body = {automation::AutomationBody::Template{
                SharedText("say $1 " + std::to_string(n) + ";grin")}},
            .name = SharedText("t" + std::to_string(n)),
            .patterns = std::make_shared<const std::vector<std::string>>(
                std::vector<std::string>{trigger_pattern(n)})};
        if (!automation::registry_insert_trigger(registry, payload)) return false;
    }
    return true;
}

std::vector<SharedLine> trigger_test_lines(std::size_t count, std::size_t triggers,
                                           std::size_t matching_every) {
    std::vector<SharedLine> lines;
    lines.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string text = i % matching_every == 0 && triggers > 0
                                     ? matching_line(i / matching_every * 37 % triggers)
                                     : ordinary_line(i);
        lines.push_back(std::make_shared<const StyledLine>(StyledLine{.text = text}));
    }
    return lines;
}

} // namespace tarvex_bench
