#include "automations/isolate_token.hpp"
#include "extension/widget_harness.hpp"
#include "render/render_context.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvex_widgets::testing_support {
namespace {

using extension::WidgetMessage;
using ::testing::ElementsAre;

constexpr std::string_view kUser = R"({"kind":"user"})";
constexpr std::string_view kPackageCreator =
    R"({"kind":"package","owner":"acme","name":"hud","version":"1.0.0"})";

tarvex_records::script_packages::TarvexCapabilities widgets_grant() {
    tarvex_records::script_packages::TarvexCapabilities grants;
    grants.widgets = true;
    return grants;
}

class WidgetApiTest : public WidgetHarness {};

TEST_F(WidgetApiTest, MountsFollowTheRegistryRules) {
    TestIsolate& main = widget_isolate();
    // A creator text is a plain key: these ops take it as given.
    run(main, R"(globalThis.text = (t) => w.Text({}, [t]);
        globalThis.mount = (c, n, t, target) => ops.op_tarvex_widget_create(c, n, text(t), target);)");
    EXPECT_EQ(eval(main, R"(mount('u', 'hud', 'one', 3))"), "undefined");
    EXPECT_EQ(eval(main, R"(ops.op_tarvex_widget_set_enabled('u', 'hud', 0))"), "undefined");
    EXPECT_EQ(eval(main, R"(mount('u', 'hud', 'two', -7))"), "undefined");
    const auto snapshot = root_.snapshot();
    const auto& entry = snapshot->widgets.at({"u", "hud"});
    EXPECT_FALSE(entry.enabled);
    EXPECT_EQ(entry.target, std::nullopt);
    EXPECT_EQ(first_text(*render("hud", "u")), "two");

    for (const char* name : {"b", "a", "B"})
        run(main, std::string("mount('u', '") + name + "', 'x', -1)");
    run(main, "mount('v', 'a', 'x', -1)");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_list('u').join(',')"), "B,a,b,hud");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_exists('v', 'b')"), "false");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_set_enabled('v', 'zz', true)"), "undefined");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_exists('v', 'zz')"), "false");
    run(main, "ops.op_tarvex_widget_remove('v', 'a')");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_exists('u', 'a')"), "true");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_exists('v', 'a')"), "false");

    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_create('u', 'p', {}, -1)"),
              "TypeError: expected Element");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_create('u', 'p', text('x'), 'x')"),
              "TypeError: expected i32");
}

TEST_F(WidgetApiTest, PackagesNeedTheGrantAndReachOnlyTheirOwnWidgets) {
    TestIsolate& main = widget_isolate();
    run(main, "w.createWidget('mine', w.Text({}, ['user']))");
    TestIsolate& bare =
        widget_isolate(package("acme", "hud"),
                       tarvex_records::script_packages::TarvexCapabilities{}, kPackageCreator);
    const std::string refused =
        "Error: tarvex: this package did not request the 'widgets' capability";
    EXPECT_EQ(eval(bare, "w.createWidget('x', w.Text({}, []))"), refused);
    EXPECT_EQ(eval(bare, "w.removeWidget('x')"), refused);
    EXPECT_EQ(eval(bare, std::string("ops.op_tarvex_widget_set_enabled('") +
                             std::string(kPackageCreator) + "', 'x', true)"),
              refused);
    // The element is checked before the grant.
    EXPECT_EQ(eval(bare, "ops.op_tarvex_widget_create('{}', 'x', 1, -1)"),
              "TypeError: expected Element");
    EXPECT_EQ(eval(bare, "ops.op_tarvex_widget_list('" + std::string(kUser) + "').length"), "0");

    TestIsolate& granted =
        widget_isolate(package("ACME", "Hud", "2.0.0"), widgets_grant(), kPackageCreator);
    EXPECT_EQ(eval(granted, "w.createWidget('bar', w.Text({}, ['pkg']))"), "undefined");
    const std::string other = "Error: tarvex: a package may only change its own widgets";
    // Naming the user's creator, or another package, changes nothing.
    for (std::string_view creator :
         {kUser,
          std::string_view(R"({"kind":"package","owner":"acme","name":"map","version":"1"})"),
          std::string_view("not json")}) {
        SCOPED_TRACE(creator);
        const std::string quoted = "'" + std::string(creator) + "'";
        EXPECT_EQ(eval(granted, "ops.op_tarvex_widget_remove(" + quoted + ", 'mine')"), other);
        EXPECT_EQ(eval(granted,
                       "ops.op_tarvex_widget_create(" + quoted + ", 'mine', w.Text({}, []), -1)"),
                  other);
        EXPECT_EQ(eval(granted, "ops.op_tarvex_widget_list(" + quoted + ").length"), "0");
        EXPECT_EQ(eval(granted, "ops.op_tarvex_widget_exists(" + quoted + ", 'mine')"), "false");
    }
    EXPECT_EQ(first_text(*render("mine")), "user");
    EXPECT_EQ(
        eval(main, "ops.op_tarvex_widget_exists('" + std::string(kPackageCreator) + "', 'bar')"),
        "true");
}

