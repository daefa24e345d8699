/*
 * Exercises the registry of mounted widgets, keyed by creator and name. Writes go through
 * `upsert`, `set_enabled` and `remove`; readers take a snapshot that later writes leave untouched.
 * Copies of a root share one registry, and a watch channel carries its version number to
 * subscribers.
 */
#include "widget/widget_root.hpp"

#include "element/element.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tarvex_widgets::widget {
namespace {

using RenderProcedure = extension::RenderProcedure;

// The procedure owns a copy of the text, so it can run long after the caller's string is gone, and
// builds a new node on each call.
std::shared_ptr<const RenderProcedure> render_text(std::string text) {
    return std::make_shared<const RenderProcedure>(
        [text] { return tarvex_toolkit::element::text(text).shared_node(); });
}

// Runs the stored procedure, so tests compare what a widget draws and not pointer identity.
// `std::get` throws if the node is not a text.
std::string rendered(const MountedWidget& widget) {
    return std::get<tarvex_toolkit::element::TextProps>((*widget.render)()->props).content;
}

// Keeps only the sending half of a channel that starts at 0; receivers come later from
// `subscribe`.
WidgetRoot make_root() {
    return WidgetRoot(std::make_shared<tarvex_platform::channel::WatchSender<std::uint64_t>>(
        tarvex_platform::channel::make_watch<std::uint64_t>(0).first));
}

const std::string kUser = R"({"kind":"user"})";
const std::string kPackage = R"({"kind":"package","owner":"o","name":"hud"})";

TEST(WidgetRoot, RemountKeepsTheEnabledFlagAndTakesTheNewTreeAndTarget) {
    WidgetRoot root = make_root();
    root.upsert({kUser, "hud"}, render_text("first"), 3);
    root.set_enabled({kUser, "hud"}, false);
    // An empty target overwrites the earlier 3; it does not mean "leave as it was". The enabled
    // flag is the one thing carried over.
    root.upsert({kUser, "hud"}, render_text("second"), std::nullopt);

    const auto snapshot = root.snapshot();
    ASSERT_EQ(snapshot->widgets.size(), 1u);
    const MountedWidget& hud = snapshot->widgets.at({kUser, "hud"});
    EXPECT_EQ(rendered(hud), "second");
    EXPECT_FALSE(hud.enabled);
    EXPECT_EQ(hud.target, std::nullopt);
}

TEST(WidgetRoot, KeysBelongToTheirCreator) {
    WidgetRoot root = make_root();
    // Mounted out of order on purpose: names come back in byte order, where "B" (0x42) sorts
    // before "a" (0x61).
    for (const char* name : {"b", "a", "B"}) {
        root.upsert({kUser, name}, render_text(name), std::nullopt);
    }
    root.upsert({kPackage, "a"}, render_text("package a"), 1);
    root.set_enabled({kPackage, "missing"}, false);

    EXPECT_EQ(root.names_of(kUser), (std::vector<std::string>{"B", "a", "b"}));
    EXPECT_EQ(root.names_of(kPackage), (std::vector<std::string>{"a"}));
    // The creator string without its last character matches nobody, so creators are compared whole
    // and not by prefix.
    EXPECT_TRUE(root.names_of(kUser.substr(0, kUser.size() - 1)).empty());
    EXPECT_FALSE(root.exists({kPackage, "b"}));
    EXPECT_FALSE(root.exists({kPackage, "missing"})) << "disabling creates nothing";

    root.remove({kUser, "a"});
    // Removing an unknown key is accepted and changes nothing. The package's "a" also survives the
    // removal of the user's "a", since the creator is part of the key.
    root.remove({kUser, "never mounted"});
    EXPECT_FALSE(root.exists({kUser, "a"}));
    EXPECT_TRUE(root.exists({kPackage, "a"}));
}

TEST(WidgetRoot, ReadersKeepTheirSnapshotAndCopiesShareOneRegistry) {
    WidgetRoot root = make_root();
    // Copied before the first write, so finding "hud" through the copy proves that the two share
    // state.
    const WidgetRoot gui_copy = root;
    root.upsert({kUser, "hud"}, render_text("old"), std::nullopt);
    auto held = gui_copy.snapshot();
    std::weak_ptr<const RenderProcedure> old_render = held->widgets.at({kUser, "hud"}).render;

    root.upsert({kUser, "hud"}, render_text("new"), std::nullopt);
    EXPECT_EQ(rendered(held->widgets.at({kUser, "hud"})), "old");
    EXPECT_EQ(rendered(gui_copy.snapshot()->widgets.at({kUser, "hud"})), "new");
    EXPECT_FALSE(old_render.expired()) << "the GUI's snapshot still holds the old tree";
    // After the remount the registry holds only the new procedure, which makes this snapshot the
    // last owner of the old one.
    held.reset();
    EXPECT_TRUE(old_render.expired());
}

TEST(WidgetRoot, BurstOfWritesWakesASubscriberOnce) {
    WidgetRoot root = make_root();
    auto receiver = root.subscribe();
    EXPECT_FALSE(receiver.try_changed().has_value()) << "a new receiver has seen the version";

    root.upsert({kUser, "a"}, render_text("a"), std::nullopt);
    root.upsert({kUser, "b"}, render_text("b"), std::nullopt);
    root.remove({kUser, "a"});
    // The channel keeps the latest version rather than a queue: three writes give one change,
    // which carries the version of the final snapshot, and the next poll finds nothing.
    const auto change = receiver.try_changed();
    ASSERT_TRUE(change.has_value());
    EXPECT_EQ(*change, root.snapshot()->version);
    EXPECT_FALSE(receiver.try_changed().has_value());
}

} // namespace
} // namespace tarvex_widgets::widget
