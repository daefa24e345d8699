#include "windows/automations/navigation/update.hpp"

#include "windows/automations/context.hpp"
#include "windows/automations/discover/update.hpp"
#include "windows/automations/folder_page/update.hpp"
#include "windows/automations/item_editor/update.hpp"
#include "windows/automations/module_page/update.hpp"
#include "windows/automations/package_editor/update.hpp"
#include "windows/automations/package_page/update.hpp"
#include "windows/automations/private_and_shared/update.hpp"

namespace tarvex_ui::windows::automations::navigation {
namespace {

Update handle(State& state, GoHome) {
    show_page(state, selection::Overview{}, OverviewPage{});
    return {};
}

Update handle(State& state, SelectPackage open) {
    return applied<PackageEditor>(state, package_editor::package_editor_open(state.package_editor,
                                                                             std::move(open.name),
                                                                             context_of(state)));
}

Update handle(State& state, OpenInstalledPackage open) {
    show_page(state, selection::InstalledPackage{open.reference},
              PackageDetailPage{open.reference});
    return applied<PackagePage>(state, package_page::open_installed_package_page(
                                           state.package_page, open.reference, context_of(state)));
}

Update handle(State& state, NewPackage) {
    show_page(state, selection::Nothing{}, NewPackagePage{});
    return {};
}

Update handle(State& state, SelectPackageFile select) {
    return applied<PackageEditor>(state, package_editor::select_package_file(state.package_editor,
                                                                             std::move(select.path),
                                                                             context_of(state)));
}

Update handle(State& state, OpenDiscover) {
    return applied<Discover>(state, discover::open_discover(state.discover, context_of(state)));
}

Update handle(State& state, OpenPrivateShared) {
    return private_and_shared::open_private_shared(state);
}

Update handle(State& state, SelectItem open) {
    return applied(state,
                   item_editor::open_item(state.item_form, std::move(open), context_of(state)));
}

// The form of a new alias, trigger or hotkey.
Update open_new(State& state, auto open) {
    return applied(state, item_editor::open_new(state.item_form, open, context_of(state)));
}
Update handle(State& state, NewAlias open) { return open_new(state, open); }
Update handle(State& state, NewTrigger open) { return open_new(state, open); }
Update handle(State& state, NewHotkey open) { return open_new(state, open); }

Update handle(State& state, SelectFolder open) {
    return applied(state, folder_page::open_folder(std::move(open.path), context_of(state)));
}

Update handle(State& state, NewFolder) {
    return applied(state, folder_page::new_folder(context_of(state)));
}

Update handle(State& state, SelectModule open) {
    return applied<Modules>(state,
                            module_page::open_module(std::move(open.name), context_of(state)));
}

Update handle(State& state, NewModule) {
    return applied<Modules>(state, module_page::new_module());
}

Update handle(State& state, ShowSessionStore) {
    show_page(state, selection::SessionStore{}, SessionStorePage{});
    return {};
}

Update handle(State&, CloseRequested) {
    return {.task = {}, .request = Request(request::CloseWindow{})};
}

} // namespace

Update navigation_update(State& state, Message message) {
    // Every alternative has its `handle` overload: a new message without one does not compile.
    return std::visit([&state](auto& alternative) { return handle(state, std::move(alternative)); },
                      message);
}

} // namespace tarvex_ui::windows::automations::navigation