TEST_F(WidgetApiTest, ComponentsNormaliseTheirChildren) {
    TestIsolate& main = widget_isolate();
    run(main, R"(globalThis.a = w.Text({}, ['a']); globalThis.b = w.Text({}, ['b']);)");
    struct Case {
        std::string_view script;
        std::vector<std::string> texts;
    };
    const Case kCases[] = {
        {"w.createWidget('x', [a, null, [b, false]])", {"a", "b"}},
        {"w.createWidget('x', w.jsx(w.Fragment, {children: [a, w.jsx(w.Fragment, {children: "
         "b})]}))",
         {"a", "b"}},
        {"w.createWidget('x', w.Text({}, ['hi', 0, true]))", {"hi0true"}},
        {"w.createWidget('x', w.Button({}, [a, 'z']))", {"[object Object]z"}},
        {"w.createWidget('x', w.Button({}, 'press'))", {"press"}},
        {"w.createWidget('x', w.Button({}, [b]))", {"b"}},
        {"w.createWidget('x', w.Container())", {""}},
        {"w.createWidget('x', w.Container({}, [a, b]))", {"a"}},
        {"w.createWidget('x', w.jsx(w.Column, {children: [a, b], key: 1, spacing: 2}))",
         {"a", "b"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        ASSERT_EQ(eval(main, c.script), "undefined");
        EXPECT_EQ(all_texts(*render("x")), c.texts);
    }
    EXPECT_EQ(eval(main, "w.Column({}, ['bare'])"), "TypeError: expected Element");
    EXPECT_EQ(eval(main, "w.Button({}, 5)"), "TypeError: expected Element");
    EXPECT_EQ(eval(main, "w.jsx('div', {})"),
              "Error: widgets: this JSX targeted tarvex:widgets but the element type is not a "
              "tarvex widget component -- third-party React JSX must set /** @jsxImportSource "
              "react */");
    EXPECT_EQ(eval(main, "w.createWidget('x', a, {pane: 5})"),
              "TypeError: widgets: options.pane must be a Pane or a pane name");
    EXPECT_EQ(eval(main, "w.createWidget('x', a, {pane: {_name: 'main', _sessionId: 999}})"),
              "TypeError: widgets: a Pane belonging to another session cannot host this "
              "session's widgets");
    ASSERT_EQ(eval(main, "w.createWidget('x', a, {pane: null})"), "undefined");
    EXPECT_EQ(root_.snapshot()->widgets.at({std::string(kUser), "x"}).target, std::nullopt);
}

TEST_F(WidgetApiTest, TheFactoryIsAFixedGlobalMakingEighteenMembers) {
    TestIsolate& main = widget_isolate();
    EXPECT_EQ(eval(main, "Object.getOwnPropertyDescriptor(globalThis, '__tarvex_make_widgets')"
                         ".configurable"),
              "false");
    EXPECT_EQ(eval(main, "Object.keys(__tarvex_make_widgets('x')).join()"),
              "createWidget,removeWidget,extractMarkdownLinks,Column,Row,Stack,Container,Text,"
              "ProgressBar,Scrollable,Markdown,Modal,TextEditor,Button,MapView,jsx,jsxs,Fragment");
    // A creator given as text is the key itself; a descriptor is keyed by its JSON text.
    run(main, "__tarvex_make_widgets('raw').createWidget('n', w.Text({}, []))");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_list('raw').join()"), "n");
}

TEST_F(WidgetApiTest, ButtonsAndModalsCallBackIntoTheirIsolate) {
    TestIsolate& main = widget_isolate();
    run(main, R"(globalThis.pressed = 0;
        w.createWidget('b', w.Button({onPress: () => { pressed += 1; }}, 'go'));
        w.createWidget('off', w.Button({onPress: 'no'}, 'go'));
        w.createWidget('m', w.Modal({onDismiss: () => { pressed += 10; }}, w.Text({}, ['c'])));
        w.createWidget('quiet', w.Modal({}, w.Text({}, ['c']))))");
    const el::NodePtr button = render("b");
    const WidgetMessage* press = press_of(*button);
    ASSERT_NE(press, nullptr);
    const auto& callback = std::get<WidgetMessage::Callback>(press->value);
    EXPECT_TRUE(callback.args.empty());
    const auto token = tarvex_records::automations::parse_isolate_token(callback.token);
    ASSERT_TRUE(token);
    EXPECT_TRUE(
        std::holds_alternative<tarvex_records::automations::IsolateId::Main>(token->isolate.value));
    // The dispatcher's road: the function's slot in the building isolate's table.
    v8::Isolate* isolate = main.runtime->isolate();
    {
        v8::Isolate::Scope isolate_scope(isolate);
        v8::HandleScope handles(isolate);
        v8::Local<v8::Context> context = main.runtime->context();
        v8::Context::Scope context_scope(context);
        for (const el::NodePtr& node : {render("b"), render("m")}) {
            const auto* message = press_of(*node);
            ASSERT_NE(message, nullptr);
            const auto id = std::get<WidgetMessage::Callback>(message->value).callback->id();
            v8::Local<v8::Function> function;
            ASSERT_TRUE(main.callbacks->get(isolate, id).ToLocal(&function));
            EXPECT_FALSE(function->Call(context, v8::Undefined(isolate), 0, nullptr).IsEmpty());
        }
    }
    EXPECT_EQ(eval(main, "pressed"), "11");
    EXPECT_EQ(press_of(*render("off")), nullptr);
    EXPECT_EQ(press_of(*render("quiet")), nullptr);
    const auto modal = render("m");
    const auto& backdrop = modal->children.at(0)->children.at(0);
    const auto* style = std::get<el::ContainerProps>(backdrop->props).style.operator->();
    EXPECT_EQ(std::get<el::Color>(*style->background), el::Color::rgba(0, 0, 0, 0.6F));
}

TEST_F(WidgetApiTest, BoundPropsAndTextFollowTheStoreWithoutRemounting) {
    TestIsolate& main = widget_isolate();
    ASSERT_EQ(eval(main, tarvex_engine::testing_support::kUserCreator), "0");
    run(main, R"(
        const hp = {__tarvexStoreBinding: ops.op_tarvex_store_bind('user', 'vitals.hp')};
        const max = {__tarvexStoreBinding: ops.op_tarvex_store_bind('user', 'vitals.max'),
                     fallback: '0'};
        const pct = {__tarvexStoreBinding: ops.op_tarvex_store_bind('user', 'vitals.pct'),
                     format: '{}%', fallback: 'oops{'};
        w.createWidget('hud', w.Column({}, [
            w.Text({}, ['HP: ', hp, '/', max, ' ', pct]),
            w.ProgressBar({value: hp, max: max})]));)");
    auto bar_of = [&] {
        return std::get<el::ProgressBarProps>(render("hud")->children.at(1)->props);
    };
    EXPECT_EQ(first_text(*render("hud")), "HP: /0 %");
    EXPECT_EQ(bar_of().value, 0);
    ASSERT_EQ(eval(main, R"(ops.op_tarvex_store_set(0, 'vitals', '{"hp":12,"max":40,"pct":30}'))"),
              "undefined");
    commit_store();
    EXPECT_EQ(first_text(*render("hud")), "HP: 12/40 30%");
    EXPECT_EQ(bar_of().value, 12);
    EXPECT_EQ(bar_of().max, 40);
    ASSERT_EQ(eval(main, R"(ops.op_tarvex_store_set(0, 'vitals', '{"hp":"x","max":10}'))"),
              "undefined");
    commit_store();
    // The path of pct is gone and its fallback is no JSON: only its format shows.
    EXPECT_EQ(first_text(*render("hud")), "HP: x/10 %");
    EXPECT_EQ(bar_of().value, 0);

    // Another isolate's token, and an id never minted, act as unknown.
    TestIsolate& other = widget_isolate(package("acme", "hud"), widgets_grant(), kPackageCreator);
    EXPECT_EQ(eval(other, R"(w.createWidget('t', w.Text({}, ['[',
                  {__tarvexStoreBinding: 0}, {__tarvexStoreBinding: 7}, ']'])))"),
              "undefined");
    EXPECT_EQ(first_text(*render("t", kPackageCreator)), "[]");
    EXPECT_EQ(logged("unknown store-binding token id 7").size(), 1U);
}

