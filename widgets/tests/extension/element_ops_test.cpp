/*
 * Drives the element ops from script and checks how elements are pushed, shared, nested and
 * released. Small builder ops registered beside the real ones produce text leaves and parents, so
 * a script can fill a list, turn it into a parent and return the rendered text for comparison. A
 * guarded leaf adds one to a counter when its release guard goes, which makes the collection of
 * wrapped elements observable.
 */
#include "extension/element_ops.hpp"

#include "element/element.hpp"
#include "harness.hpp"
#include "ops/op_binding.hpp"
#include "ops_state.hpp"

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace tarvex_widgets::extension {
namespace {

using tarvex_jsrt::ops::OpCall;
using tarvex_jsrt::ops::Wrapped;

// Counts the release actions run by the guarded leaves that tests build.
struct Releases {
    // Held by pointer so that the copy put into the op state and the one the test keeps count into
    // the same integer.
    std::shared_ptr<int> count = std::make_shared<int>(0);
};

std::string text_of(const tarvex_toolkit::element::NodePtr& node) {
    return std::get<tarvex_toolkit::element::TextProps>(node->props).content;
}

// Stand-ins for the builders: a text leaf, and a parent showing its children's texts in order.
v8::Local<v8::Value> op_test_leaf(OpCall& call, std::string label) {
    return wrap_element(
        call, make_element([label] { return tarvex_toolkit::element::text(label).shared_node(); }));
}

v8::Local<v8::Value> op_test_guarded_leaf(OpCall& call) {
    auto releases = call.state().borrow<Releases>();
    Element element = make_element([] { return tarvex_toolkit::element::text("").shared_node(); });
    // The action captures the counter's pointer by value, so it can still count when the guard is
    // dropped during runtime teardown, whether or not the op state is already gone.
    element.release = std::make_shared<ReleaseGuard>([count = (*releases)->count] { ++*count; });
    return wrap_element(call, std::move(element));
}

tarvex_platform::Result<v8::Local<v8::Value>> op_test_parent(OpCall& call,
                                                             Wrapped<ElementList> list) {
    // take empties the script's list before the depth check, so a refused parent has used up its
    // children too.
    std::vector<Element> children = list.payload->take();
    auto depth = depth_over(children);
    if (!depth) return std::unexpected(std::move(depth.error()));
    // The closure keeps whole Elements, not just their render procedures, so a child's release
    // guard lives as long as the parent's render does.
    auto render = [children] {
        std::string joined;
        for (const Element& child : children) {
            joined += text_of((*child.render)());
        }
        return tarvex_toolkit::element::text(joined).shared_node();
    };
    return wrap_element(call, make_element(std::move(render), *depth));
}

std::string op_test_render(OpCall&, Wrapped<Element> element) {
    return text_of((*element.payload->render)());
}

// Whether the two given elements share both parts.
bool op_test_shared(OpCall&, Wrapped<ElementList> list) {
    const std::vector<Element> items = list.payload->take();
    return items.size() == 2 && items[0].render == items[1].render &&
           items[0].release == items[1].release;
}

tarvex_jsrt::runtime::Extension test_extension(Releases releases,
                                               std::optional<std::string> token = {}) {
    std::vector<tarvex_jsrt::runtime::OpDecl> ops = element_ops();
    using tarvex_jsrt::ops::sync_op;
    ops.push_back(sync_op<op_test_leaf>("op_test_leaf"));
    ops.push_back(sync_op<op_test_guarded_leaf>("op_test_guarded_leaf"));
    ops.push_back(sync_op<op_test_parent>("op_test_parent"));
    ops.push_back(sync_op<op_test_render>("op_test_render"));
    ops.push_back(sync_op<op_test_shared>("op_test_shared"));
    return tarvex_jsrt::runtime::Extension{
        .name = "test_widgets",
        .ops = std::move(ops),
        .modules = {{"ext:test_widgets/entry.js",
                     "import * as ops from 'ext:core/ops'; globalThis.ops = ops;"}},
        .entry_module = "ext:test_widgets/entry.js",
        .initialise_state =
            [releases, token](tarvex_jsrt::runtime::OpState& state) {
                state.put(releases);
                // Without a token nothing is put, which is the state the isolate token op answers
                // with 'main'.
                if (token) {
                    state.put(tarvex_engine::LinkIsolateToken{*token});
                }
            },
    };
}

// The expression's value as text, or the class and message of what it threw.
std::string call(tarvex_jsrt::runtime::Runtime& runtime, std::string_view expression) {
    // Catching inside the script makes a throw comparable with a plain value, such as 'TypeError:
    // expected Element'. The text is pasted into String(...), so it must be a single expression;
    // longer scripts wrap themselves in a called function.
    return tarvex_jsrt::testing::run(
        runtime, "(() => { try { return String(" + std::string(expression) +
                     "); } catch (e) { return e.constructor.name + ': ' + e.message; } })()");
}

// Member order matters: runtime_ is built from releases_ and io_, so it is declared last and
// destroyed first.
class ElementOpsTest : public ::testing::Test {
protected:
    Releases releases_;
    boost::asio::io_context io_;
    std::unique_ptr<tarvex_jsrt::runtime::Runtime> runtime_ =
        tarvex_jsrt::testing::make_runtime(io_, {.extensions = {test_extension(releases_)}});
};

TEST_F(ElementOpsTest, PushRefusesWrongKindsListFirst) {
    struct Case {
        std::string_view expression;
        std::string_view expected;
    };
    // The list argument is checked before the element: with {} and 'text' both wrong, the message
    // names ElementList. An object that merely borrows an element's prototype is refused as well,
    // and a real wrapper shows script no enumerable keys of its own.
    constexpr Case kCases[] = {
        {"ops.op_tarvex_widget_push_element(ops.op_tarvex_widget_build_element_list(),"
         " ops.op_tarvex_widget_build_element_list())",
         "TypeError: expected Element"},
        {"ops.op_tarvex_widget_push_element(ops.op_test_leaf('a'), ops.op_test_leaf('b'))",
         "TypeError: expected ElementList"},
        {"ops.op_tarvex_widget_push_element({}, 'text')", "TypeError: expected ElementList"},
        {"ops.op_tarvex_widget_push_element(ops.op_tarvex_widget_build_element_list(), 'look')",
         "TypeError: expected Element"},
        {"ops.op_tarvex_widget_push_element(ops.op_tarvex_widget_build_element_list(), null)",
         "TypeError: expected Element"},
        {"ops.op_test_render(Object.create(Object.getPrototypeOf(ops.op_test_leaf('a'))))",
         "TypeError: expected Element"},
        {"Object.keys(ops.op_test_leaf('a')).length", "0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(call(*runtime_, c.expression), c.expected);
    }
}

TEST_F(ElementOpsTest, ParentTakesTheListsChildrenInPushOrderAndLeavesItEmpty) {
    // The second parent renders as an empty string, hence the two bars in a row, because the first
    // one took the children. A push that throws leaves its list as it was, so the failed list
    // still yields 'kept'. Rendering first twice shows that a render does not use its children up.
    EXPECT_EQ(tarvex_jsrt::testing::run(*runtime_, R"(
        const list = ops.op_tarvex_widget_build_element_list();
        for (const label of ['hp ', 'sp ', 'mv']) {
            ops.op_tarvex_widget_push_element(list, ops.op_test_leaf(label));
        }
        const failed = ops.op_tarvex_widget_build_element_list();
        ops.op_tarvex_widget_push_element(failed, ops.op_test_leaf('kept'));
        try { ops.op_tarvex_widget_push_element(failed, {}); } catch {}
        const first = ops.op_test_parent(list);
        const second = ops.op_test_parent(list);
        [ops.op_test_render(first), ops.op_test_render(first), ops.op_test_render(second),
         ops.op_test_render(ops.op_test_parent(failed))].join('|')
    )"),
              "hp sp mv|hp sp mv||kept");
}

TEST_F(ElementOpsTest, PushingOneElementTwiceSharesItsParts) {
    EXPECT_EQ(tarvex_jsrt::testing::run(*runtime_, R"(
        const twice = ops.op_tarvex_widget_build_element_list();
        const leaf = ops.op_test_leaf('x');
        ops.op_tarvex_widget_push_element(twice, leaf);
        ops.op_tarvex_widget_push_element(twice, leaf);
        ops.op_test_shared(twice)
    )"),
              "true");
}

TEST_F(ElementOpsTest, TreesDeeperThan256LevelsAreRefused) {
    // A leaf is level 1 and each pass adds a parent, so after depth 256 the node is exactly at the
    // limit and still renders 'deep'. One more parent would be level 257 and throws.
    EXPECT_EQ(call(*runtime_, R"((() => {
        let node = ops.op_test_leaf('deep');
        for (let depth = 2; depth <= 256; ++depth) {
            const list = ops.op_tarvex_widget_build_element_list();
            ops.op_tarvex_widget_push_element(list, node);
            node = ops.op_test_parent(list);
        }
        const kept = ops.op_test_render(node);
        const list = ops.op_tarvex_widget_build_element_list();
        ops.op_tarvex_widget_push_element(list, node);
        try { ops.op_test_parent(list); } catch (e) { return kept + ' ' + e.message; }
        return 'not refused';
    })())"),
              "deep widgets: element tree deeper than 256 levels");
}

TEST_F(ElementOpsTest, ReleaseRunsOnceWhenTheLastHolderIsCollected) {
    // The leaf is a local of a called function, so afterwards the list is what keeps it alive.
    // Pushing it twice checks that two entries still mean one release.
    tarvex_jsrt::testing::run(*runtime_, R"(
        globalThis.list = ops.op_tarvex_widget_build_element_list();
        (() => {
            const leaf = ops.op_test_guarded_leaf();
            ops.op_tarvex_widget_push_element(list, leaf);
            ops.op_tarvex_widget_push_element(list, leaf);
        })();
    )");
    // Asks V8 for a full collection now, as wrapper finalisers would otherwise run at no
    // predictable time.
    runtime_->isolate()->LowMemoryNotification();
    EXPECT_EQ(*releases_.count, 0) << "the list still holds the element";

    tarvex_jsrt::testing::run(*runtime_, "globalThis.list = undefined;");
    runtime_->isolate()->LowMemoryNotification();
    EXPECT_EQ(*releases_.count, 1);
    // Tearing the runtime down must not run the action a second time.
    runtime_.reset();
    EXPECT_EQ(*releases_.count, 1);
}

TEST(ElementIsolateToken, IsTheOpStateTokenOrMain) {
    boost::asio::io_context io;
    // The literal is split because a hex escape takes as many hex digits as follow: joined, the 1
    // of 1.2.0 would become part of the escape before it.
    const std::string package_token = "7\x1fpkg\x1f"
                                      "owner\x1fhud\x1f"
                                      "1.2.0";
    struct Case {
        std::optional<std::string> token;
        std::string expected;
    };
    const Case cases[] = {
        {std::nullopt, "main"}, {"3\x1fmain", "3\x1fmain"}, {package_token, package_token}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // The token is put while the runtime is initialised, so each case needs its own runtime.
        auto runtime = tarvex_jsrt::testing::make_runtime(
            io, {.extensions = {test_extension(Releases{}, c.token)}});
        EXPECT_EQ(call(*runtime, "ops.op_tarvex_widget_isolate_token()"), c.expected);
    }
}

} // namespace
} // namespace tarvex_widgets::extension
