/*
 * Runs the ops for a user's saved aliases, triggers and hotkeys from JavaScript in a test isolate,
 * then compares the answers, the files in the server's folder and the actions queued for the
 * session. The fixture's call() gives a result as JSON text or an error string, so most cases are
 * one string comparison. take_actions() empties the queue, so its place in a test decides which
 * ops the next check covers. The last test adds sibling runtimes on their own threads, reached
 * through the session registry, to count the reloads an edit causes.
 */
#include "api_ops/ops_harness.hpp"
#include "automations/aliases.hpp"
#include "automations/hotkeys.hpp"
#include "automations/triggers.hpp"
#include "session/registry/session_registry.hpp"
#include "session/runtime/runtime_thread.hpp"
#include "testing/run_until.hpp"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvex_engine {

using tarvex_core::session::runtime::action_if;
using tarvex_core::session::runtime::BufferUpdate;
using tarvex_core::session::runtime::BufferUpdateKind;
using tarvex_core::session::runtime::IsolateId;
using tarvex_core::session::runtime::RuntimeAction;
using tarvex_core::session::runtime::RuntimeSender;
using tarvex_core::session::runtime::RuntimeThreadStart;
using tarvex_core::session::runtime::SessionId;
using tarvex_core::session::runtime::SessionOutput;
using tarvex_core::session::runtime::spawn_session_runtime_thread;
using tarvex_records::terminal_text::SharedText;
namespace action = tarvex_core::session::runtime::action;
namespace event = tarvex_core::session::runtime::event;
namespace registry = tarvex_core::session::registry;
namespace {

using ::testing::ElementsAre;
using ::testing::StartsWith;

constexpr std::string_view kNoAccess = "Error: tarvex: editing user automations is only "
                                       "available to your own scripts and trusted packages";

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string, not an error.
std::string read_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes the parent folders first, because ofstream does not create them. The stream is a
// temporary, so the text is flushed and the file closed when the statement ends.
void write_text(const std::filesystem::path& file, std::string_view text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

class SavedAutomationOpsTest : public testing_support::OpsHarness {
protected:
    [[nodiscard]] std::filesystem::path server() const { return home_.path() / "ice"; }

    // "<op>(<args>)" over the main isolate, the result as JSON text or the error.
    std::string call(std::string_view expression) {
        // Made on the first call and then reused, so a test that evaluates in its own package
        // isolate alone gets no main isolate.
        if (main_ == nullptr) main_ = &make_isolate();
        // In JSON text the value null comes back bare, while a string would carry quotes. A thrown
        // error bypasses JSON.stringify and comes back as plain text.
        return eval(*main_, "JSON.stringify(ops." + std::string(expression) + ")");
    }

    testing_support::TestIsolate* main_ = nullptr;
};

TEST_F(SavedAutomationOpsTest, WithoutAFileAliasesAreEmptyAndAFirstSaveCreatesIt) {
    EXPECT_EQ(call("op_tarvex_list_user_aliases()"), "[]");
    EXPECT_EQ(call("op_tarvex_get_user_alias('k')"), "null");
    EXPECT_EQ(call("op_tarvex_delete_user_alias('k')"), "false");
    EXPECT_FALSE(std::filesystem::exists(server() / "aliases"));
    // List and get queue nothing, so the one action comes from the delete. It is queued although
    // no file holds the name: the answer false speaks of the file, not of the session.
    std::vector<RuntimeAction> actions = take_actions();
    ASSERT_EQ(actions.size(), 1U);
    const auto* removed = action_if<action::RemoveAlias>(actions[0]);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->name.view(), "k");
    EXPECT_EQ(removed->creator, tarvex_records::automations::Creator{});
    EXPECT_EQ(removed->isolate, IsolateId{});

    EXPECT_EQ(call("op_tarvex_save_user_alias('k', {pattern: '^k$'})"), "true");
    EXPECT_EQ(call("op_tarvex_save_user_alias('k', {pattern: '^k$'})"), "false");
    // Defaults appear on reading: just the pattern was saved, yet package, enabled and language
    // are present, while the unset script is left out.
    EXPECT_EQ(call("op_tarvex_get_user_alias('k')"),
              R"({"pattern":"^k$","package":null,"enabled":true,"language":"Plaintext"})");
    auto saved = tarvex_records::automations::load_server_aliases(home_.path(), "ice");
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, (tarvex_records::automations::Aliases{{"k", {.pattern = "^k$"}}}));
    // The unchanged save still registers the alias again in this session.
    actions = take_actions();
    ASSERT_EQ(actions.size(), 2U);
    for (const RuntimeAction& action : actions) {
        const auto* added = action_if<action::CreateAlias>(action);
        ASSERT_NE(added, nullptr);
        EXPECT_EQ(added->name.view(), "k");
        EXPECT_EQ(added->definition,
                  tarvex_records::automations::AliasDefinition{.pattern = "^k$"});
        EXPECT_EQ(added->creator, tarvex_records::automations::Creator{});
        EXPECT_FALSE(added->isolate.has_value());
        EXPECT_FALSE(added->fire_limit.has_value());
    }