TEST_F(WidgetApiTest, ProgressBarsClampAndOrientTheirExtents) {
    TestIsolate& main = widget_isolate();
    struct Case {
        std::string_view props;
        float min, max, value;
        el::Length width, height;
        bool vertical;
    };
    const Case kCases[] = {
        {"{}", 0, 100, 0, el::Length::fill(), el::Length::fixed(30), false},
        {"{min: 50, max: 10, value: 70}", 50, 50, 50, el::Length::fill(), el::Length::fixed(30),
         false},
        {"{value: 150}", 0, 100, 100, el::Length::fill(), el::Length::fixed(30), false},
        {"{value: -5}", 0, 100, 0, el::Length::fill(), el::Length::fixed(30), false},
        {"{vertical: 'no'}", 0, 100, 0, el::Length::fixed(30), el::Length::fill(), true},
        {"{vertical: 1, width: 12}", 0, 100, 0, el::Length::fixed(12), el::Length::fill(), true},
        {"{vertical: '', height: 'shrink'}", 0, 100, 0, el::Length::fill(), el::Length::shrink(),
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.props);
        ASSERT_EQ(eval(main, "w.createWidget('p', w.ProgressBar(" + std::string(c.props) + "))"),
                  "undefined");
        const el::NodePtr node = render("p");
        const auto& bar = std::get<el::ProgressBarProps>(node->props);
        EXPECT_EQ(bar.min, c.min);
        EXPECT_EQ(bar.max, c.max);
        EXPECT_EQ(bar.value, c.value);
        EXPECT_EQ(bar.vertical, c.vertical);
        EXPECT_EQ(node->width, c.width);
        EXPECT_EQ(node->height, c.height);
    }
}

