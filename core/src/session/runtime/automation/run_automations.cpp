/*
 * Runs lines, prompts and commands through the registry's triggers and aliases. An entry refreshes
 * the matchers it needs, then process_line_automations turns matching pattern numbers into list
 * positions and fires the automations found there. Template commands run at once, one level
 * deeper, through the aliases; script calls, removals, echoes and sends are queued. Because a pass
 * changes counts and flags but not the lists themselves, positions and references stay valid while
 * it runs.
 */
#include "session/runtime/automation/run_automations.hpp"

#include "automations/isolate_token.hpp"
#include "logging/log.hpp"
#include "session/runtime/automation/limits.hpp"
#include "session/runtime/automation/template_body.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

namespace tarvex_core::session::runtime::automation {
namespace {

namespace logging = tarvex_platform::logging;
using tarvex_platform::Error;

constexpr logging::Target kLog{"tarvex_core::session::runtime::automation"};

constexpr std::string_view kDepthMessage =
    "Script processor bailing, depth limit reached. Do you have an alias that triggers itself?";

template <typename Registry> auto& automations_of(Registry& registry, AutomationKind kind) {
    return kind == AutomationKind::Alias ? registry.aliases : registry.triggers;
}

// A failed rebuild is told to the user once; until the kind changes again its matchers match
// nothing, since the old ones number automations that may be gone.
// `kind` names the automations in the plural ("triggers", "aliases").
void report_rebuild_failure(ActionQueue& actions, std::string_view kind, const Error& error) {
    logging::warn(kLog, "rebuilding the {} matcher failed: {}", kind, error.full_text());
    actions.push_back(action::Echo{
        .text = SharedText(fmt::format("Error rebuilding the {} matcher; {} are off until they "
                                       "change: {}",
                                       kind, kind, error.short_text()))});
}

void refresh_trigger_matchers(AutomationRegistry& registry, ActionQueue& actions) {
    // A failed rebuild leaves the dirty flag set, so the failure flag is what holds back another
    // attempt on the next line.
    if (!registry.triggers_dirty || registry.trigger_rebuild_failed) return;
    std::vector<matcher::TriggerPatterns> views;
    views.reserve(registry.triggers.size());
    // Disabled triggers are included and list order is kept: the matchers report positions in this
    // list, and enabling a trigger later does not rebuild them.
    for (const RuntimeAutomation& trigger : registry.triggers) {
        views.push_back({.patterns = trigger.patterns,
                         .raw_patterns = trigger.raw_patterns,
                         .prompt = trigger.prompt,
                         .has_line_limit = trigger.line_limit.has_value()});
    }
    Result<matcher::TriggerMatchers> built = matcher::build_trigger_matchers(views);
    if (!built) {
        // Old matchers could hold positions that no longer fit the list, so they are emptied
        // before the error is reported.
        registry.trigger_matchers = {};
        registry.trigger_rebuild_failed = true;
        report_rebuild_failure(actions, "triggers", built.error());
        return;
    }
    registry.trigger_matchers = std::move(*built);
    registry.triggers_dirty = false;
}

void refresh_alias_matcher(AutomationRegistry& registry, ActionQueue& actions) {
    if (!registry.aliases_dirty || registry.alias_rebuild_failed) return;
    // The spans borrow the aliases' pattern vectors, which must stay unchanged until the build
    // returns.
    std::vector<std::span<const Regex>> views;
    views.reserve(registry.aliases.size());
    for (const RuntimeAutomation& alias : registry.aliases)
        views.emplace_back(alias.patterns);
    Result<matcher::AutomationMatcher> built = matcher::build_alias_matcher(views);
    if (!built) {
        registry.alias_matcher = {};
        registry.alias_rebuild_failed = true;
        report_rebuild_failure(actions, "aliases", built.error());
        return;
    }
    registry.alias_matcher = std::move(*built);
    registry.aliases_dirty = false;
}

// The automation stays in its list until the queued action is carried out. Erasing it here would
// shift the positions the running pass still uses and invalidate the reference held by fire.
void queue_removal(ActionQueue& actions, const RuntimeAutomation& automation) {
    if (automation.is_alias) {
        actions.push_back(action::RemoveAlias{.creator = automation.creator,
                                              .name = SharedText(automation.name),
                                              .isolate = automation.isolate});
        return;
    }
    actions.push_back(action::RemoveTrigger{.creator = automation.creator,
                                            .name = SharedText(automation.name),
                                            .isolate = automation.isolate});
}

CaptureList capture_list(std::vector<matcher::CaptureGroup> groups) {
    // The list is shared because queued script actions need the captures after the pass has
    // returned.
    auto list = std::make_shared<std::vector<CallbackArgument>>();
    list->reserve(groups.size());
    for (matcher::CaptureGroup& group : groups) {
        list->emplace_back(std::move(group.text), std::move(group.name));
    }
    return list;
}

// One pass at work: the registry it reads, the queue it fills and the text it matches.
struct PassContext {
    AutomationRegistry& registry;
    ActionQueue& actions;
    const AutomationPass& pass;
};

// Expands the whole template first, then runs the resulting commands in order. The first error
// stops the rest and goes back up to the outermost caller.
Result<void> run_template(const PassContext& context, const AutomationBody::Template& body,
                          const CaptureList& captures) {
    const AutomationPass& pass = context.pass;
    // The separator may change between passes, never during one: take it now.
    const SharedText separator = context.registry.command_separator;
    const std::vector<std::string> commands =
        template_commands(body.text.view(), *captures, separator.view());
    // Marks the matched command as handled before its replacements run, even when the template
    // gives no commands. Trigger passes carry no flag, as they have no command to hold back.
    if (pass.captured) pass.captured->store(true);
    for (const std::string& command : commands) {
        // The increased depth bounds recursion: a template fired at depth 100 runs its commands at
        // 101, which process_line_automations rejects.
        Result<void> ran =
            registry_process_command(context.registry, context.actions, command, pass.depth + 1);
        if (!ran) return ran;
    }
    return {};
}

Result<void> run_body(const PassContext& context, const RuntimeAutomation& automation,
                      const CaptureList& captures) {
    const AutomationPass& pass = context.pass;
    const AutomationBody::Variant& body = automation.body.value;
    if (const auto* text = std::get_if<AutomationBody::Template>(&body)) {
        return run_template(context, *text, captures);
    }
    if (const auto* script = std::get_if<AutomationBody::CompiledScript>(&body)) {
        // A script body is queued ahead of the matched command's SendUnlessCaptured action and
        // shares its flag. The flag is not set here, unlike for a template.
        context.actions.push_back(action::RunMatchCallback{.matches = captures,
                                                           .isolate = automation.isolate,
                                                           .callback_id = script->id,
                                                           .captured = pass.captured,
                                                           .depth = pass.depth + 1});
        return {};
    }
    const auto& handler = std::get<AutomationBody::Handler>(body);
    // The action carries its own copy of the lease, so the function's slot is still held if the
    // automation is removed before the callback runs.
    context.actions.push_back(action::RunScriptCallback{.payload = captures,
                                                        .isolate = automation.isolate,
                                                        .callback_id = handler.id,
                                                        .captured = pass.captured,
                                                        .depth = pass.depth + 1,
                                                        .lease = handler.lease});
    return {};
}

// A template of an isolate that may not send sends nothing; told once per automation.
bool refuses_template(const PassContext& context, RuntimeAutomation& automation) {
    // The refusal concerns template bodies alone; script bodies go on to run_body even when
    // send_refusal is set.
    if (!automation.send_refusal ||
        !std::holds_alternative<AutomationBody::Template>(automation.body.value)) {
        return false;
    }
    // Later matches are still refused, just without another message.
    if (automation.send_refusal_told) return true;
    automation.send_refusal_told = true;
    const std::string text =
        fmt::format("[package] {}: {} \"{}\" sent nothing \u2014 {}",
                    tarvex_records::automations::isolate_package_label(automation.isolate),
                    automation.is_alias ? "alias" : "trigger", automation.name,
                    automation.send_refusal->view());
    logging::warn(kLog, "{}", text);
    context.actions.push_back(action::Echo{.text = SharedText(text)});
    return true;
}

// Fires `automation`, whose pattern at `position` matched the pass's text.
Result<void> fire(const PassContext& context, RuntimeAutomation& automation, std::size_t position) {
    const std::string_view text = context.pass.text;
    // The matchers also hold disabled automations, so this check is what keeps them from firing.
    if (!automation.enabled) return {};
    const auto anti_matches = [&](const Regex& anti) { return anti.is_match(text); };
    // Anti-patterns are tested against the text of the current pass, which is the raw form during
    // a raw pass. One match stops the automation for this pass, and the fire is not counted.
    if (std::ranges::any_of(automation.anti_patterns, anti_matches)) return {};
    // The position counts within the list the matcher was built from, so the list must be chosen
    // by the pass's form; the other one could be shorter or hold a different pattern.
    const std::vector<Regex>& patterns =
        context.pass.form == LineForm::Raw ? automation.raw_patterns : automation.patterns;
    std::optional<std::vector<matcher::CaptureGroup>> groups = patterns[position].captures(text);
    // The set found it; a second run can still hit a match limit, which counts as no match.
    if (!groups) return {};
    // A refused template still counts as a fire, so with a fire limit of 1 its first match queues
    // the removal. For an alias the captured flag stays unset, so the matched command is not held
    // back.
    if (!refuses_template(context, automation)) {
        Result<void> ran = run_body(context, automation, capture_list(std::move(*groups)));
        if (!ran) return ran;
    }
    // The count rises after the body has run or been queued. A body that returns an error leaves
    // it unchanged, and nested fires of the same alias are counted before the outer one.
    ++automation.fire_count;
    // With a limit of 3, the third fire raises the count to 3 and queues the removal.
    if (automation.fire_limit && automation.fire_count >= *automation.fire_limit) {
        queue_removal(context.actions, automation);
    }
    return {};
}

// Runs after the line's passes, so a trigger with a line limit of 1 gets its chance to fire on
// that line before its removal is queued.
void count_line_limits(AutomationRegistry& registry, ActionQueue& actions) {
    for (std::size_t index : registry.trigger_matchers.line_limit_triggers) {
        RuntimeAutomation& trigger = registry.triggers[index];
        // Lines that arrive while a trigger is disabled do not use up its limit.
        if (!trigger.line_limit || !trigger.enabled) continue;
        ++trigger.line_count;
        // A trigger at its fire limit already had its removal queued by fire. With a line limit of
        // 5 and a fire limit of 1, a first fire on the fifth line meets both limits, and this test
        // avoids a second removal for that line.
        const bool fire_limit_reached =
            trigger.fire_limit && trigger.fire_count >= *trigger.fire_limit;
        if (trigger.line_count >= *trigger.line_limit && !fire_limit_reached) {
            queue_removal(actions, trigger);
        }
    }
}

Result<void> run_trigger_passes(AutomationRegistry& registry, ActionQueue& actions,
                                const StyledLine& line,
                                const matcher::AutomationMatcher& raw_matcher,
                                const matcher::AutomationMatcher& plain_matcher) {
    // The raw form goes first and the plain pass follows whatever matched, so a trigger with
    // matching patterns in both forms can fire twice for one line.
    if (line.raw) {
        Result<void> raw = process_line_automations(
            registry, actions, {.text = *line.raw, .matcher = &raw_matcher, .form = LineForm::Raw});
        if (!raw) return raw;
    }
    return process_line_automations(registry, actions,
                                    {.text = line.text, .matcher = &plain_matcher});
}

} // namespace

Result<void> process_line_automations(AutomationRegistry& registry, ActionQueue& actions,
                                      const AutomationPass& pass) {
    // Depth 100 still runs and 101 fails. The test comes before the empty-matcher return, so a
    // command nested too deeply fails even when there are no aliases.
    if (pass.depth > kMaxAutomationDepth) return std::unexpected(Error(std::string(kDepthMessage)));
    const matcher::AutomationMatcher& matcher = *pass.matcher;
    // Most sessions have no raw or prompt patterns, many none at all: no search to run.
    if (matcher.pattern_owners.empty()) return {};
    const std::vector<std::size_t> numbers = matcher.set.matches(pass.text);
    std::vector<RuntimeAutomation>& list = automations_of(registry, pass.kind);
    const PassContext context{.registry = registry, .actions = actions, .pass = pass};
    // Numbers ascend and each automation's patterns are numbered together, so each run of
    // numbers with one owner is one automation, met in registry order, led by its
    // lowest-numbered matching pattern.
    for (std::size_t at = 0; at < numbers.size();) {
        // Suppose the owners are {0, 0, 1}, the positions {0, 1, 0} and the matching numbers {1,
        // 2}. The first round fires list[0] with its pattern 1, the second list[1] with its
        // pattern 0.
        const std::size_t first = numbers[at];
        const std::size_t owner = matcher.pattern_owners[first];
        while (at < numbers.size() && matcher.pattern_owners[numbers[at]] == owner)
            ++at;
        Result<void> fired = fire(context, list[owner], matcher.pattern_positions[first]);
        if (!fired) return fired;
    }
    return {};
}

void registry_refresh_trigger_matchers(AutomationRegistry& registry, ActionQueue& actions) {
    refresh_trigger_matchers(registry, actions);
}

Result<void> registry_process_line(AutomationRegistry& registry, ActionQueue& actions,
                                   const SharedLine& line) {
    // Without triggers no line fires or counts; matchers left from removed ones are never read.
    if (registry.triggers.empty()) return {};
    refresh_trigger_matchers(registry, actions);
    const matcher::TriggerMatchers& matchers = registry.trigger_matchers;
    Result<void> ran = run_trigger_passes(registry, actions, *line, matchers.raw, matchers.plain);
    if (!ran) return ran;
    // Counted once per complete line, however many forms were matched; an error in a pass leaves
    // the line uncounted.
    count_line_limits(registry, actions);
    return {};
}

// There is no early return for an empty trigger list, because the commit below must be queued even
// when nothing can fire. Prompts do not count towards line limits.
Result<void> registry_process_partial_line(AutomationRegistry& registry, ActionQueue& actions,
                                           const SharedLine& line) {
    refresh_trigger_matchers(registry, actions);
    const matcher::TriggerMatchers& matchers = registry.trigger_matchers;
    Result<void> ran =
        run_trigger_passes(registry, actions, *line, matchers.prompt_raw, matchers.prompt);
    if (!ran) return ran;
    // Queued behind whatever the triggers queued for this prompt, and skipped when a pass fails.
    actions.push_back(action::CommitPartialLine{.line = line});
    return {};
}

Result<void> registry_process_command_input(AutomationRegistry& registry, ActionQueue& actions,
                                            std::string_view command) {
    return registry_process_command(registry, actions, command, 0);
}

Result<void> registry_process_command(AutomationRegistry& registry, ActionQueue& actions,
                                      std::string_view command, std::uint32_t depth) {
    // In a nested run this does nothing: the outer command has already refreshed the aliases and
    // passes only queue changes. The matcher an outer alias pass is reading is therefore not
    // replaced under it.
    refresh_alias_matcher(registry, actions);
    // Every command gets its own flag, so a nested command that is captured does not mark the
    // outer one.
    SharedFlag captured = std::make_shared<std::atomic<bool>>(false);
    Result<void> ran = process_line_automations(registry, actions,
                                                {.text = command,
                                                 .depth = depth,
                                                 .matcher = &registry.alias_matcher,
                                                 .kind = AutomationKind::Alias,
                                                 .captured = captured});
    if (!ran) return ran;
    // Queued even if a template has already set the flag, since queued scripts share it and the
    // decision has to wait for them. If alias "go" has the template "n" and nothing matches "n",
    // the queue receives "n" with an unset flag, then "go" with a set one.
    actions.push_back(
        action::SendUnlessCaptured{.captured = std::move(captured), .text = SharedText(command)});
    return {};
}

} // namespace tarvex_core::session::runtime::automation
