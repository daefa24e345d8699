/*
 * Assembles the widgets extension for an isolate: its operations in a fixed order, its script
 * entry module and the hook that fills the isolate's op state. The factory keeps the session's
 * registry and mapper and makes a new extension from copies on each call; that extension holds its
 * own pair until the hook puts them into the state. Operations declared in several groups are
 * matched to one name table, which alone decides their order.
 */
#include "extension/widgets_extension.hpp"

#include "extension/builder_ops.hpp"
#include "extension/editor_ops.hpp"
#include "extension/element_ops.hpp"
#include "extension/widget_ops.hpp"
#include "extension/widgets_state.hpp"
#include "resources/embedded_table.hpp"
#include "runtime/op_state.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>

extern "C" const TarvexEmbeddedEntry tarvex_widgets_entry_sources[];
extern "C" const std::uint64_t tarvex_widgets_entry_sources_count;

namespace tarvex_widgets::extension {
namespace {

using tarvex_jsrt::runtime::OpDecl;

// Every name needs a declaration of exactly that name in one of the four groups gathered below,
// and a declaration not listed here is left out of the extension. The array size has to change
// with the list: a size larger than the number of names leaves empty entries at the end, which
// match no operation.
constexpr std::array<std::string_view, 21> kOpNames = {
    "op_tarvex_widget_create",
    "op_tarvex_widget_remove",
    "op_tarvex_widget_set_enabled",
    "op_tarvex_widget_list",
    "op_tarvex_widget_exists",
    "op_tarvex_widget_isolate_token",
    "op_tarvex_widget_build_element_list",
    "op_tarvex_widget_push_element",
    "op_tarvex_widget_build_column",
    "op_tarvex_widget_build_container",
    "op_tarvex_widget_build_row",
    "op_tarvex_widget_build_stack",
    "op_tarvex_widget_build_text",
    "op_tarvex_widget_build_progress_bar",
    "op_tarvex_widget_build_button",
    "op_tarvex_widget_build_scrollable",
    "op_tarvex_widget_build_markdown",
    "op_tarvex_widget_build_modal",
    "op_tarvex_widget_build_text_editor",
    "op_tarvex_widget_build_map_view",
    "op_tarvex_widget_extract_markdown_links",
};

std::vector<OpDecl> ops_in_table_order() {
    std::vector<OpDecl> all = registry_ops();
    for (auto* group : {&element_ops, &builder_ops, &editor_ops}) {
        for (OpDecl& decl : (*group)())
            all.push_back(std::move(decl));
    }
    std::vector<OpDecl> ordered;
    ordered.reserve(kOpNames.size());
    for (std::string_view name : kOpNames) {
        auto found = std::find_if(all.begin(), all.end(),
                                  [&](const OpDecl& decl) { return decl.name == name; });
        assert(found != all.end() && "a widget operation is not built");
        // The declaration is moved out of `all`, so a name may stand in the table only once.
        ordered.push_back(std::move(*found));
    }
    return ordered;
}

} // namespace

std::string_view widgets_entry_source() {
    for (const auto& file : tarvex_platform::resources::embedded_table_files(
             tarvex_widgets_entry_sources, tarvex_widgets_entry_sources_count)) {
        // The table names the file without the "ext:" prefix that `kWidgetsEntrySpecifier`
        // carries, so the two strings are not interchangeable.
        if (file.name == "tarvex_widgets/widgets.ts") return file.contents;
    }
    assert(false && "the widgets entry module is missing from the build");
    return {};
}

std::span<const std::string_view> widgets_op_names() { return kOpNames; }

void widgets_op_state_init(tarvex_jsrt::runtime::OpState& state, const widget::WidgetRoot& root,
                           const tarvex_core::session::runtime::SharedMapper& mapper) {
    state.put(WidgetsRegistry{root});
    state.put(WidgetsMapper{mapper});
    // Each isolate gets a new list, because the ids in it are slots of that isolate's own callback
    // table.
    state.put(WidgetsCallbackReleases{});
    state.put(WidgetsBuilding{});
}

tarvex_jsrt::runtime::Extension
widgets_extension_init(widget::WidgetRoot root,
                       tarvex_core::session::runtime::SharedMapper mapper) {
    return tarvex_jsrt::runtime::Extension{
        .name = std::string(kWidgetsExtensionName),
        .ops = ops_in_table_order(),
        .modules = {{std::string(kWidgetsEntrySpecifier), std::string(widgets_entry_source())}},
        .entry_module = std::string(kWidgetsEntrySpecifier),
        .initialise_state =
            [root = std::move(root),
             mapper = std::move(mapper)](tarvex_jsrt::runtime::OpState& state) {
                widgets_op_state_init(state, root, mapper);
            },
    };
}

tarvex_engine::ExtensionFactory
widgets_extension_factory(widget::WidgetRoot root,
                          tarvex_core::session::runtime::SharedMapper mapper) {
    return [root = std::move(root), mapper = std::move(mapper)] {
        std::vector<tarvex_jsrt::runtime::Extension> extensions;
        // Copies, not moves: the captures must stay intact for the next isolate the factory is
        // called for.
        extensions.push_back(widgets_extension_init(root, mapper));
        return extensions;
    };
}

} // namespace tarvex_widgets::extension