TEST_F(WidgetApiTest, LayoutsReadTheirPropsAndSizeFromTheirChildren) {
    TestIsolate& main = widget_isolate();
    run(main, "globalThis.wide = w.Container({width: 'fill'}, w.Text({}, ['x']));");
    auto mounted = [&](std::string_view script) {
        EXPECT_EQ(eval(main, "w.createWidget('l', " + std::string(script) + ")"), "undefined");
        return render("l");
    };
    el::NodePtr column = mounted("w.Column({spacing: '8', padding: null}, [wide])");
    EXPECT_EQ(column->width, el::Length::fill());
    EXPECT_EQ(std::get<el::ColumnProps>(column->props).spacing, 8);
    EXPECT_EQ(std::get<el::ColumnProps>(column->props).padding, el::Padding::all(0));
    column = mounted("w.Column({width: 200, spacing: '8px'}, [wide, w.Container({width: 0})])");
    EXPECT_EQ(column->width, el::Length::fixed(200));
    EXPECT_EQ(column->children.size(), 1U);
    EXPECT_EQ(std::get<el::ColumnProps>(column->props).spacing, 0);

    el::NodePtr box =
        mounted("w.Container({align_x: 'right', align_y: 'middle', background: 'red'})");
    const auto& container = std::get<el::ContainerProps>(box->props);
    EXPECT_EQ(container.align_x, el::Alignment::End);
    EXPECT_EQ(container.align_y, el::Alignment::Start);
    EXPECT_EQ(std::get<el::Color>(*container.style->background), el::Color::rgba(1, 0, 0, 1));
    EXPECT_EQ(box->width, el::Length::shrink());

    struct Scroll {
        std::string_view props;
        el::ScrollDirection direction;
        el::Anchor vertical, horizontal;
    };
    const Scroll kScrolls[] = {
        {"{}", el::ScrollDirection::Vertical, el::Anchor::Start, el::Anchor::Start},
        {"{direction: 'sideways', anchor: 'end'}", el::ScrollDirection::Vertical, el::Anchor::End,
         el::Anchor::Start},
        {"{direction: 'both', anchor: 'end'}", el::ScrollDirection::Both, el::Anchor::End,
         el::Anchor::Start},
        {"{direction: 'horizontal', anchor: 'end'}", el::ScrollDirection::Horizontal,
         el::Anchor::Start, el::Anchor::End},
    };
    for (const Scroll& s : kScrolls) {
        SCOPED_TRACE(s.props);
        const el::NodePtr view = mounted("w.Scrollable(" + std::string(s.props) + ", wide)");
        const auto& scroll = std::get<el::ScrollableProps>(view->props);
        EXPECT_EQ(scroll.direction, s.direction);
        EXPECT_EQ(scroll.vertical.anchor, s.vertical);
        EXPECT_EQ(scroll.horizontal.anchor, s.horizontal);
    }
    // A vertical view of filling content fills across.
    EXPECT_EQ(mounted("w.Scrollable({}, wide)")->width, el::Length::fill());

    el::NodePtr stack = mounted("w.Stack({}, [wide, w.Text({}, ['top'])])");
    EXPECT_EQ(all_texts(*stack), (std::vector<std::string>{"x", "top"}));
    EXPECT_EQ(stack->width, el::Length::fill());
    EXPECT_EQ(
        eval(main,
             "ops.op_tarvex_widget_build_column(ops.op_tarvex_widget_build_element_list(), 3)"),
        "TypeError: expected Object");
    EXPECT_EQ(eval(main, "ops.op_tarvex_widget_build_container({}, 'x')"),
              "TypeError: expected Element");
}

