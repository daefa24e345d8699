#include "windows/automations/item_editor/pattern_checks.hpp"

#include "variant/overloaded.hpp"

#include <algorithm>

namespace tarvex_ui::windows::automations::item_editor {
namespace {

using tarvex_platform::variant::Overloaded;

CompiledPattern compiled(std::string text) {
    auto regex = Regex::compile(text);
    CompiledPattern pattern{.text = std::move(text), .regex = std::nullopt, .compiles = false};
    if (regex) {
        pattern.regex = std::move(*regex);
        pattern.compiles = true;
    } else {
        pattern.reason = regex.error().short_text();
    }
    return pattern;
}

// The compiled form of `text`: taken over from the previous checks when they had it.
CompiledPattern reuse_or_compile(std::vector<CompiledPattern>& previous, const std::string& text) {
    const auto found = std::ranges::find(previous, text, &CompiledPattern::text);
    if (found == previous.end()) return compiled(text);
    CompiledPattern taken = std::move(*found);
    previous.erase(found);
    return taken;
}

// The pane's verdict for a pattern that does not compile; `row` (counted from 1) names the
// trigger row when there are several.
TestVerdict invalid(const CompiledPattern& pattern, std::optional<std::size_t> row) {
    std::string detail =
        row ? "Pattern " + std::to_string(*row) + ": " + pattern.reason : pattern.reason;
    return {.text = "Invalid pattern", .kind = StatusKind::Error, .detail = std::move(detail)};
}

bool found_in(const CompiledPattern& pattern, std::string_view sample) {
    return pattern.regex && pattern.regex->is_match(sample);
}

TestVerdict command_verdict(const CompiledPattern& pattern, std::string_view sample) {
    if (pattern.text.empty()) return {"Enter a pattern", StatusKind::Inactive};
    if (!pattern.compiles) return invalid(pattern, std::nullopt);
    if (sample.empty()) return {"Enter a command", StatusKind::Inactive};
    if (found_in(pattern, sample)) return {"Matches", StatusKind::Ok};
    return {"No match", StatusKind::Inactive};
}

StatusKind row_dot(const CompiledPattern& pattern, std::string_view sample) {
    if (pattern.text.empty()) return StatusKind::Inactive;
    if (!pattern.compiles) return StatusKind::Error;
    if (sample.empty()) return StatusKind::Inactive;
    return found_in(pattern, sample) ? StatusKind::Ok : StatusKind::Inactive;
}

// A trigger fires when every non-empty match row is found in the line and no anti-match row
// is; raw rows are tested like match rows here.
TestVerdict line_verdict(const std::vector<PatternRow>& rows,
                         const std::vector<CompiledPattern>& compiled_rows,
                         std::string_view sample) {
    bool walked = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].text.empty()) continue;
        const CompiledPattern& pattern = compiled_rows[i];
        if (!pattern.compiles) {
            return invalid(pattern, rows.size() > 1 ? std::optional(i + 1) : std::nullopt);
        }
        walked = true;
        const bool found = found_in(pattern, sample);
        const bool wanted = rows[i].kind != PatternKind::AntiMatch;
        if (found != wanted) return {"No match", StatusKind::Inactive};
    }
    if (walked && !sample.empty()) return {"Would fire", StatusKind::Ok};
    return {"Enter a line", StatusKind::Inactive};
}

void refresh_rows(PatternChecks& checks, const std::vector<PatternRow>& rows,
                  std::string_view sample) {
    std::vector<CompiledPattern> previous = std::move(checks.rows);
    checks.rows.clear();
    checks.row_status.clear();
    checks.invalid_row = false;
    for (const PatternRow& row : rows) {
        checks.rows.push_back(reuse_or_compile(previous, row.text));
        const CompiledPattern& pattern = checks.rows.back();
        checks.row_status.push_back(row_dot(pattern, sample));
        if (!pattern.text.empty() && !pattern.compiles) checks.invalid_row = true;
    }
    checks.verdict = line_verdict(rows, checks.rows, sample);
}

} // namespace

ItemKind ItemEditorPage::kind() const {
    return std::visit(Overloaded{
                          [](const AliasFields&) { return ItemKind::Alias; },
                          [](const TriggerFields&) { return ItemKind::Trigger; },
                          [](const HotkeyFields&) { return ItemKind::Hotkey; },
                      },
                      fields);
}

void refresh_checks(ItemEditorPage& page, std::string_view sample) {
    PatternChecks& checks = page.checks;
    std::visit(
        Overloaded{
            [&](const AliasFields& alias) {
                if (checks.alias.text != alias.pattern || checks.alias.text.empty()) {
                    checks.alias = compiled(alias.pattern);
                }
                checks.verdict = command_verdict(checks.alias, sample);
            },
            [&](const TriggerFields& trigger) { refresh_rows(checks, trigger.rows, sample); },
            [&](const HotkeyFields&) { checks = PatternChecks{}; },
        },
        page.fields);
}

} // namespace tarvex_ui::windows::automations::item_editor
