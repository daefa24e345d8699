/*
 * Tests the package page from messages to laid-out widgets. Messages are driven through the
 * window's update, with a test server, a registry and a lock file in a temporary home behind it;
 * views are then built from the state and searched by id or text. Tests of the whole page first
 * reload the installed packages and then navigate to one. Where size and place matter, the view is
 * put into real Qt widgets. The permissions tests hand their lock entries or index contents
 * straight to the views.
 */
#include "account_service/account_service.hpp"
#include "blocks/status_dot.hpp"
#include "cloud_api/account_client.hpp"
#include "element/inspect.hpp"
#include "fonts/embedded_fonts.hpp"
#include "fonts/family_aliases.hpp"
#include "looks/window_looks.hpp"
#include "reconcile/reconciler.hpp"
#include "script_packages/package_lock.hpp"
#include "windows/automations/discover/view.hpp"
#include "windows/automations/package_page/tasks.hpp"
#include "windows/automations/package_page/view.hpp"
#include "windows/automations/package_settings/package_window_fixture.hpp"
#include "windows/automations/view.hpp"
#include "windows/automations/window_driver.hpp"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace tarvex_ui::windows::automations::package_page_tests {
namespace {

namespace element = tarvex_toolkit::element;
namespace script_packages = tarvex_records::script_packages;
namespace cloud_account = tarvex_cloud::account::client;
using ::testing::Contains;
using testing::drive;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

TEST(ModuleBodies, AreShownAsTextOrSaidWhyNot) {
    // A count of bytes, and inclusive: a body of exactly this size is shown, one byte more is
    // refused.
    const std::uint64_t limit = package_page::kSourceLimit;
    struct Case {
        const char* name;
        // A std::string with an explicit length keeps an embedded zero. Without the 3, "a\0b"
        // would end after the "a" and the case would test plain text.
        std::string body;
        // The refusals carry the body's size in bytes, so "ok \xff" is 4. The flag in SourceText
        // says that the text holds hidden or direction-changing characters; the text itself is
        // passed on unaltered.
        ModuleSourceOutcome outcome;
    };
    // The last three cases lie close to flagged characters but must stay unflagged: U+202F comes
    // directly after the override U+202E, and U+2062 shortly before the isolate U+2067. They fail
    // if a range of flagged characters is drawn too wide.
    const std::vector<Case> cases = {
        {"empty", "", SourceText{"", false}},
        {"plain", "let a = 1;\n", SourceText{"let a = 1;\n", false}},
        {"exactly the limit", std::string(limit, 'a'), SourceText{std::string(limit, 'a'), false}},
        {"one byte more", std::string(limit + 1, 'a'), SourceTooLarge{limit + 1}},
        {"a zero byte in valid text", std::string("a\0b", 3), SourceBinary{3}},
        {"not UTF-8", "ok \xff", SourceBinary{4}},
        {"byte order mark", "\xEF\xBB\xBFx", SourceText{"\xEF\xBB\xBFx", true}},
        {"right-to-left override", "a\u202Eb", SourceText{"a\u202Eb", true}},
        {"zero-width space", "a\u200Bb", SourceText{"a\u200Bb", true}},
        {"soft hyphen", "a\u00ADb", SourceText{"a\u00ADb", true}},
        {"isolate", "a\u2067b", SourceText{"a\u2067b", true}},
        {"non-breaking hyphen", "a\u2011b", SourceText{"a\u2011b", false}},
        {"narrow no-break space", "a\u202Fb", SourceText{"a\u202Fb", false}},
        {"invisible times", "a\u2062b", SourceText{"a\u2062b", false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(package_page::classify_module_body(c.body), c.outcome) << c.name;
    }
}

// Gives one string for each text node, plain or rich. Contains with a plain string therefore asks
// for a node with exactly that text; looking for a part of one takes HasSubstr.
std::vector<std::string> all_texts(const Element& view) {
    std::vector<std::string> texts;
    for (const auto& found : element::find_all(view, [](const element::Node& node) {
             return std::holds_alternative<element::TextProps>(node.props) ||
                    std::holds_alternative<element::RichTextProps>(node.props);
         })) {
        texts.push_back(found.text());
    }
    return texts;
}

// The texts below `found`, in tree order.
void texts_below(const element::Found<Message>& found, std::vector<std::string>& texts) {
    // Takes plain texts only, and a node's own text before those of its children, so the words of
    // a row come out in the order they are laid down.
    if (const auto* text = found.props<element::TextProps>()) texts.push_back(text->content);
    for (const auto& child : found.children())
        texts_below(child, texts);
}

// A view put into widgets at a desktop's size; with TARVEX_PICTURES_DIR set, also a
// picture of it.
class LaidOut {
public:
    // Messages from the widgets are dropped: the view is only measured and drawn, and no click on
    // it reaches a State.
    LaidOut(const Element& view, const std::string& picture)
        : reconciler_(host_, [](element::AnyMessage) {}) {
        // Has to come before the view is built, since the sizes of its texts depend on the fonts.
        load_fonts_once();
        // As the program's window host colours its window from the theme.
        const auto& theme = looks::default_design_looks().automations->blocks.theme;
        const auto qt = [](element::Color c) { return QColor::fromRgbF(c.r, c.g, c.b, c.a); };
        QPalette colours = host_.palette();
        colours.setColor(QPalette::Window, qt(theme.background));
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            colours.setColor(role, qt(theme.text));
        }
        host_.setPalette(colours);
        host_.setAutoFillBackground(true);
        // The size is set before the view goes in, so every check of position or widget count is
        // made against the same 1024 by 768 window.
        host_.resize(1024, 768);
        reconciler_.reconcile(view.shared_node());
        host_.show();
        // Handling one layout event can post further ones, so a few rounds are run to let nested
        // layouts settle before anything is measured.
        for (int round = 0; round < 4; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        if (const char* pictures = std::getenv("TARVEX_PICTURES_DIR")) {
            EXPECT_TRUE(host_.grab().save(QString(pictures) + "/" +
                                          QString::fromStdString(picture) + ".png"));
        }
    }
    /// The widgets the view was made of.
    std::size_t widget_count() const { return host_.findChildren<QWidget*>().size(); }
    // Gives the widget's rectangle in the host's coordinates, so widgets with different parents
    // can be compared. An id without a widget gives a null QRect, whose isEmpty() is true; the
    // tests use that to tell that something was not made.
    QRect placed(const std::string& id) const {
        const QWidget* widget = reconciler_.widget_by_id(id);
        return widget == nullptr ? QRect() : QRect(widget->mapTo(&host_, QPoint()), widget->size());
    }

private:
    // The program's fonts, the icon font among them, as its start loads them.
    static void load_fonts_once() {
        // A local static, so the fonts are loaded once per process however many views are laid
        // out. Qt returns -1 for a font it can't load, hence the check for 0 or more.
        static const bool loaded = [] {
            namespace fonts = tarvex_theme::fonts;
            for (const auto& list : {fonts::program_fonts(), fonts::interface_weight_fonts()}) {
                for (const fonts::FontFile& file : list) {
                    EXPECT_GE(QFontDatabase::addApplicationFontFromData(QByteArray::fromRawData(
                                  file.bytes.data(), static_cast<qsizetype>(file.bytes.size()))),
                              0);
                }
            }
            // Comes after the loop, once the font files themselves have been added.
            fonts::register_family_aliases();
            return true;
        }();
        (void)loaded;
    }

    // Declared before the reconciler, which is given it on construction: members are built in this
    // order and destroyed in reverse, so the host is there for the reconciler's whole life.
    QWidget host_;
    tarvex_toolkit::reconcile::Reconciler reconciler_;
};

// All fixture packages belong to "ann", so a name is enough to make a specifier.
std::string ref(std::string_view name) { return fmt::format("tarvex://ann/{}", name); }

// The kind of the first status dot in `view`, or none without one.
std::optional<blocks::StatusKind> first_dot(const State& state, const Element& view) {
    // Holds one container style per status kind in the order of the enum, which is why a style's
    // position can be turned back into its kind. Two kinds with an equal style would both read as
    // the earlier one.
    const auto& dots = state.look->blocks.dots;
    const auto found = element::find_first(view, [&](const element::Node& node) {
        const auto* box = std::get_if<element::ContainerProps>(&node.props);
        return box && std::ranges::find(dots, box->style) != dots.end();
    });
    if (!found) return std::nullopt;
    const auto& style = found.props<element::ContainerProps>()->style;
    return static_cast<blocks::StatusKind>(std::ranges::find(dots, style) - dots.begin());
}

// ann's "tools", installed on "ice" and signed in as "me": a README, three modules (one with a
// direction override, one binary) and a requirement on "kit".
class PackagePageTest : public testing::PackageWindowTest {
protected:
    // Fills everything before a window is opened: the signed-in account, the registry's packages
    // and the lock on disk.
    PackagePageTest() {
        const std::string token = accounts_.sign_in_elsewhere("me@example.org");
        cloud_ = cloud_account::cloud_account_handle(
            server_.url(""), cloud_account::CredentialSlot(cloud_account::CloudCredential{token}),
            tarvex_cloud::account::records::AccountCell(
                tarvex_cloud::account::records::CloudAccountSnapshot{.signed_in = true}));
        // Ratings are kept by nickname, and the tests look theirs up as "me".
        EXPECT_TRUE(cloud_account::run_cloud_call(
            tarvex_cloud::cloud_api::me_save_nickname(*cloud_.client, "me")));
        registry_.add({.owner = "ann",
                       .name = "tools",
                       .readme = "# Handy tools\n\nSee [the guide](https://guide.example/tools).\n",
                       .install_count = 1234567});
        // Each module stands for one way a source is shown: plain text, text with a warning, and a
        // binary body, whose length is given because it begins with a zero byte. The dependency
        // carries the range and the version it resolved to, which the requirement's row shows.
        registry_.publish("ann", "tools",
                          {.version = "1.0.0",
                           .modules = {{"index.js", "export default 1;\n"},
                                       {"lib/quiet.js", "const a = \"\u202Eevil\";\n"},
                                       {"data.bin", std::string("\0\1\2", 3)}},
                           .dependencies = {{"ann", "kit", "^1.2", "1.2.5"}}});
        // Newer than 1.0.0 but deleted, so the page must neither offer it nor move to it.
        registry_.publish("ann", "tools", {.version = "1.1.0", .deleted = true});
        registry_.publish("ann", "kit", {.version = "1.2.5"});
        registry_.add({.owner = "ann", .name = "plain"});
        // No modules and no README, for the texts shown in their place.
        registry_.publish("ann", "plain", {.version = "0.1.0", .modules = {}});
        // tools comes first, which the sandbox test relies on when it reads the front entry. It is
        // switched off and has consent to an empty set of permissions, which is not the same as no
        // consent. plain has no recorded version, so its page has none to show until a build
        // reports one.
        EXPECT_TRUE(script_packages::package_lock_save(
            home_.path(), "ice",
            {{.specifier = ref("tools"),
              .last_resolved_version = "1.0.0",
              .consented_permissions = script_packages::PackagePermissions{},
              .enabled = false},
             {.specifier = ref("kit"), .installed_as_requirement = true},
             {.specifier = ref("plain")}}));
    }

    // Reloads the installed packages before opening the page, so that the window knows the entries
    // saved by the fixture. Works with whatever the lock and registry hold at this moment, so a
    // test that alters them does so first.
    State opened(std::string_view specifier) {
        State state = open_window();
        (void)drive(state, Loading{ReloadInstalledPackages{}});
        (void)drive(state, Navigate{OpenInstalledPackage{std::string(specifier)}});
        return state;
    }
    // Builds the view anew from the state on each call, so it has to be called again after a
    // message. The state must be on a package page, or std::get throws.
    static Element page(const State& state) {
        return package_page::package_detail_view(state,
                                                 std::get<PackageDetailPage>(state.page).reference);
    }
    // Reads the line that takes the place of a module's text: a prompt, a refusal or a failure. A
    // body that can be shown sits under "automations-package-source-text" instead.
    static std::string source_state(const State& state) {
        return element::find_by_id(page(state), "automations-package-source-state").text();
    }

    tarvex_testing::services::AccountService accounts_{server_};
};

TEST_F(PackagePageTest, EveryPageSaysWhichVersionRunsAndOneLeftOutSaysWhy) {
    using tarvex_core::session::registry::PackageBuildReport;
    State state = opened(ref("tools"));
    // Navigates anew each time, so a build report also has to outlast the opening of other pages.
    const auto shown = [&](std::string_view specifier) {
        (void)drive(state, Navigate{OpenInstalledPackage{std::string(specifier)}});
        return all_texts(page(state));
    };
    // Before the session tells: the version the lock recorded, or that none is known yet.
    EXPECT_THAT(shown(ref("tools")), ::testing::IsSupersetOf({"v1.0.0", "INSTALLED"}));
    // The lock holds no version for plain, and the registry's 0.1.0 is not put in its place: a
    // dash stands under VERSION.
    EXPECT_THAT(shown(ref("plain")), ::testing::IsSupersetOf({"\u2014", "VERSION"}));

    const std::string syntax = "Uncaught SyntaxError: Unexpected identifier 'oops' at "
                               "tarvex://ann/tools/index.js:2:6";
    (void)drive(state,
                Session{PackagesBuilt{std::make_shared<const PackageBuildReport>(PackageBuildReport{
                    .left_out = {{ref("tools"), "[package] tools failed to load \u2014 " + syntax}},
                    .running = {{ref("plain"), "0.2.0"}, {ref("kit"), "1.2.5"}}})}});
    auto texts = shown(ref("tools"));
    EXPECT_THAT(texts, Contains("Not running"));
    // The report's "[package] " prefix is cut off, and the rest of the message is shown in full.
    EXPECT_THAT(texts, Contains("tools failed to load \u2014 " + syntax));
    EXPECT_THAT(texts, ::testing::IsSupersetOf({"v1.0.0", "INSTALLED"}));
    // A package it runs names the version it runs, newer than the lock's or not.
    texts = shown(ref("plain"));
    // 0.2.0 is known only from the build report: the lock has no version and the registry lists
    // 0.1.0. The label changes along with it, from VERSION to RUNNING.
    EXPECT_THAT(texts, ::testing::IsSupersetOf({"v0.2.0", "RUNNING"}));
    EXPECT_THAT(texts, Not(Contains("Not running")));

    // A search answered before that update still lists 0.1.0: the card tells the newer.
    state.discover.results = {
        {.package_id = {}, .owner_nickname = "ann", .name = "plain", .latest_version = "0.1.0"},
        {.package_id = {}, .owner_nickname = "ann", .name = "tools", .latest_version = "1.1.0"}};
    // A card shows the newer of the listed and the known version: plain lists 0.1.0 but runs
    // 0.2.0, while tools lists 1.1.0 against the lock's 1.0.0.
    const auto facts = all_texts(discover::discover_view(state));
    EXPECT_THAT(facts, Contains(HasSubstr("ann \u00b7 v0.2.0 \u00b7")));
    EXPECT_THAT(facts, Contains(HasSubstr("ann \u00b7 v1.1.0 \u00b7")))
        << "the listed one is newer";
    EXPECT_THAT(facts, Not(Contains(HasSubstr("v0.1.0"))));
}

TEST_F(PackagePageTest, ShowsTheRegistrysNumbersReadmeAndEachModulesSource) {
    State state = opened(ref("tools"));
    ASSERT_TRUE(state.package_page.info);
    EXPECT_EQ(state.package_page.info->versions, std::vector<std::string>{"1.0.0"})
        << "a deleted version is not offered";
    {
        // The load built the README's elements in its task: the page only takes them.
        auto& built = *state.package_page.info->readme->views;
        const std::lock_guard lock(built.mutex);
        // Looked at before the first call of page(), so the one entry can't have come from drawing
        // the view.
        EXPECT_EQ(built.entries.size(), 1U);
    }
    auto texts = all_texts(page(state));
    for (const char* shown : {"tools", "ann", "AUTHOR", "v1.0.0", "INSTALLED", "Auto", "UPDATE",
                              "unrated", "RATING", "1234567", "INSTALLS", "Handy tools", "Rate"}) {
        EXPECT_THAT(texts, Contains(shown));
    }
    EXPECT_THAT(texts, Contains("Switched off: it doesn't run in your sessions. Review the README "
                                "and source below, then switch it on when you trust it."));
    // The range comes from the requirement as published and the version from what it resolved to.
    EXPECT_THAT(texts, Contains("^1.2 \u2192 v1.2.5")) << "the requirement's row";

    // A README link goes to the browser; the page stays.
    const Element readme_view = page(state);
    // Looked up in a view kept in a variable, since the link is followed in a later statement.
    const auto link = element::find_first(readme_view, [](const element::Node& node) {
        const auto* rich = std::get_if<element::RichTextProps>(&node.props);
        return rich && rich->on_link;
    });
    const auto followed = link.follow("https://guide.example/tools");
    ASSERT_TRUE(followed);
    // The update doesn't open the address itself but returns it as a request. There must be
    // exactly one, so following the link sets off nothing else.
    const auto requests = drive(state, *followed);
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(std::get<request::OpenWebLink>(requests[0]).url, "https://guide.example/tools");

    // The message is taken from the drawn element and not built by hand, so this also shows that
    // the tab is wired to it.
    const auto source_tab =
        element::find_by_id(page(state), "automations-package-tab-source").message();
    ASSERT_TRUE(source_tab);
    (void)drive(state, *source_tab);
    texts = all_texts(page(state));
    for (const char* module : {"index.js", "lib/quiet.js", "data.bin"}) {
        EXPECT_THAT(texts, Contains(module));
    }
    EXPECT_EQ(source_state(state), "Select a file to view its source.");

    const auto first = element::find_by_id(page(state), "automations-package-module-0").message();
    ASSERT_TRUE(first);
    (void)drive(state, *first);
    EXPECT_EQ(element::find_by_id(page(state), "automations-package-source-text").text(),
              "export default 1;\n");
    EXPECT_FALSE(element::find_by_id(page(state), "automations-package-source-warning"));

    (void)drive(state, PackagePage{SelectSourceModule{"lib/quiet.js"}});
    // The override character stays in the text; the warning beside it is what tells the reader, so
    // the source is never silently altered.
    EXPECT_EQ(element::find_by_id(page(state), "automations-package-source-text").text(),
              "const a = \"\u202Eevil\";\n")
        << "shown as it is";
    EXPECT_TRUE(element::find_by_id(page(state), "automations-package-source-warning"));

    (void)drive(state, PackagePage{SelectSourceModule{"data.bin"}});
    // The size is that of the body read, 3 bytes.
    EXPECT_EQ(source_state(state), "Binary file (3 B) \u2014 not shown.");

    // Back to a module already read: no second download.
    const std::size_t downloads = server_.requests().size();
    (void)drive(state, PackagePage{SelectSourceModule{"index.js"}});
    (void)drive(state, PackagePage{ShowPackageSource{true}});
    // Neither choosing index.js again nor showing the tab again may reach the server: a body that
    // was read stays cached.
    EXPECT_EQ(server_.requests().size(), downloads);

    {
        // The file list keeps its column beside the pane, whose warning sits over the text.
        (void)drive(state, PackagePage{SelectSourceModule{"lib/quiet.js"}});
        const LaidOut laid(package_page::readme_and_source(state), "package_page_source");
        const QRect file = laid.placed("automations-package-module-1");
        const QRect warning = laid.placed("automations-package-source-warning");
        const QRect text = laid.placed("automations-package-source-text");
        ASSERT_FALSE(file.isEmpty());
        ASSERT_FALSE(warning.isEmpty());
        // The column's limit must hold even with the text pane beside it competing for the width.
        EXPECT_LE(file.width(), 220);
        EXPECT_GT(warning.left(), file.right());
        EXPECT_LT(warning.bottom(), text.top());
    }
    (void)drive(state, PackagePage{ShowPackageSource{false}});
    {
        const LaidOut laid(automations_window_view(state, {}), "package_page_top");
        EXPECT_FALSE(laid.placed("automations-package-caption").isEmpty());
        const LaidOut readme(package_page::readme_and_source(state), "package_page_readme");
        EXPECT_FALSE(readme.placed("automations-package-readme").isEmpty());
    }

    // Rating goes to the registry and the numbers show its answer.
    const auto star = element::find_by_id(page(state), "automations-package-star-4").message();
    ASSERT_TRUE(star);
    (void)drive(state, *star);
    EXPECT_EQ(registry_.ratings("ann", "tools").at("me"), 4);
    // The figure changes without the page being opened again: one rating of 4 gives an average of
    // 4.0.
    EXPECT_THAT(all_texts(page(state)), Contains("\u2605 4.0 (1)"));
}

// Every "★" of `view` and its colour: those of rich texts (the rating figures) and those of
// plain texts (the stars to press).
struct Stars {
    // Empty optionals are kept, so a star drawn without a colour of its own shows up as a
    // difference and is not skipped.
    std::vector<std::optional<element::Color>> figures;
    std::vector<std::optional<element::Color>> buttons;
};
Stars stars_in(const Element& view) {
    Stars stars;
    element::detail::walk(
        *view.shared_node(), [&](const element::Node& node, const element::detail::MapChain&) {
            if (const auto* text = std::get_if<element::TextProps>(&node.props)) {
                // A star to press is a text of its own, so the match is exact, whereas a figure's
                // star may share its span with other characters.
                if (text->content == "\u2605") stars.buttons.push_back(text->color);
            } else if (const auto* rich = std::get_if<element::RichTextProps>(&node.props)) {
                for (const element::Span& span : rich->spans)
                    if (span.text.find("\u2605") != std::string::npos)
                        stars.figures.push_back(span.color);
            }
            // Returning false lets the walk go on, so every star is collected and not just the
            // first.
            return false;
        });
    return stars;
}

// The star takes the terminal palette's output colour wherever a rating is drawn; the stars to
// press all look alike whatever the rating, and an unrated package shows no star of a figure.
TEST_F(PackagePageTest, StarsAreInThePalettesOutputColourAndShowNoRatingTheyDoNotHave) {
    const element::Color output = element::Color::from_hex(0x586e75);
    State state = opened(ref("tools"));
    // A copy of the look with one colour changed, put into this state alone. The look the state
    // came with stays untouched for whoever else holds it.
    auto look = std::make_shared<looks::AutomationsLook>(*state.look);
    look->rating_star = output;
    state.look = look;
    const std::vector<std::optional<element::Color>> five(5, output);

    Stars shown = stars_in(page(state));
    EXPECT_THAT(all_texts(page(state)), Contains("unrated"));
    EXPECT_THAT(shown.figures, IsEmpty()) << "an unrated package";
    EXPECT_EQ(shown.buttons, five);
    // Built before any rating is given, so all five buttons are checked in their plain state.
    const Element rated = page(state);
    for (int n = 1; n <= 5; ++n) {
        const auto* star = element::find_by_id(rated, fmt::format("automations-package-star-{}", n))
                               .props<element::ButtonProps>();
        ASSERT_NE(star, nullptr) << n;
        EXPECT_EQ(star->style, look->star_chip) << n;
    }
    (void)drive(state, PackagePage{RateInstalledPackage{2}});
    shown = stars_in(page(state));
    // One figure and no more: the rating just given is drawn in a single place on the page.
    EXPECT_EQ(shown.figures, std::vector<std::optional<element::Color>>{output});
    EXPECT_EQ(shown.buttons, five) << "the stars to press show no rating";

    // Discover's cards and detail draw the same figure and the same stars.
    state.discover.results = {{.package_id = {},
                               .owner_nickname = "ann",
                               .name = "tools",
                               .avg_rating = 2.0,
                               .rating_count = 1},
                              {.package_id = {}, .owner_nickname = "ann", .name = "plain"}};
    const Element cards = discover::discover_view(state);
    // Two cards but one star: the second package has no rating and says so in words.
    EXPECT_EQ(stars_in(cards).figures, std::vector<std::optional<element::Color>>{output});
    EXPECT_THAT(all_texts(cards), Contains(HasSubstr("installs \u00b7 unrated")));
    (void)drive(state, Discover{ViewCloudPackage{"ann", registry_.id_of("ann", "tools")}});
    // The detail has to have arrived before the view is read, or the checks below would look at a
    // page still loading.
    ASSERT_TRUE(state.discover.opened && state.discover.opened->detail);
    shown = stars_in(discover::discover_view(state));
    EXPECT_EQ(shown.figures, std::vector<std::optional<element::Color>>{output});
    EXPECT_EQ(shown.buttons, five);
    (void)LaidOut(automations_window_view(state, {}), "discover_detail_rated");
    const auto third =
        element::find_by_id(discover::discover_view(state), "automations-discover-star-3")
            .message();
    ASSERT_TRUE(third);
    (void)drive(state, *third);
    // The same account rated 2 earlier, so a rating from Discover replaces the one given on the
    // package page.
    EXPECT_EQ(registry_.ratings("ann", "tools").at("me"), 3);
}

// The automations window keeps its design under any theme but for the star, which takes the
// chosen palette's output colour.
TEST(RatingStar, TakesThePalettesOutputColourAndLeavesTheDesignsStyles) {
    // Builds the complete looks as the program would for a theme chosen by name.
    const auto looks_for = [](std::string_view theme) {
        looks::Appearance appearance;
        appearance.palette = std::make_shared<const terminal_themes::TerminalPalette>(
            terminal_themes::theme_find(theme));
        return looks::window_looks(std::make_shared<const looks::Appearance>(appearance));
    };
    const auto& design = looks::default_design_looks().automations;
    // The program's own theme gives back the very design looks, not a changed copy.
    EXPECT_EQ(looks_for("Tarvex").automations, design);
    const auto light = looks_for("Solarized Light").automations;
    EXPECT_EQ(light->rating_star, element::Color::from_hex(0x586e75));
    // Tab and star button styles stand for the rest of the design: a light palette must not reach
    // them.
    EXPECT_EQ(light->blocks.styles.tab, design->blocks.styles.tab);
    EXPECT_EQ(light->star_chip, design->star_chip);
}

TEST_F(PackagePageTest, ALongReadmeAndFileListMakeOnlyWhatTheFirstScreenShows) {
    State state = opened(ref("tools"));
    ASSERT_TRUE(state.package_page.info);
    // The yardstick for the counts below: the same window with a short README and three files.
    const std::size_t short_page =
        LaidOut(automations_window_view(state, {}), "package_page_short").widget_count();
    std::string readme = "# Handy tools\n\n";
    // Each round adds a heading and a paragraph, so 3,000 rounds make 6,000 blocks.
    for (int section = 0; section < 3000; ++section) {
        readme += fmt::format("## Part {0}\n\nWhat part {0} does, in a sentence.\n\n", section);
    }
    // Put straight into the state, so neither the registry nor the lock is involved in the long
    // version.
    state.package_page.info->readme = package_page::parse_readme(readme);
    // Added after the three published modules, so row 1999 is "src/part_1996.js" and rows go on to
    // 2002. Their bodies are never asked for, hence the empty address.
    for (int module = 0; module < 2000; ++module) {
        state.package_page.info->resolved.modules.push_back(
            {.subpath = fmt::format("src/part_{}.js", module),
             .content_hash = fmt::format("sha256-{}", module),
             .byte_size = 10,
             .content_url = {}});
    }
    // 6,000 blocks: a screenful of them is made, not all.
    const LaidOut long_readme(automations_window_view(state, {}), "package_page_long_readme");
    // Leaves room for the blocks of one screen, but far too little for 6,000 blocks with even one
    // widget each.
    EXPECT_LT(long_readme.widget_count(), short_page + 150);
    EXPECT_FALSE(long_readme.placed("automations-package-readme").isEmpty());

    (void)drive(state, PackagePage{ShowPackageSource{true}});
    const LaidOut files(automations_window_view(state, {}), "package_page_long_file_list");
    EXPECT_FALSE(files.placed("automations-package-module-0").isEmpty());
    // The row exists in the list, so an empty rectangle here means that no widget was made for it.
    EXPECT_TRUE(files.placed("automations-package-module-1999").isEmpty())
        << "a file far below the pane's view is not made";
    EXPECT_LT(files.widget_count(), short_page + 150);
}

TEST_F(PackagePageTest, ATamperedModuleSaysWhyItCannotBeShownUntilItIsFetchedAgain) {
    // Swaps the stored body while the published hash stays, so the download succeeds and the
    // comparison with the hash fails.
    registry_.tamper("ann", "tools", "1.0.0", "index.js", "export default 2;\n");
    State state = opened(ref("tools"));
    (void)drive(state, PackagePage{ShowPackageSource{true}});
    (void)drive(state, PackagePage{SelectSourceModule{"index.js"}});
    // The text has three parts, checked one by one: what failed, the reason, and how to try again.
    const std::string shown = source_state(state);
    EXPECT_THAT(shown, ::testing::StartsWith("Couldn't load source: "));
    EXPECT_THAT(shown, HasSubstr("package module integrity mismatch"));
    EXPECT_THAT(shown, ::testing::EndsWith("\nRe-select the file to try again."));
    EXPECT_FALSE(LaidOut(package_page::readme_and_source(state), "package_page_tampered")
                     .placed("automations-package-source-state")
                     .isEmpty());

    // The session leaves such a package out: its heading says so where it would run, and the
    // wait for consent says more.
    (void)drive(state, PackageSettings{TogglePackageEnabled{ref("tools")}});
    // tools was switched off in the lock, so the toggle switches it on. Asserted because the dots
    // below mean something only if it starts out as running.
    ASSERT_EQ(first_dot(state, page(state)), blocks::StatusKind::Ok);
    // Plays the session's part: a build report in which just these packages were left out. Each
    // report replaces the last, so an empty one clears the list.
    const auto left_out = [&](std::vector<std::string> specifiers) {
        (void)drive(state, Session{testing::left_out_build(std::move(specifiers))});
    };
    left_out({ref("tools")});
    EXPECT_EQ(first_dot(state, page(state)), blocks::StatusKind::Error);
    (void)LaidOut(automations_window_view(state, {}), "package_page_left_out");
    state.packages.index.hold_for_consent(ref("tools"), true);
    // The package is still left out at this point: a wait for consent takes precedence over the
    // error.
    EXPECT_EQ(first_dot(state, page(state)), blocks::StatusKind::Warning);
    state.packages.index.hold_for_consent(ref("tools"), false);
    left_out({});
    EXPECT_EQ(first_dot(state, page(state)), blocks::StatusKind::Ok) << "the next build loaded it";

    // A failure is fetched again on the next selection or the next look at the tab.
    registry_.tamper("ann", "tools", "1.0.0", "index.js", "export default 1;\n");
    (void)drive(state, PackagePage{ShowPackageSource{false}});
    (void)drive(state, PackagePage{ShowPackageSource{true}});
    // Leaving the tab and coming back is enough to fetch the body again. A body that was read is
    // kept, a failure is not.
    EXPECT_EQ(element::find_by_id(page(state), "automations-package-source-text").text(),
              "export default 1;\n");
}

TEST_F(PackagePageTest, TheSourceTabSaysWhatItWaitsForOrWhyThereIsNothing) {
    State state = opened(ref("plain"));
    EXPECT_EQ(element::find_by_id(page(state), "automations-package-readme-none").text(),
              "No README.");
    // The registry's figures are drawn even when there is no README to put below them.
    EXPECT_THAT(all_texts(page(state)), Contains("RATING"));
    (void)drive(state, PackagePage{ShowPackageSource{true}});
    EXPECT_EQ(element::find_by_id(page(state), "automations-package-source-none").text(),
              "This package ships no source files.");

    // Before the load arrives; a module the newer version dropped; one declared too large.
    state = opened(ref("tools"));
    // Copied so that the state can be put back to how it is while the load is under way, and then
    // restored without asking the server again.
    auto info = *state.package_page.info;
    (void)drive(state, PackagePage{ShowPackageSource{true}});
    state.package_page.info.reset();
    EXPECT_EQ(element::find_by_id(page(state), "automations-package-source-none").text(),
              "Loading\u2026");
    state.package_page.info = info;
    (void)drive(state, PackagePage{SelectSourceModule{"gone.js"}});
    // The path is looked up among the resolved modules first, so an unknown one is answered with a
    // text and not a download.
    EXPECT_EQ(source_state(state), "This file is no longer part of the package.");
    // Only the declared size is raised; the stored body is still a few bytes. The refusal must
    // therefore come from what the registry declares, before any download.
    state.package_page.info->resolved.modules[0].byte_size = package_page::kSourceLimit + 1;
    const std::size_t requests = server_.requests().size();
    (void)drive(state, PackagePage{SelectSourceModule{"index.js"}});
    EXPECT_EQ(server_.requests().size(), requests) << "no download past the declared limit";
    // Both figures read 1.0 MB because they are one byte apart and rounded to one decimal.
    EXPECT_EQ(source_state(state), "File is 1.0 MB \u2014 too large to preview (limit 1.0 MB).");
}

TEST_F(PackagePageTest, AnswersForAnEarlierOpeningOrAnotherPackageAreDropped) {
    // Not opened through opened(), which would run the load to its end: the first load has to stay
    // unfinished.
    State state = open_window();
    (void)drive(state, Loading{ReloadInstalledPackages{}});
    // The first opening's load is held back until another page has opened.
    Update first = automations_window_update(state, Navigate{OpenInstalledPackage{ref("tools")}});
    (void)drive(state, Navigate{OpenInstalledPackage{ref("plain")}});
    ASSERT_TRUE(state.package_page.info);
    // The second page's answer has arrived while the first is still held back.
    EXPECT_EQ(state.package_page.info->resolved.name, "plain");
    // Runs the held task only now and feeds its answers into the window, as a slow server would.
    first.task.run_now([&](Message late) { (void)drive(state, std::move(late)); });
    EXPECT_EQ(state.package_page.info->resolved.name, "plain");

    // Reopened, tools's page takes only its own answers.
    (void)drive(state, Navigate{OpenInstalledPackage{ref("tools")}});
    // Remembered to compare with after an answer that carries another package's id.
    const auto detail = state.package_page.info->detail;
    (void)drive(state, PackagePage{InstalledPackageRated{registry_.id_of("ann", "plain"),
                                                         package_page_records::PackageDetail{}}});
    EXPECT_EQ(state.package_page.info->detail, detail);
    // A module body stays under its hash whichever page is open: the cache is by content.
    (void)drive(state, PackagePage{ModuleSourceLoaded{"sha256-ab", SourceText{"x", false}}});
    // No module on the open page has this hash. It is kept all the same, because the hash says
    // what the body is.
    EXPECT_TRUE(state.package_page.sources.contains("sha256-ab"));
    (void)drive(state, Navigate{OpenInstalledPackage{ref("tools")}});
    EXPECT_THAT(state.package_page.sources, IsEmpty()) << "an opening empties the cache";
    EXPECT_FALSE(state.package_page.show_source) << "and goes back to the README";
}

TEST_F(PackagePageTest, TheSandboxGoesOnlyWithTheAdvancedSettingAndItsConfirmation) {
    // Reads the lock from disk on every call, so it tells what was really written and not what the
    // window believes. tools is the first entry.
    const auto trusted = [&] {
        return script_packages::package_lock_load(home_.path(), "ice")->packages.front().trusted;
    };
    State state = opened(ref("tools"));
    (void)drive(state, PackagePage{SetPackageSandboxRemoved{true}});
    // The message is sent although no button offers it: the update has to refuse by itself and not
    // rely on the view hiding the control.
    EXPECT_FALSE(trusted()) << "advanced setting off";
    EXPECT_FALSE(element::find_by_id(page(state), "automations-package-remove-sandbox"));

    state.advanced_scripting = true;
    (void)drive(state, PackagePage{SetPackageSandboxRemoved{true}});
    // The setting alone is not enough; the confirmation must also have been asked for.
    EXPECT_FALSE(trusted()) << "no confirmation on screen";
    // The button only brings up the question. The entry is changed by the confirm button that
    // appears with it.
    const auto ask =
        element::find_by_id(page(state), "automations-package-remove-sandbox").message();
    ASSERT_TRUE(ask);
    (void)drive(state, *ask);
    EXPECT_THAT(all_texts(page(state)), Contains("Remove this package's sandbox?"));
    const auto confirm =
        element::find_by_id(page(state), "automations-package-sandbox-confirm").message();
    ASSERT_TRUE(confirm);
    const auto requests = drive(state, *confirm);
    EXPECT_TRUE(trusted());
    // The window's own copy has to follow the lock, or the page would go on showing the old state.
    EXPECT_TRUE(state.packages.index.installed().front().trusted);
    EXPECT_EQ(state.status.text, "Unsandboxed tools");
    // Sessions are asked to reload so that the change reaches the scripts they run. Other requests
    // may come with it.
    EXPECT_TRUE(std::ranges::any_of(requests, [](const Request& request) {
        return std::holds_alternative<request::ReloadSessions>(request);
    }));

    // Restoring needs neither.
    state.advanced_scripting = false;
    // Putting the sandbox back narrows what the package can do, so it works with the advanced
    // setting off and in a single step.
    const auto restore =
        element::find_by_id(page(state), "automations-package-restore-sandbox").message();
    ASSERT_TRUE(restore);
    (void)drive(state, *restore);
    EXPECT_FALSE(trusted());
    EXPECT_EQ(state.status.text, "Sandboxed tools");

    // Gone from the lock meanwhile: the write says so and changes nothing.
    ASSERT_TRUE(script_packages::package_lock_save(home_.path(), "ice", {}));
    // Both conditions are met again, so the refusal below comes from the lock, which was emptied
    // on disk behind the window's back.
    state.advanced_scripting = true;
    (void)drive(state, PackagePage{RequestRemoveSandbox{}});
    (void)drive(state, PackagePage{SetPackageSandboxRemoved{true}});
    EXPECT_EQ(state.packages.page_notice,
              "Failed to update trust: package tarvex://ann/tools is not installed");
}

// The permissions section of one lock entry, opened as itself or under a host.
class PermissionsSection : public testing::PackageWindowTest {};

TEST_F(PermissionsSection, SaysWhatThePackageMayDoAndWhoseSandboxItRunsIn) {
    using script_packages::PackagePermissions;
    constexpr std::string_view kSandboxed =
        "Runs fully sandboxed \u2014 no access to your files, network, or system.";
    constexpr std::string_view kNotConsented = "Not yet consented \u2014 denied all access until "
                                               "you confirm its permissions (reinstall from "
                                               "Discover).";
    struct Case {
        const char* name;
        // Empty means that consent was never given; a PackagePermissions with nothing in it means
        // consent to no access. Both run sandboxed, but only the first adds the notice.
        std::optional<PackagePermissions> consent;
        bool trusted = false;
        // When set, the package is opened as a requirement of this one, through the selection.
        std::optional<std::string> host = std::nullopt;
        std::vector<std::string> shown = {};
        // Texts that must be absent, which is how a case shows that one state rules out another.
        std::vector<std::string> not_shown = {};
    };
    // Host names are compared without case and the first spelling is kept, so "MUD.example" adds
    // no second line. With the sandbox removed the granted list is not shown, since it no longer
    // limits anything. A host takes precedence over the trusted flag.
    const std::vector<Case> cases = {
        {"never consented",
         std::nullopt,
         false,
         std::nullopt,
         {"Runs in sandbox", std::string(kSandboxed), std::string(kNotConsented)}},
        {"consented to nothing",
         PackagePermissions{},
         false,
         std::nullopt,
         {std::string(kSandboxed)},
         {std::string(kNotConsented), "It can only:"}},
        {"hosts once each, a data read, and a climb out of the data folder left out",
         PackagePermissions{.net = {"mud.example", "MUD.example", "api.example:443"},
                            .read = {"$DATA/notes", "$DATA/../secrets"}},
         false,
         std::nullopt,
         {"It can only:", "connect to", "mud.example", "api.example:443", "read", "<data>/notes"},
         {"MUD.example", "<data>/../secrets", std::string(kSandboxed)}},
        {"a capability",
         PackagePermissions{.tarvex = {.send_direct = true}},
         false,
         std::nullopt,
         {"Send commands straight to the game, bypassing your aliases"}},
        {"sandbox removed",
         PackagePermissions{.net = {"mud.example"}},
         true,
         std::nullopt,
         {"Full access \u2014 sandbox removed", "Restore sandbox"},
         {"Runs in sandbox", "mud.example"}},
        {"under a host, even when trusted",
         PackagePermissions{.net = {"mud.example"}},
         true,
         ref("kit"),
         {"Runs inside kit",
          "This is a building block of kit. It runs in kit\u2019s sandbox and can only do what "
          "kit is allowed to do \u2014 it has no permissions of its own. To review or change its "
          "access, open kit."},
         {"Full access \u2014 sandbox removed", "Restore sandbox", "mud.example"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so the selection made for a host case can't carry over.
        State state = open_window();
        // Handed straight to the section, so the registry and the lock on disk play no part.
        const script_packages::LockedPackage entry{
            .specifier = ref("tools"), .trusted = c.trusted, .consented_permissions = c.consent};
        if (c.host) state.selection = selection::PackageDependency{*c.host, entry.specifier};
        const auto texts = all_texts(package_page::permissions_section(state, entry));
        for (const std::string& text : c.shown)
            EXPECT_THAT(texts, Contains(text));
        for (const std::string& text : c.not_shown)
            EXPECT_THAT(texts, Not(Contains(text)));
    }
}

TEST_F(PermissionsSection, RequirementRowsNameTheirPackageTheirVersionAndWhetherItRuns) {
    State state = open_window();
    package_index::PackageIndex& index = state.packages.index;
    // Only a/y is enabled. dep has a recorded version and loose has none, while bare, required
    // further down, has no entry here at all.
    index.replace_installed(
        {{.specifier = ref("mid"), .enabled = false},
         {.specifier = "tarvex://b/x", .enabled = false},
         {.specifier = "tarvex://a/y", .enabled = true},
         {.specifier = ref("dep"), .last_resolved_version = "2.0.1", .enabled = false},
         {.specifier = ref("loose"), .enabled = false}});
    state.page = PackageDetailPage{ref("mid")};
    // Takes the entries' switches into the index; without it a/y would not count as enabled and
    // nothing below would be needed.
    index.index_installed();
    using Requirements = std::vector<package_index::PackageRequirement>;
    index.record_requirements("tarvex://b/x", Requirements{{ref("mid"), ""}});
    index.record_requirements("tarvex://a/y", Requirements{{ref("mid"), "^1"}});
    // Three forms of requirement: a range with a known version, a range without one, and neither.
    index.record_requirements(
        ref("mid"), Requirements{{ref("dep"), "^2"}, {ref("loose"), "^1.2"}, {ref("bare"), ""}});
    const auto view = package_page::package_detail_view(state, ref("mid"));
    const auto texts = all_texts(view);
    // Required by a needed package: not free-standing, so no enabling note.
    EXPECT_FALSE(element::find_by_id(view, "automations-package-enabling-note"));
    // Names y alone: x requires mid too, but it is disabled and so does not hold it.
    EXPECT_THAT(texts, Contains("You installed this directly, and y also depends on it. It stays "
                                "enabled until nothing needs it."));
    // Picks up both kinds of row by their id prefixes. Two dependents and three requirements make
    // the five expected.
    const auto rows = element::find_all(view, [](const element::Node& node) {
        return node.id.starts_with("automations-package-dependent-") ||
               node.id.starts_with("automations-package-dependency-");
    });
    // Dependents in specifier order (a/y before b/x); each row: its dot, name, detail, chip.
    ASSERT_EQ(rows.size(), 5U);
    // This is the row for loose, whose lock entry records no version.
    EXPECT_THAT(texts, Contains("^1.2 \u2192 v?"));
    const auto row_words = [&](std::size_t i) {
        std::vector<std::string> words;
        texts_below(rows[i], words);
        return words;
    };
    // The empty first word is the dot's text and the last is the chevron at the end of the row.
    EXPECT_THAT(row_words(0), ::testing::ElementsAre("", "y", "needs", "enabled", "\u203a"));
    EXPECT_THAT(row_words(1), ::testing::ElementsAre("", "x", "needs", "disabled", "\u203a"));
    // "active" although dep's own switch is off: a/y is enabled and requires mid, which requires
    // dep.
    EXPECT_THAT(row_words(2),
                ::testing::ElementsAre("", "dep", "^2 \u2192 v2.0.1", "active", "\u203a"));
    // With no range and no version the detail is empty, but its text is still there, so every row
    // has five words.
    EXPECT_THAT(row_words(4), ::testing::ElementsAre("", "bare", "", "active", "\u203a"));
    ASSERT_TRUE(rows[1].message());
    (void)drive(state, *rows[1].message());
    // Row 1 belongs to x, so the press has to lead to the package named in its own row.
    EXPECT_EQ(std::get<PackageDetailPage>(state.page).reference, "tarvex://b/x");

    // Free-standing and off, with a requirement that is not running: the note names them all.
    index.record_requirements("tarvex://a/y", {});
    // An empty list replaces the earlier one. With both gone nothing requires mid, and as it is
    // switched off itself, its requirements stop being needed as well.
    index.record_requirements("tarvex://b/x", {});
    const auto alone = package_page::package_detail_view(state, ref("mid"));
    // Names come in the order the requirements were recorded, shortened to their last segment.
    // bare is included though it has no lock entry.
    EXPECT_EQ(element::find_by_id(alone, "automations-package-enabling-note").text(),
              "Enabling mid will also enable dep, loose, bare.");
}

} // namespace
} // namespace tarvex_ui::windows::automations::package_page_tests