TEST_F(WidgetApiTest, BuildersRefuseNestingAndTreesDeeperThanTheLimit) {
    TestIsolate& main = widget_isolate();
    EXPECT_EQ(eval(main, R"((() => {
        let refused = 'nothing';
        const getter = { get color() {
            try { w.Text({}, []); } catch (e) { refused = e.message; }
            return 'red';
        } };
        w.Text(getter, ['x']);
        return refused;
    })())"),
              "widgets: a prop getter may not call widget operations");
    // The builder that caught the nested call still works afterwards.
    EXPECT_EQ(eval(main, R"(typeof w.Text({get size() { throw new Error('no'); }}, ['x']))"),
              "object");
    EXPECT_EQ(eval(main, R"((() => {
        let e = w.Text({}, ['leaf']);
        for (let i = 1; i < 256; ++i) e = w.Container({}, e);
        try { w.Container({}, e); } catch (err) { return 'at 256: ' + err.message; }
        return 'built';
    })())"),
              "at 256: widgets: element tree deeper than 256 levels");
}

TEST_F(WidgetApiTest, MarkdownKeepsItsLinkFunctionAndExtractsLinks) {
    TestIsolate& main = widget_isolate();
    EXPECT_EQ(eval(main, "JSON.stringify(w.extractMarkdownLinks('see <look> and [x](y)'))"),
              R"([{"label":"look","url":"look"},{"label":"x","url":"y"}])");
    EXPECT_EQ(eval(main, "w.Markdown({}, [{__tarvexStoreBinding: 1}])"),
              "TypeError: widgets: Markdown content cannot use store bindings -- render bound "
              "values with Text, or re-mount the widget from a watch()");
    run(main, R"(globalThis.seen = [];
        w.createWidget('md', w.Markdown({onLink: (u) => seen.push(u)}, ['go <north>']));
        w.createWidget('plain', w.Markdown({onLink: null}, ['<look>'])))");
    auto link_message = [&](std::string_view name) -> WidgetMessage {
        std::optional<WidgetMessage> found;
        std::function<void(const el::Node&)> visit = [&](const el::Node& node) {
            if (const auto* rich = std::get_if<el::RichTextProps>(&node.props)) {
                if (rich->on_link && !found) {
                    found = std::any_cast<WidgetMessage>(rich->on_link("north"));
                }
            }
            for (const auto& child : node.children)
                visit(*child);
        };
        visit(*render(name));
        EXPECT_TRUE(found);
        return found.value_or(WidgetMessage{WidgetMessage::Noop{}});
    };
    const WidgetMessage own = link_message("md");
    const auto& callback = std::get<WidgetMessage::Callback>(own.value);
    EXPECT_THAT(callback.args, ElementsAre("north"));
    // A null onLink takes the default handler, whose links the GUI checks and sends.
    const WidgetMessage fallback = link_message("plain");
    const auto* left = std::get_if<WidgetMessage::DefaultLink>(&fallback.value);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->url, "north");
    EXPECT_FALSE(left->relabelled);
    run(main, "w.createWidget('named', w.Markdown({}, ['[the gate](north)']))");
    EXPECT_TRUE(std::get<WidgetMessage::DefaultLink>(link_message("named").value).relabelled);
}