    // Saved out of order to show that the list sorts by character code: space (0x20), F (0x46),
    // then lower-case letters from 0x61. The leading space stays part of the name.
    for (std::string_view name : {"b", "F1", "a", " a"})
        call(fmt::format("op_tarvex_save_user_alias('{}', {{pattern: 'x'}})", name));
    EXPECT_EQ(call("op_tarvex_list_user_aliases()"), R"([" a","F1","a","b","k"])");
    EXPECT_EQ(call("op_tarvex_delete_user_alias('k')"), "true");
    EXPECT_EQ(call("op_tarvex_get_user_alias('k')"), "null");
}

TEST_F(SavedAutomationOpsTest, SavedDefinitionsComeBackInTheirRecordForms) {
    struct Case {
        std::string_view op;
        std::string_view definition;
        std::string_view record;
    };
    // Aliases and hotkeys write package, enabled and language even at their defaults; triggers
    // leave defaults out, so an empty one is {}. A missing enabled counts as true, but 1, null or
    // 'yes' becomes false. A trigger's pattern is put in front of its patterns, so 'a' with ['b',
    // 'c'] gives a, b, c, and a joined list of one is written back as a single pattern. The
    // unknown key extra is dropped.
    const Case cases[] = {
        {"alias", "{pattern: new String('p'), script: 's', package: 'f'}",
         R"({"pattern":"p","script":"s","package":"f","enabled":true,"language":"Plaintext"})"},
        {"alias", "{pattern: 'p', enabled: null, language: 'TS', extra: 1}",
         R"({"pattern":"p","package":null,"enabled":false,"language":"TS"})"},
        {"alias", "{pattern: 'p', enabled: 1, script: null}",
         R"({"pattern":"p","package":null,"enabled":false,"language":"Plaintext"})"},
        {"trigger", "{pattern: 'a', patterns: ['b', 'c']}", R"({"patterns":["a","b","c"]})"},
        {"trigger", "{patterns: ['a']}", R"({"pattern":"a"})"},
        {"trigger", "{patterns: []}", "{}"},
        {"trigger", "{}", "{}"},
        {"trigger", "{pattern: 'a', language: 'JS', enabled: false, prompt: true}",
         R"({"pattern":"a","language":"JS","enabled":false,"prompt":true})"},
        {"trigger", "{pattern: 'a', enabled: 'yes', prompt: 1}",
         R"({"pattern":"a","enabled":false})"},
        {"trigger", "{raw_pattern: 'r', anti_patterns: ['x', 'y'], script: 's', package: 'p'}",
         R"({"raw_pattern":"r","anti_patterns":["x","y"],"script":"s","package":"p"})"},
        {"hotkey", "{key: 'F1'}",
         R"({"key":"F1","modifiers":[],"package":null,"language":"Plaintext","enabled":true})"},
        {"hotkey", "{key: 'A', modifiers: ['Control', 'Shift'], script: 'x', enabled: 1}",
         R"({"key":"A","modifiers":["Control","Shift"],"script":"x","package":null,)"
         R"("language":"Plaintext","enabled":false})"},
    };
    // The delete makes the next save of 'n' new again. Without it, {} following {patterns: []}
    // would store the same empty record and answer false instead of true.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition);
        EXPECT_EQ(call(fmt::format("op_tarvex_save_user_{}('n', {})", c.op, c.definition)), "true");
        EXPECT_EQ(call(fmt::format("op_tarvex_get_user_{}('n')", c.op)), c.record);
        EXPECT_EQ(call(fmt::format("op_tarvex_delete_user_{}('n')", c.op)), "true");
    }
    // Names compare exactly.
    call("op_tarvex_save_user_hotkey('F1', {key: 'F1'})");
    call("op_tarvex_save_user_hotkey('f1', {key: 'F1'})");
    EXPECT_EQ(call("op_tarvex_list_user_hotkeys()"), R"(["F1","f1"])");
}

