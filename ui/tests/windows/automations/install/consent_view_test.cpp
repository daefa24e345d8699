/*
 * Publishes packages in a test registry, opens the window's install consent for them and checks
 * the elements the consent is made of. A test goes from a manifest's permissions or params to an
 * InstallPreview, then to install_consent_body, and searches the result by text, by id or row by
 * row. consent_for leaves the window's state in shown_, which the view functions then read, so it
 * has to run before a body is built. The last test also holds the sandbox list and a single bullet
 * to the same row layout.
 */
#include "element/inspect.hpp"
#include "windows/automations/install/view.hpp"
#include "windows/automations/package_settings/package_window_fixture.hpp"
#include "windows/automations/window_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvex_ui::windows::automations {
namespace {

namespace element = tarvex_toolkit::element;
using ::testing::Contains;
using testing::drive;
using ::testing::Not;

using Texts = std::vector<std::string>;

class ConsentViewTest : public testing::PackageWindowTest {
protected:
    // The consent the window opens for installing ann/`name`.
    InstallPreview consent_for(const std::string& name) {
        // The state that ends up in shown_ replaces that of the previous call, so the views for
        // one package have to be built before the next package is asked for.
        State state = open_window();
        (void)drive(state, Install{InstallCloudPackage{"ann", name}});
        EXPECT_TRUE(state.install.consent) << name;
        shown_ = std::move(state);
        // value_or copies here, so the returned preview outlives the next change of shown_.
        // Without a consent the EXPECT above has recorded the failure, and an empty preview lets
        // the test run on.
        return shown_.install.consent.value_or(InstallPreview{});
    }
    State shown_ = make_state({.id = {}, .server_name = "ice"});
};

// The texts below one element of a view.
Texts texts_under(const element::Found<Message>& found) {
    Texts texts;
    // An absent element counts as one without texts, so a case that expects no risky grant passes
    // whether the box is empty or isn't there.
    if (!found) return texts;
    element::detail::walk(*found.node(),
                          [&](const element::Node& node, const element::detail::MapChain&) {
                              if (const auto* text = std::get_if<element::TextProps>(&node.props))
                                  texts.push_back(text->content);
                              // Returning false keeps the walk going, so texts are gathered from
                              // the whole subtree.
                              return false;
                          });
    return texts;
}

std::size_t count_of(const Texts& texts, const std::string& text) {
    return static_cast<std::size_t>(std::ranges::count(texts, text));
}

TEST_F(ConsentViewTest, EveryGrantIsListedOnceAndTheRiskyOnesApart) {
    // Published before the cases because the last one requires it: its grants must then be listed
    // beside those of the package being installed.
    registry_.publish("bo", "lib",
                      {.version = "1.0.0",
                       .manifest_extra = R"(,"permissions":{"net":["lib.example"],)"
                                         R"("tarvex":{"automations":["triggers"]}})"});
    struct Case {
        const char* name;
        std::string permissions;
        std::vector<std::string> required = {};
        Texts risky;
        Texts plain;
        /// Refusals that would contradict a grant.
        Texts not_refused = {};
    };
    // Grants aren't shown as the manifest spells them: "$DATA/out" reads "<data>/out", and the
    // mapper's "write" gives "Read your maps" as well as "Change your maps". Values that repeat,
    // like "/etc" or "HOME", have to come out once.
    const std::vector<Case> cases = {
        {.name = "events",
         .permissions = R"({"tarvex":{"events":["subscribe","emit"]}})",
         .risky = {},
         .plain = {"Broadcast events and publish shared state for other packages",
                   "Listen for other packages' events and read their shared state"},
         .not_refused = {"broadcast events or publish shared state",
                         "listen for events or read shared state"}},
        {.name = "a lot",
         .permissions = R"({"net":["a.example","b.example:99","c.example","A.EXAMPLE"],)"
                        R"("read":["/etc","/etc","$DATA/../up"],"write":["$DATA/out"],)"
                        R"("env":["HOME","TOKEN","HOME"],"import":"any",)"
                        R"("tarvex":{"automations":["aliases"],"session":["send","echo"],)"
                        R"("interop":["read"],"mapper":["write"]}})",
         .risky = {"a.example", "b.example:99", "c.example", "/etc", "<data>/out", "HOME", "TOKEN",
                   "download & run code from anywhere on the web",
                   "Send commands to the game as if you typed them, possibly triggering aliases"},
         .plain = {"Create aliases", "Echo text to the screen", "Read your maps",
                   "Change your maps",
                   "Listen for other packages' events and read their shared state"},
         .not_refused = {"read your files", "modify your files", "read environment variables"}},
        {.name = "a required package's own grants in its card",
         .permissions = R"({"tarvex":{"automations":["aliases"]}})",
         .required = {"tarvex://bo/lib@^1"},
         .risky = {"lib.example"},
         .plain = {"Create aliases", "Create triggers"}},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The names pkg0, pkg1 and pkg2 keep the cases apart in the one registry they share.
        const std::string name = "pkg" + std::to_string(index++);
        // The extra text starts with a comma because it continues the manifest's JSON object after
        // other members.
        registry_.publish("ann", name,
                          {.version = "1.0.0",
                           .manifest_extra = R"(,"permissions":)" + c.permissions,
                           .required_packages = c.required});
        const InstallPreview preview = consent_for(name);
        const auto body = install::install_consent_body(shown_, preview);
        const Texts texts = element::texts(body);
        // Counts are taken over the whole body but membership over this box alone: a risky grant
        // repeated outside the box would count 2 and fail.
        const Texts in_box = texts_under(element::find_by_id(body, "automations-install-risky"));
        for (const std::string& text : c.risky) {
            EXPECT_EQ(count_of(texts, text), 1U) << text;
            EXPECT_THAT(in_box, Contains(text));
        }
        for (const std::string& text : c.plain) {
            EXPECT_EQ(count_of(texts, text), 1U) << text;
            EXPECT_THAT(in_box, Not(Contains(text)));
        }
        // Contains compares whole texts, so "read your files" is looked for as a line of its own,
        // not as part of a longer sentence.
        for (const std::string& text : c.not_refused)
            EXPECT_THAT(texts, Not(Contains(text)));
    }
}

TEST_F(ConsentViewTest, ItSaysWhichSettingsAndSecretsItWillAskFor) {
    registry_.publish(
        "bo", "lib",
        {.version = "1.0.0", .manifest_extra = R"(,"params":[{"key":"realm","required":true}])"});
    // "apiKey" is required and has a label, "token" is a required secret without one, and "colour"
    // isn't required. The package bo/lib brings in its own required "realm".
    registry_.publish("ann", "app",
                      {.version = "1.0.0",
                       .manifest_extra =
                           R"(,"params":[{"key":"apiKey","label":"API key","required":true},)"
                           R"({"key":"token","secret":true,"required":true},{"key":"colour"}])",
                       .required_packages = {"tarvex://bo/lib@^1"}});
    registry_.publish("ann", "plain", {.version = "1.0.0"});

    const InstallPreview app = consent_for("app");
    const Texts texts = element::texts(install::install_consent_body(shown_, app));
    // The label is shown where there is one and the key otherwise. Each line names the package
    // that asks, so "realm" is put down to lib and not to app.
    for (const char* asked : {"Before it loads, it needs:", "API key \u2014 a setting for app",
                              "token \u2014 a secret for app, kept in your system's keychain",
                              "realm \u2014 a setting for lib"}) {
        EXPECT_THAT(texts, Contains(asked));
    }
    // A listed param is followed by a dash and more words, so the check is for a prefix; comparing
    // with "colour" alone would miss such a line.
    EXPECT_TRUE(std::ranges::none_of(
        texts, [](const std::string& text) { return text.starts_with("colour"); }));

    const InstallPreview plain = consent_for("plain");
    // With nothing to ask for, the whole block is left out instead of being drawn without entries.
    EXPECT_FALSE(element::find_by_id(install::install_consent_body(shown_, plain),
                                     "automations-install-asked"));
}

// The texts of each row of `view` that holds texts only, row by row.
std::vector<Texts> text_rows(const Element& view) {
    std::vector<Texts> rows;
    element::detail::walk(*view.shared_node(),
                          [&](const element::Node& node, const element::detail::MapChain&) {
                              // Passes over a node that isn't a row, but the walk still goes on
                              // into its children, so nested rows are reached.
                              if (!std::holds_alternative<element::RowProps>(node.props))
                                  return false;
                              Texts texts;
                              for (const auto& child : node.children) {
                                  const auto* text = std::get_if<element::TextProps>(&child->props);
                                  // One child that isn't text rules out the whole row, so outer
                                  // rows that hold other elements don't turn up in the result.
                                  if (text == nullptr) return false;
                                  texts.push_back(text->content);
                              }
                              rows.push_back(std::move(texts));
                              return false;
                          });
    return rows;
}

// The consent, the installed page's sandbox and the editor's list a grant alike: its mark, its
// title and its detail side by side on one row, the detail in the monospace face.
TEST_F(ConsentViewTest, AGrantIsOneRowWithItsDetailBesideItsTitle) {
    registry_.publish("ann", "wide",
                      {.version = "1.0.0",
                       .manifest_extra = R"(,"permissions":{"net":["mud.example"],)"
                                         R"("read":["$DATA/notes"],)"
                                         R"("tarvex":{"automations":["aliases"]}})"});
    const InstallPreview preview = consent_for("wide");
    // Risky grants carry the warning sign and a detail, three texts in all; "Create aliases" has
    // no detail, so its row ends after two. Whole rows are compared, so an added, missing or
    // reordered text fails.
    const std::vector<Texts> expected = {{"\u26a0", "connect to", "mud.example"},
                                         {"\u26a0", "read", "<data>/notes"},
                                         {"\u2022", "Create aliases"}};
    const auto consent = text_rows(install::install_consent_body(shown_, preview));
    // Fed with the permissions of the same preview, so a difference between the two lists can come
    // just from the views.
    const auto sandbox =
        text_rows(install::capability_lines_view(shown_, preview.permissions, "It can only:"));
    for (const Texts& row : expected) {
        EXPECT_THAT(consent, Contains(row));
        EXPECT_THAT(sandbox, Contains(row));
    }

    const blocks::BlockLook& look = shown_.look->blocks;
    const Element plain = install::permission_bullet_view(look, {"read", "<data>/notes"});
    const auto& parts = plain.shared_node()->children;
    // Mark, title and detail, in that order. The ASSERT ends the test before parts[2] could be
    // read from a shorter row.
    ASSERT_EQ(parts.size(), 3U);
    const auto& mark = std::get<element::TextProps>(parts[0]->props);
    EXPECT_EQ(mark.color, look.theme.accent.lighten(0.45));
    const auto& detail = std::get<element::TextProps>(parts[2]->props);
    EXPECT_EQ(detail.size, 12);
    EXPECT_EQ(detail.color, look.muted);
    // The font may be unset, so it is checked before its family is read.
    ASSERT_TRUE(detail.font);
    EXPECT_EQ(detail.font->family, "Geist Mono");
}

} // namespace
} // namespace tarvex_ui::windows::automations