TEST_F(WidgetApiTest, TextEditorsKeyTheirContentByIdentityAndId) {
    TestIsolate& main = widget_isolate();
    EXPECT_EQ(eval(main, "w.TextEditor({value: {__tarvexStoreBinding: 0}})"),
              "TypeError: widgets: TextEditor value cannot use a store binding -- pass a string "
              "and track edits via onChange");
    run(main, R"(w.createWidget('e', w.Column({}, [
        w.TextEditor({id: 'notes', value: 'hello'}),
        w.TextEditor({id: 'notes', value: 'ignored'}),
        w.TextEditor({value: 'free', height: 100})])))");
    EXPECT_EQ(all_texts(*render("e")),
              (std::vector<std::string>{"text editor unavailable", "text editor unavailable",
                                        "text editor unavailable"}));
    tarvex_widgets::render::WidgetRegistries registries;
    {
        const tarvex_widgets::render::RenderContextScope scope(registries);
        (void)render("e");
    }
    ASSERT_EQ(registries.editors->size(), 2U);
    const std::string key = std::string("main\x1F") + "notes";
    ASSERT_TRUE(registries.editors->contains(key));
    // The render outside a layer was each element's first, so here the first editor of the
    // id made the content and the second drew the same one.
    EXPECT_EQ(registries.editors->at(key)->text(), "hello");
    using tarvex_toolkit::editor::Insert;
    EXPECT_EQ(tarvex_widgets::render::apply_editor_action(*registries.editors, key, Insert{"!"}),
              "!hello");
    EXPECT_EQ(
        tarvex_widgets::render::apply_editor_action(*registries.editors, "nobody", Insert{"!"}),
        std::nullopt);

    // Once no element holds a key, the next layer drops its content.
    run(main, "w.removeWidget('e')");
    isolates_.clear();
    { const tarvex_widgets::render::RenderContextScope scope(registries); }
    EXPECT_TRUE(registries.editors->empty());
}

} // namespace
} // namespace tarvex_widgets::testing_support
