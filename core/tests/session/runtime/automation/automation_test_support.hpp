/*
 * Builds the values automation tests pass to a registry and turns the queue it fills into strings
 * that can be compared as a whole. The payload helpers take an owner and copy its isolate and
 * creator into the payload, so one owner value can serve triggers and aliases alike. Pattern lists
 * travel as shared immutable vectors. Reading the queue also empties it, so a test that reads
 * after every step sees just what that step queued.
 */
#pragma once

#include "session/runtime/automation/automation_registry.hpp"
#include "session/runtime/runtime_action.hpp"
#include "session/styled_line.hpp"

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Builders shared by the automation tests: registries, owners, payloads, and the queue read
// back as short texts.
namespace tarvex_core::session::runtime::automation::testing_support {

inline AutomationRegistry make_registry(std::string_view separator = ";") {
    return AutomationRegistry(SharedText(separator));
}

inline SharedTexts texts(std::initializer_list<std::string> items) {
    // The initializer list's storage ends with the calling expression, so the strings are copied
    // into a vector that the payload then co-owns.
    return std::make_shared<const std::vector<std::string>>(items);
}

inline AutomationOwner user_owner() { return {}; }

inline AutomationOwner package_owner() {
    // Isolate and creator must name the same package; a payload built from this owner takes both
    // halves.
    return {
        .isolate = {IsolateId::Package{SharedText("ann"), SharedText("util"), SharedText("1.0.0")}},
        .creator = {tarvex_records::automations::Creator::Package{"ann", "util", "1.0.0"}}};
}

// The defaulted owner is bound by reference to a temporary that lives until the call ends, which
// suffices because its fields are copied into the result.
inline TriggerPayload trigger_payload(std::string_view name, SharedTexts patterns,
                                      std::string_view body,
                                      const AutomationOwner& owner = user_owner()) {
    return {.body = {AutomationBody::Template{SharedText(body)}},
            .isolate = owner.isolate,
            .creator = owner.creator,
            .name = SharedText(name),
            .patterns = std::move(patterns)};
}

inline AliasPayload alias_payload(std::string_view name, SharedTexts patterns,
                                  const AutomationOwner& owner = user_owner()) {
    return {.isolate = owner.isolate,
            .creator = owner.creator,
            .name = SharedText(name),
            .patterns = std::move(patterns)};
}

inline std::string joined_captures(const std::vector<CallbackArgument>& captures) {
    std::string joined;
    for (const CallbackArgument& capture : captures) {
        // The bar is added once something has been joined, so an empty capture in the middle shows
        // ("a", "", "c" gives "a||c") but leading empty ones vanish ("", "a" gives "a").
        if (!joined.empty()) joined += '|';
        joined += capture.first;
    }
    return joined;
}

/// Each queued action as a short text, emptying the queue: "send look" (or "send! look" when
/// its cell is set), "remove trigger t", "body 7 depth 1: orc|x", "handler 7 depth 1: ...",
/// "commit prompt", "echo ...".
inline std::vector<std::string> take_actions(ActionQueue& actions) {
    std::vector<std::string> described;
    for (const RuntimeAction& queued : actions) {
        if (const auto* send = std::get_if<action::SendUnlessCaptured>(&queued)) {
            // The cell is read here, not when the send was queued, so the mark reflects any change
            // made to it in between.
            described.push_back((send->captured->load() ? "send! " : "send ") + send->text.str());
        } else if (const auto* body = action_if<action::RunMatchCallback>(queued)) {
            described.push_back("body " + std::to_string(body->callback_id) + " depth " +
                                std::to_string(body->depth) + ": " +
                                joined_captures(*body->matches));
        } else if (const auto* handler = action_if<action::RunScriptCallback>(queued)) {
            described.push_back("handler " + std::to_string(handler->callback_id) + " depth " +
                                std::to_string(handler->depth) + ": " +
                                joined_captures(*handler->payload));
        } else if (const auto* trigger = action_if<action::RemoveTrigger>(queued)) {
            described.push_back("remove trigger " + trigger->name.str());
        } else if (const auto* alias = action_if<action::RemoveAlias>(queued)) {
            described.push_back("remove alias " + alias->name.str());
        } else if (const auto* prompt = std::get_if<action::CommitPartialLine>(&queued)) {
            described.push_back("commit " + prompt->line->text);
        } else if (const auto* echo = std::get_if<action::Echo>(&queued)) {
            described.push_back("echo " + echo->text.str());
        } else {
            // Kinds without a branch above are shown by name alone, so an unexpected action still
            // makes a comparison fail instead of disappearing.
            described.push_back(std::string(runtime_action_name(queued)));
        }
    }
    actions.clear();
    return described;
}

/// The names of the list, in order.
inline std::vector<std::string> names_of(const std::vector<RuntimeAutomation>& list) {
    std::vector<std::string> names;
    for (const RuntimeAutomation& automation : list)
        names.push_back(automation.name);
    return names;
}

// Leaving out the raw text gives a line with no raw form, which differs from one whose raw form is
// empty.
inline SharedLine line_of(std::string_view text, std::optional<std::string> raw = std::nullopt) {
    return std::make_shared<const StyledLine>(
        StyledLine{.text = std::string(text), .raw = std::move(raw)});
}

} // namespace tarvex_core::session::runtime::automation::testing_support