TEST_F(SavedAutomationOpsTest, DefinitionsOfTheWrongShapeAreTypeErrorsThatChangeNothing) {
    struct Case {
        std::string_view call;
        std::string_view error;
    };
    // Variant names match by case, so js fails although JS is accepted. How null is taken depends
    // on the field: for modifiers it is an error here, while for enabled the test above reads it
    // as false.
    const Case cases[] = {
        {"op_tarvex_save_user_alias('n', {script: 'x'})", "TypeError: missing field `pattern`"},
        {"op_tarvex_save_user_alias('n', 5)",
         "TypeError: invalid type; expected: object, got: Number"},
        {"op_tarvex_save_user_alias('n', {pattern: 'p', language: 'js'})",
         "TypeError: unknown variant `js`, expected one of `Plaintext`, `JS`, `TS`"},
        {"op_tarvex_save_user_alias('n', {pattern: 'p', script: 3})",
         "TypeError: invalid type; expected: string, got: Number"},
        {"op_tarvex_save_user_trigger('n', {patterns: 'a'})",
         "TypeError: invalid type; expected: array, got: string"},
        {"op_tarvex_save_user_trigger('n', {patterns: ['a', 2]})",
         "TypeError: invalid type; expected: string, got: Number"},
        {"op_tarvex_save_user_hotkey('n', {modifiers: []})", "TypeError: missing field `key`"},
        {"op_tarvex_save_user_hotkey('n', {key: 'A', modifiers: null})",
         "TypeError: invalid type; expected: array, got: null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(call(c.call), c.error);
    }
    EXPECT_TRUE(take_actions().empty());
    EXPECT_TRUE(!std::filesystem::exists(server()) || std::filesystem::is_empty(server()));
}

TEST_F(SavedAutomationOpsTest, TheNameRuleAnswersItsReasons) {
    struct Case {
        std::string name;
        std::string_view answer;
    };
    // One character over the limit. Together with the next value it shows that code points are
    // counted, since a byte count would refuse both.
    const std::string long_name(65, 'x');
    const std::string longest = std::string(63, 'x') + "\u00e9"; // 64 code points, 65 bytes
    // Surrounding spaces are ignored for the emptiness and reserved-word checks, so ' Com1 ' is
    // reported as 'Com1'. A reserved word is refused with an extension (nul.txt) but not inside a
    // longer word (com10, console). An inner tab is refused while a trailing one passes. Doubled
    // backslashes leave the escape for JavaScript to read. The number 5 answers null here, unlike
    // in a save.
    const Case cases[] = {
        {"'my alias'", "null"},
        {"''", "\"Name cannot be empty\""},
        {"'   '", "\"Name cannot be empty\""},
        {"'a:b'", "\"Name cannot contain ':'\""},
        {"'a\\tb'", "\"Name cannot contain control characters\""},
        {"'a\\u00a0b'", "\"Name cannot contain tabs or line breaks\""},
        {"'.x'", "\"Name cannot start or end with a '.'\""},
        {"'con'", "\"'con' is a reserved name\""},
        {"' Com1 '", "\"'Com1' is a reserved name\""},
        {"'nul.txt'", "\"'nul.txt' is a reserved name\""},
        {"'com10'", "null"},
        {"'console'", "null"},
        {"'end\\t'", "null"},
        {"5", "null"},
        {"'" + long_name + "'", "\"Name cannot be longer than 64 characters\""},
        {"'" + longest + "'", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(call(fmt::format("op_tarvex_validate_name({})", c.name)), c.answer);
    }
    // Saves apply the rule; names that are not strings read as the empty name.
    EXPECT_EQ(call("op_tarvex_save_user_trigger('a:b', {})"),
              "Error: tarvex: invalid automation name: Name cannot contain ':'");
    EXPECT_EQ(call("op_tarvex_save_user_hotkey(5, {key: 'A'})"),
              "Error: tarvex: invalid automation name: Name cannot be empty");
    // Get and delete report no name error; the name is simply not found, hence null and false.
    EXPECT_EQ(call("op_tarvex_get_user_alias(5)"), "null");
    EXPECT_EQ(call("op_tarvex_delete_user_trigger(5)"), "false");
    // A name ending in a tab passes and is kept with it.
    EXPECT_EQ(call("op_tarvex_save_user_alias('end\\t', {pattern: 'p'})"), "true");
    EXPECT_EQ(call("op_tarvex_list_user_aliases()"), R"(["end\t"])");
    // Discards what the calls above queued, so the last check sees the refused save alone.
    take_actions();
    EXPECT_EQ(call("op_tarvex_save_user_alias('a/b', {pattern: 'p'})"),
              "Error: tarvex: invalid automation name: Name cannot contain '/'");
    EXPECT_TRUE(take_actions().empty());
}

TEST_F(SavedAutomationOpsTest, APackageIsolateIsRefusedEveryOpButTheNameCheck) {
    // The final comparison is by exact text, so it notices even a rewrite that changes nothing but
    // the spacing.
    write_text(server() / "aliases" / "aliases.json", R"({"k": {"pattern": "^k$"}})");
    testing_support::TestIsolate& sandboxed = make_isolate(package("acme", "tools"));
    const std::string_view calls[] = {
        "op_tarvex_list_user_aliases()",        "op_tarvex_list_user_triggers()",
        "op_tarvex_list_user_hotkeys()",        "op_tarvex_get_user_alias('k')",
        "op_tarvex_get_user_trigger('k')",      "op_tarvex_get_user_hotkey('k')",
        "op_tarvex_delete_user_alias('k')",     "op_tarvex_delete_user_trigger('k')",
        "op_tarvex_delete_user_hotkey('k')",    "op_tarvex_save_user_alias('k', {pattern: 'x'})",
        "op_tarvex_save_user_trigger('k', {})", "op_tarvex_save_user_hotkey('k', {key: 'A'})",
    };
    // Uses eval directly because call() would run in the main isolate. Without JSON.stringify, the
    // strings returned by the name check further down carry no quotes.
    for (std::string_view op : calls) {
        SCOPED_TRACE(op);
        EXPECT_EQ(eval(sandboxed, "ops." + std::string(op)), kNoAccess);
    }
    EXPECT_EQ(eval(sandboxed, "ops.op_tarvex_validate_name('a:b')"), "Name cannot contain ':'");
    EXPECT_EQ(eval(sandboxed, "ops.op_tarvex_validate_name('ok')"), "null");
    // A permitted delete queues an action even for an absent name, so an empty queue shows that
    // the refusal came before that step.
    EXPECT_TRUE(take_actions().empty());
    EXPECT_EQ(read_text(server() / "aliases" / "aliases.json"), R"({"k": {"pattern": "^k$"}})");
}

TEST_F(SavedAutomationOpsTest, FilesThatCannotBeReadOrWrittenFailWithTheirCauses) {
    write_text(server() / "triggers" / "triggers.json", "{");
    const std::string parse_failure = "Error: tarvex: failed to persist automation: Failed to "
                                      "parse triggers.json for server 'ice': ";
    for (std::string_view op :
         {"op_tarvex_list_user_triggers()", "op_tarvex_get_user_trigger('t')",
          "op_tarvex_delete_user_trigger('t')", "op_tarvex_save_user_trigger('t', {})"}) {
        SCOPED_TRACE(op);
        EXPECT_THAT(call(op), StartsWith(parse_failure));
    }
    // The save could not parse the old content and left it in place instead of replacing it.
    EXPECT_EQ(read_text(server() / "triggers" / "triggers.json"), "{");

    // A dangling link reads as no file, yet no folder can be made in its place.
    std::filesystem::create_directory_symlink(server() / "nowhere", server() / "hotkeys");
    EXPECT_THAT(call("op_tarvex_save_user_hotkey('h', {key: 'A'})"),
                StartsWith("Error: tarvex: failed to persist automation: create " +
                           (server() / "hotkeys").string() + ": "));
    EXPECT_TRUE(take_actions().empty());
}

// A session runtime of its own, registered like the GUI registers it, that counts the times it
// reloaded its scripts.
class SiblingSession {
public:
    // Registers the handle with copies of the senders before the thread start moves the senders
    // and the server name away, so these steps cannot be swapped. The copy in runtime_tx_ lets
    // tests queue actions and the destructor close the runtime.
    SiblingSession(SessionId id, std::string server, const std::filesystem::path& home) : id_(id) {
        // The output channel holds at most 256 entries, and count() is what empties it.
        auto [output_tx, output_rx] = tarvex_platform::channel::make_bounded<SessionOutput>(256);
        auto [runtime_tx, runtime_rx] = tarvex_platform::channel::make_unbounded<RuntimeAction>();
        output_rx_.emplace(std::move(output_rx));
        runtime_tx_.emplace(runtime_tx);
        registry::session_registry_register(
            id, std::make_shared<const registry::SessionHandle>(
                    registry::SessionHandle{.server_name = SharedText(server),
                                            .character_name = SharedText("Ayla"),
                                            .character_subtext = SharedText(),
                                            .runtime_tx = runtime_tx,
                                            .output_tx = output_tx,
                                            .id = id}));
        thread_ = spawn_session_runtime_thread(RuntimeThreadStart{
            .output_tx = std::move(output_tx),
            .server_name = SharedText(std::move(server)),
            .character_name = SharedText("Ayla"),
            .runtime_rx = std::move(runtime_rx),
            .runtime_tx = std::move(runtime_tx),
            .id = id,
            .home = home,
        });
    }
    SiblingSession(const SiblingSession&) = delete;
    SiblingSession& operator=(const SiblingSession&) = delete;
    ~SiblingSession() {
        (void)runtime_tx_->send(action::Close{});
        thread_->thread.join();
    }

    void send(RuntimeAction action) { ASSERT_TRUE(runtime_tx_->send(std::move(action))); }

    /// The lines it showed so far that read `text`.
    int count(std::string_view text) {
        // Takes what is waiting without blocking, so it suits polling. Lines taken from the
        // channel are kept in lines_, which makes the result a total since the start: the reload
        // test sees 1 and later 3.
        while (auto output = output_rx_->try_receive()) {
            if (const auto* batch = std::get_if<event::OutputBatch>(&output->event)) {
                for (const BufferUpdate& update : *batch->updates)
                    if (update.kind == BufferUpdateKind::Append && update.line)
                        lines_.push_back(update.line->text);
            }
        }
        return static_cast<int>(std::count(lines_.begin(), lines_.end(), text));
    }

private:
    SessionId id_;
    std::optional<tarvex_platform::channel::MpscReceiver<SessionOutput>> output_rx_;
    std::optional<RuntimeSender> runtime_tx_;
    std::optional<registry::RuntimeThreadHandle> thread_;
    std::vector<std::string> lines_;
};

constexpr std::string_view kReloaded = "Reloading scripts...";
constexpr std::chrono::seconds kWait{10};

TEST_F(SavedAutomationOpsTest, AWritingEditReloadsTheServersOtherSessionsOnly) {
    // The calling session is registered too, and must never get a reload.
    registry::session_registry_register(
        state_->id, std::make_shared<const registry::SessionHandle>(
                        registry::SessionHandle{.server_name = SharedText("ice"),
                                                .character_name = SharedText("Ayla"),
                                                .character_subtext = SharedText(),
                                                .runtime_tx = state_->runtime_tx,
                                                .output_tx = state_->output_tx,
                                                .id = state_->id}));
    // The second server's name begins with the first's, so matching by prefix would reload the
    // wrong session and fail the test.
    SiblingSession same(9401, "ice", home_.path());
    SiblingSession other(9402, "ice2", home_.path());

    EXPECT_EQ(call("op_tarvex_save_user_alias('k', {pattern: '^k$'})"), "true");
    ASSERT_TRUE(tarvex_testing::wait_until(kWait, [&] { return same.count(kReloaded) == 1; }));
    // Unchanged saves and deletes of absent names write nothing and reload nobody.
    EXPECT_EQ(call("op_tarvex_save_user_alias('k', {pattern: '^k$'})"), "false");
    EXPECT_EQ(call("op_tarvex_delete_user_hotkey('none')"), "false");
    EXPECT_EQ(call("op_tarvex_save_user_hotkey('h', {key: 'A'})"), "true");
    EXPECT_EQ(call("op_tarvex_delete_user_alias('k')"), "true");
    // The first save gives one reload, the two calls that wrote nothing give none, and the new
    // hotkey and the deleted alias give one each: 1 + 0 + 1 + 1 = 3.
    ASSERT_TRUE(tarvex_testing::wait_until(kWait, [&] { return same.count(kReloaded) == 3; }));

    // A missing reload cannot be waited for, so a marker is queued behind whatever the edits sent.
    // Once it is shown, an earlier reload would have been shown too, and the 0 below is final.
    other.send(action::Echo{SharedText("marker")});
    ASSERT_TRUE(tarvex_testing::wait_until(kWait, [&] { return other.count("marker") == 1; }));
    EXPECT_EQ(other.count(kReloaded), 0);
    EXPECT_EQ(same.count(kReloaded), 3);
    // The edits' own alias and hotkey actions are passed over here; a Reload would fail the check.
    while (auto own = state_->runtime_rx.try_receive())
        EXPECT_EQ(action_if<action::Reload>(*own), nullptr);
    // The registry is not part of the fixture, so the entry has to be taken out by hand.
    registry::session_registry_unregister(state_->id);
}

} // namespace
} // namespace tarvex_engine
