#include "windows/automations/session_store/view.hpp"

#include "blocks/page_heading.hpp"
#include "blocks/page_parts.hpp"
#include "blocks/small_text.hpp"
#include "blocks/value_tree_rows.hpp"
#include "variant/overloaded.hpp"
#include "windows/automations/view_parts.hpp"

#include <fmt/format.h>

namespace tarvex_ui::windows::automations::session_store {
namespace {

namespace metrics = tarvex_theme::look;
namespace catalogue = tarvex_core::session::runtime::catalogue;
namespace runtime_automations = components::runtime_automations;
using blocks::StatusKind;
using tarvex_platform::variant::Overloaded;

constexpr std::size_t kShownSamples = 5;
constexpr std::size_t kDeclarationLines = 6;

element::Font mono() { return element::Font::with_family(std::string(metrics::kMonoFontFamily)); }

std::string_view kind_text(catalogue::CatalogueKind kind) {
    switch (kind) {
    case catalogue::CatalogueKind::State:
        return "state";
    case catalogue::CatalogueKind::Event:
        return "event";
    case catalogue::CatalogueKind::Procedure:
        return "procedure";
    }
    return "state";
}

std::string_view status_label(bool declared, bool confirmed) {
    if (declared) return confirmed ? "declared" : "declared \u00b7 not seen this session";
    return confirmed ? "created at runtime" : "observed \u00b7 undeclared";
}

Element header(const blocks::BlockLook& look) {
    return element::column<Message>(
               {element::text("Session Store")
                    .size(metrics::kPageTitleTextSize)
                    .font(element::Font{.family = std::string(metrics::kTitleFontFamily),
                                        .weight = element::FontWeight::Light}),
                body_text("A live view of state updates, events, and messages published in this "
                          "session",
                          look.muted),
                element::horizontal_rule(1).style(look.styles.rule)})
        .spacing(10);
}

Element published_section(const State& state, const catalogue::CatalogueSnapshot& snapshot) {
    const blocks::BlockLook& look = state.look->blocks;
    auto section =
        element::column<Message>({blocks::small_text(look, "Published state")}).spacing(8);
    if (snapshot.published.empty()) {
        section.push(body_text("Nothing is published yet. State appears here the moment a script "
                               "or package sets it.",
                               look.muted));
        return section;
    }
    const blocks::ValueTreeRows<Message> tree{.look = look,
                                              .toggled = state.from_session.toggled_value_nodes,
                                              .toggle = [](std::string key) {
                                                  return Message(
                                                      Session{ToggleParamNode{std::move(key)}});
                                              }};
    for (const catalogue::StoreRootSummary& root : snapshot.published) {
        section.push(
            element::row<Message>({element::text(root.name).size(14).font(mono()),
                                   element::horizontal_space(),
                                   body_text(fmt::format("{} entries \u00b7 {}", root.entries,
                                                         byte_size_text(root.bytes)),
                                             look.faint, 12)})
                .spacing(8)
                .align_y(element::Alignment::Center));
        auto rows = element::column<Message>().spacing(2);
        blocks::value_tree_rows(tree, rows, root.name, "", std::nullopt, root.value, 0);
        section.push(rows);
    }
    return section;
}

Element entry_card(const State& state, const catalogue::CatalogueEntryView& entry) {
    const blocks::BlockLook& look = state.look->blocks;
    auto head =
        element::row<Message>(
            {blocks::caption_text<Message>(look, std::string(kind_text(entry.kind))),
             element::text(entry.name.str()).size(13).font(mono()),
             body_text(std::string(status_label(entry.declared, entry.confirmed)), look.faint, 11)})
            .spacing(8)
            .align_y(element::Alignment::Center);
    if (entry.export_name)
        head.push(body_text(entry.export_name->str(), look.faint, 11).font(mono()));
    if (entry.count != 0) {
        head.push(element::horizontal_space());
        head.push(body_text(fmt::format("\u00d7{}", entry.count), look.muted, 11));
    }
    auto card = element::column<Message>({head}).spacing(4);
    if (entry.shape_text) {
        card.push(body_text("shape: " + *entry.shape_text, look.muted, 11).font(mono()));
    }
    if (entry.declared_text) {
        card.push(
            body_text("declared: " + declaration_lines(entry.declared_text->view()), look.faint, 11)
                .font(mono()));
    }
    const std::size_t shown = std::min(entry.samples.size(), kShownSamples);
    for (std::size_t i = 0; i < shown; ++i) {
        const catalogue::CatalogueSample& sample = *entry.samples[entry.samples.size() - 1 - i];
        std::string meta = fmt::format(
            "{} \u00b7 {}", sample_age_text(state.from_session.snapshot_received_at_ms, sample.at),
            sample.sender.str());
        if (sample.truncated) meta += " \u00b7 truncated";
        card.push(element::row<Message>(
                      {body_text(std::move(meta), look.faint, 11).width(element::fixed(190)),
                       element::text(sample.payload).size(11).font(mono())})
                      .spacing(8));
    }
    return element::container<Message>(card)
        .padding(element::Padding::axes(8, 10))
        .style(look.menu);
}

Element catalogue_section(const State& state, const catalogue::CatalogueSnapshot& snapshot) {
    const blocks::BlockLook& look = state.look->blocks;
    auto section = element::column<Message>({blocks::small_text(look, "State, events & messages")})
                       .spacing(10);
    if (snapshot.entries.empty()) {
        section.push(body_text("No interop handles seen yet. Declared handles, emitted events, and "
                               "posted messages all appear here.",
                               look.muted));
        return section;
    }
    std::optional<std::string_view> producer;
    for (const catalogue::CatalogueEntryView& entry : snapshot.entries) {
        if (producer != entry.producer.view()) {
            producer = entry.producer.view();
            section.push(element::container<Message>(
                             body_text(entry.producer.str(), look.muted).font(mono()))
                             .padding(element::Padding::sides(8, 0, 0, 0)));
        }
        section.push(entry_card(state, entry));
    }
    return section;
}

std::string source_text(std::string_view owner) {
    constexpr std::string_view kModule = "module:";
    constexpr std::string_view kPackage = "package:";
    if (owner.starts_with(kModule)) return fmt::format("module {}", owner.substr(kModule.size()));
    if (owner.starts_with(kPackage)) {
        const std::string_view rest = owner.substr(kPackage.size());
        const std::size_t slash = rest.rfind('/');
        return fmt::format("package {}",
                           slash == std::string_view::npos ? rest : rest.substr(slash + 1));
    }
    return std::string(owner);
}

std::optional<Message> open_owner(std::string_view owner) {
    constexpr std::string_view kModule = "module:";
    constexpr std::string_view kPackage = "package:";
    if (owner.starts_with(kModule))
        return Navigate{SelectModule{std::string(owner.substr(kModule.size()))}};
    if (owner.starts_with(kPackage)) {
        return Navigate{OpenInstalledPackage{std::string(owner.substr(kPackage.size()))}};
    }
    return std::nullopt;
}

std::pair<std::string, std::string> action_of(const runtime_automations::EntryBody& body) {
    return std::visit(
        Overloaded{
            [](const tarvex_core::session::runtime::automation::CatalogueNotice::TextBody& text) {
                return std::pair<std::string, std::string>("Sends", text.text.str());
            },
            [](const tarvex_core::session::runtime::automation::CatalogueNotice::FunctionBody&
                   script) {
                if (script.display_source) {
                    return std::pair<std::string, std::string>("Script",
                                                               script.display_source->str());
                }
                return std::pair<std::string, std::string>(
                    "Script", "(JavaScript handler \u2014 source not available)");
            },
            [](const runtime_automations::NothingBody&) {
                return std::pair<std::string, std::string>("Does", "(nothing)");
            },
        },
        body);
}

Element mono_box(const blocks::BlockLook& look, std::string text) {
    return element::container<Message>(element::text(std::move(text)).size(12).font(mono()))
        .padding(10)
        .style(look.card);
}

} // namespace

std::string byte_size_text(std::uint64_t bytes) {
    constexpr std::uint64_t kKiB = 1024;
    constexpr std::uint64_t kMiB = kKiB * kKiB;
    if (bytes < kKiB) return fmt::format("{} B", bytes);
    if (bytes < kMiB) return fmt::format("{:.1f} KiB", static_cast<double>(bytes) / kKiB);
    return fmt::format("{:.1f} MiB", static_cast<double>(bytes) / kMiB);
}

std::string sample_age_text(std::uint64_t now_ms, std::uint64_t at_ms) {
    constexpr std::uint64_t kJustNow = 3000;
    constexpr std::uint64_t kSecondsUpTo = 100'000;
    constexpr std::uint64_t kMinutesUpTo = 6'000'000;
    const std::uint64_t age = at_ms > now_ms ? 0 : now_ms - at_ms;
    if (now_ms == 0 || age < kJustNow) return "just now";
    if (age < kSecondsUpTo) return fmt::format("{}s ago", age / 1000);
    if (age < kMinutesUpTo) return fmt::format("{}m ago", age / 60'000);
    return fmt::format("{}h ago", age / 3'600'000);
}

std::string declaration_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    std::string joined;
    for (std::size_t i = 0; i < lines.size() && i < kDeclarationLines; ++i) {
        if (i > 0) joined += '\n';
        joined += lines[i];
    }
    if (lines.size() > kDeclarationLines) joined += " \u2026";
    return joined;
}

Element session_store_view(const State& state) {
    const blocks::BlockLook& look = state.look->blocks;
    auto page = element::column<Message>({header(look)}).spacing(24);
    if (!state.from_session.snapshot) {
        page.push(body_text("Waiting for the session's first snapshot\u2026", look.muted));
        return blocks::page_container(page);
    }
    page.push(published_section(state, *state.from_session.snapshot));
    page.push(catalogue_section(state, *state.from_session.snapshot));
    return blocks::page_container(page);
}

Element script_automation_view(const State& state, const ScriptAutomationPage& page) {
    const blocks::BlockLook& look = state.look->blocks;
    const runtime_automations::CreatorAutomations* owner =
        runtime_automations::find_item_by_ref(state.from_session.item_map, page.owner);
    const runtime_automations::RuntimeAutomationEntry* entry = nullptr;
    if (owner && page.kind <= 1) {
        const auto& entries = page.kind == 0 ? owner->aliases : owner->triggers;
        if (const auto found = entries.find(page.name); found != entries.end())
            entry = &found->second;
    }
    if (!entry) {
        return blocks::page_container(element::column<Message>(
            {body_text(fmt::format("{} is no longer available.", page.name), look.muted)}));
    }
    const std::string_view kind_word = page.kind == 0 ? "alias" : "trigger";
    const std::string source = source_text(page.owner);
    auto column =
        element::column<Message>(
            {blocks::page_heading<Message>(
                 look,
                 {.status = entry->enabled ? StatusKind::Ok : StatusKind::Inactive,
                  .title = page.name,
                  .caption = fmt::format("Read-only {} \u00b7 created by {}", kind_word, source),
                  .trailing =
                      blocks::caption_text<Message>(look, entry->enabled ? "Enabled" : "Disabled"),
                  .action = std::nullopt}),
             body_text("Created and managed by its package or module \u2014 it can't be "
                       "edited or toggled here.",
                       look.muted)})
            .spacing(metrics::kBlockSpacing);
    if (std::optional<Message> open = open_owner(page.owner)) {
        column.push(element::button<Message>(element::text("Open " + source).size(12))
                        .id("automations-readonly-open-owner")
                        .padding(element::Padding::axes(5, 10))
                        .style(look.styles.secondary)
                        .on_press(std::move(*open)));
    }
    const std::string pattern = entry->patterns.str();
    column.push(element::column<Message>({blocks::small_text(look, "Pattern"),
                                          mono_box(look, pattern.empty() ? "(none)" : pattern)})
                    .spacing(6));
    auto [label, value] = action_of(entry->body);
    column.push(element::column<Message>(
                    {blocks::small_text(look, label), mono_box(look, std::move(value))})
                    .spacing(6));
    return blocks::page_container(column);
}

} // namespace tarvex_ui::windows::automations::session_store
