/*
 * Drives from_value and to_value, the conversions between script values and C++ types, with record
 * types made up for these tests. The traits specialisations tell the converter the field names,
 * variant names and rules for absent values. In the fixture, `read` evaluates a script expression,
 * converts it and renders the result as text, while `write` converts a C++ value and renders it as
 * JSON. Most checks compare such text with an expected string, so the exact wording of the
 * converter's errors is tested too.
 */
#include "convert/value_converter.hpp"

#include "harness.hpp"

#include <boost/asio/io_context.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <variant>

namespace tarvex_jsrt::convert {
namespace {

namespace uuid = tarvex_platform::uuid;

enum class Kind { Alpha, Beta, Gamma };

// The initialisers show up in the expected strings: `{name: 'a', count: 3}` reads as
// "a|3|0.5|false|-|[]|0|-|-", so changing a default means changing the tables.
struct Sample {
    std::string name;
    std::int32_t count = 0;
    float ratio = 0.5f;
    bool flag = false;
    std::optional<std::string> note;
    std::vector<std::int32_t> values;
    Kind kind = Kind::Alpha;
    std::optional<Uuid> id;
    std::optional<IdPair> pair;
};

// Has no fields, so its script form is the bare string 'Default' and not an object.
struct Default {};
struct AnsiBold {
    std::int32_t code = 0;
};
struct Rgb {
    std::int32_t r = 0;
    std::int32_t g = 0;
    std::int32_t b = 0;
};
using ColorWire = std::variant<Default, AnsiBold, Rgb>;

// Used for writing only. It gathers types whose script form depends on the value: 64-bit integers,
// empty optionals, a sorted set and a variant.
struct Written {
    std::string text;
    std::optional<std::string> shown;
    std::optional<std::string> hidden;
    std::uint64_t big = 0;
    float fraction = 0;
    std::set<std::string> tags;
    Kind kind = Kind::Gamma;
    IdPair pair;
    ColorWire color;
};

struct Bare {
    std::int32_t x = 0;
};

} // namespace

// The unnamed namespace is closed before this point because a specialisation must be declared in a
// namespace that encloses its primary template.
template <> struct EnumTraits<Kind> {
    static constexpr std::array<std::pair<std::string_view, Kind>, 3> names = {
        {{"Alpha", Kind::Alpha}, {"Beta", Kind::Beta}, {"Gamma", Kind::Gamma}}};
};

// A Defaulted field keeps its initialiser when the property is absent. `note`, `id` and `pair`
// need no such mark, since an absent optional reads as empty. The tuple order is also the order in
// which the properties are read.
template <> struct RecordTraits<Sample> {
    static constexpr auto fields = std::make_tuple(
        field("name", &Sample::name), field("count", &Sample::count),
        field("ratio", &Sample::ratio, Presence::Defaulted),
        field("flag", &Sample::flag, Presence::Defaulted), field("note", &Sample::note),
        field("values", &Sample::values, Presence::Defaulted),
        field("kind", &Sample::kind, Presence::Defaulted), field("id", &Sample::id),
        field("pair", &Sample::pair));
};

template <> struct RecordTraits<Default> { static constexpr auto fields = std::make_tuple(); };
template <> struct RecordTraits<AnsiBold> {
    static constexpr auto fields = std::make_tuple(field("code", &AnsiBold::code));
};
template <> struct RecordTraits<Rgb> {
    static constexpr auto fields =
        std::make_tuple(field("r", &Rgb::r), field("g", &Rgb::g), field("b", &Rgb::b));
};
template <> struct TaggedTraits<ColorWire> {
    static constexpr std::string_view type_name = "ColorWire";
    // Names belong to the variant's alternatives by position, so the two lists must be kept in the
    // same order.
    static constexpr std::array<std::string_view, 3> names = {"Default", "AnsiBold", "Rgb"};
};

// `shown` and `hidden` are both optional strings that differ in how an empty one is written:
// `shown` becomes null, while `hidden` is left out through `WriteAbsent::Omit`.
template <> struct RecordTraits<Written> {
    static constexpr auto fields =
        std::make_tuple(field("text", &Written::text), field("shown", &Written::shown),
                        field("hidden", &Written::hidden, Presence::Required, WriteAbsent::Omit),
                        field("big", &Written::big), field("fraction", &Written::fraction),
                        field("tags", &Written::tags), field("kind", &Written::kind),
                        field("pair", &Written::pair), field("color", &Written::color));
};

template <> struct RecordTraits<Bare> {
    static constexpr auto fields = std::make_tuple(field("x", &Bare::x));
    // Asks for objects without `Object.prototype`; the other records here do not set this.
    static constexpr bool null_prototype = true;
};

namespace {

std::string float_text(float value) {
    // Gives NaN one spelling whatever its sign bit is.
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    return fmt::format("{}", value);
}

// Joins the fields in declared order with "|". An empty optional shows as "-", and `kind` shows as
// its number, so Beta is 1.
std::string describe(const Sample& s) {
    std::string values;
    for (std::int32_t v : s.values)
        values += (values.empty() ? "" : " ") + std::to_string(v);
    return fmt::format("{}|{}|{}|{}|{}|[{}]|{}|{}|{}", s.name, s.count, float_text(s.ratio), s.flag,
                       s.note.value_or("-"), values, static_cast<int>(s.kind),
                       s.id ? uuid::format_uuid(*s.id) : "-",
                       s.pair ? fmt::format("{}:{}", s.pair->hi, s.pair->lo) : "-");
}

std::string describe(const ColorWire& color) {
    return std::visit(
        [](const auto& alternative) -> std::string {
            using A = std::decay_t<decltype(alternative)>;
            // Each alternative needs its own branch, as nothing is returned after the last one.
            if constexpr (std::is_same_v<A, Default>) return "Default";
            if constexpr (std::is_same_v<A, AnsiBold>)
                return fmt::format("AnsiBold {}", alternative.code);
            if constexpr (std::is_same_v<A, Rgb>) {
                return fmt::format("Rgb {} {} {}", alternative.r, alternative.g, alternative.b);
            }
        },
        color);
}

// GoogleTest builds a new fixture for each test, so every test has its own runtime. Globals set by
// one `read` or `write` remain for later calls in the same test.
class ValueConverterTest : public ::testing::Test {
protected:
    // Reads the value of `expression` as a `T` and describes it, or the error.
    template <typename T> std::string read(std::string_view expression) {
        testing::Entered entered(*runtime_);
        // In place before the expression is evaluated and converted, so that an exception from a
        // getter is caught and can be described below.
        v8::TryCatch try_catch(runtime_->isolate());
        v8::Local<v8::Value> value = testing::evaluate(entered, expression);
        Converted<T> converted = from_value<T>({runtime_->isolate(), entered.context}, value);
        if (converted) return describe(*converted);
        // There are two kinds of failure: the converter's own message, shown as "error: ", and an
        // exception thrown by script code during the conversion, shown as "threw: ".
        if (!converted.error().exception_pending) return "error: " + converted.error().message;
        v8::String::Utf8Value thrown(runtime_->isolate(), try_catch.Exception());
        return std::string("threw: ") + *thrown;
    }

    // Writes `value` and shows it through JSON.stringify (BigInts as "<n>n").
    template <typename T> std::string write(const T& value) {
        testing::Entered entered(*runtime_);
        auto written = to_value({runtime_->isolate(), entered.context}, value);
        if (!written) return "error: " + written.error().message;
        v8::Local<v8::Object> global = entered.context->Global();
        // Stored as a global so that the script below can reach it; each call overwrites the last
        // value.
        global
            ->Set(entered.context, v8::String::NewFromUtf8Literal(runtime_->isolate(), "written"),
                  *written)
            .Check();
        // JSON.stringify throws on a BigInt, so the replacer turns each one into a string first:
        // 7n shows as "7n".
        v8::Local<v8::Value> shown = testing::evaluate(
            entered, "JSON.stringify(written, (k, v) => typeof v === 'bigint' ? v + 'n' : v)");
        return *v8::String::Utf8Value(runtime_->isolate(), shown);
    }

    // Declared before `runtime_` because that member's initialiser uses it. Members are destroyed
    // in reverse order, so the runtime also goes first.
    boost::asio::io_context io_;
    std::unique_ptr<runtime::Runtime> runtime_ = testing::make_runtime(io_);
};

struct Case {
    std::string_view expression;
    std::string_view expected;
};

// Numbers are cut towards zero and clamped: 2.9 reads as 2, 1e20 as 2147483647, NaN as 0. BigInts
// wrap instead, so 2^32 + 5 reads as 5. For a float field a BigInt too large for the type becomes
// an infinity.
TEST_F(ValueConverterTest, ReadsRecordFieldsByKind) {
    // `flag: 1` reads as false, since no truthiness is applied. A lone surrogate becomes U+FFFD,
    // the bytes EF BF BD. `map` keeps the hole in `[1, , 3]`, which then reads as undefined and is
    // refused.
    constexpr Case kCases[] = {
        {"({name: 'a', count: 3})", "a|3|0.5|false|-|[]|0|-|-"},
        {"({name: new String('s'), count: 2.9, ratio: 0.1, flag: 1, values: [1, 2.5, -3.7]})",
         "s|2|0.1|false|-|[1 2 -3]|0|-|-"},
        {"({name: '\\ud800!', count: -2.9, flag: true, note: 'n'})",
         "\xEF\xBF\xBD!|-2|0.5|true|n|[]|0|-|-"},
        {"({name: 'a', count: NaN, note: null})", "a|0|0.5|false|-|[]|0|-|-"},
        {"({name: 'a', count: 1e20})", "a|2147483647|0.5|false|-|[]|0|-|-"},
        {"({name: 'a', count: -1e20})", "a|-2147483648|0.5|false|-|[]|0|-|-"},
        {"({name: 'a', count: 2n ** 32n + 5n})", "a|5|0.5|false|-|[]|0|-|-"},
        {"({name: 'a', count: -1n})", "a|-1|0.5|false|-|[]|0|-|-"},
        {"({name: 'a', count: 0, ratio: 2n ** 64n})", "a|0|1.8446744e+19|false|-|[]|0|-|-"},
        {"({name: 'a', count: 0, ratio: -(2n ** 2000n)})", "a|0|-inf|false|-|[]|0|-|-"},
        {"({name: 'a', count: 0, ratio: NaN})", "a|0|nan|false|-|[]|0|-|-"},
        {"({name: 'a', count: 0, values: [1, , 3].map(x => x)})",
         "error: invalid type; expected: integer, got: undefined"},
        {"({name: 'a', count: 0, kind: 'Beta'})", "a|0|0.5|false|-|[]|1|-|-"},
        {"({name: 'a', count: 0, kind: {Gamma: null}})", "a|0|0.5|false|-|[]|2|-|-"},
        // Functions are objects too; an arrow function's own `name` is "".
        {"Object.assign(() => 1, {count: 1})", "|1|0.5|false|-|[]|0|-|-"},
    };
    for (const Case& c : kCases) {
        // All cases share one check, so the trace names the expression that failed.
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read<Sample>(c.expression), c.expected);
    }
}

// The first bad value ends the conversion, and its message names the expected kind and the kind
// found. An exception from a getter passes through unchanged.
TEST_F(ValueConverterTest, RefusesWrongValuesWithTheConverterMessages) {
    // `{count: 'x'}` also lacks `name`, yet the error is about `count`: a wrong type wins over a
    // missing field. An object with `length` is no array for `values`, and an object given for
    // `kind` must have exactly one key.
    constexpr Case kCases[] = {
        {"null", "error: invalid type; expected: object, got: null"},
        {"'x'", "error: invalid type; expected: object, got: string"},
        {"({count: 1})", "error: missing field `name`"},
        {"({count: 'x'})", "error: invalid type; expected: integer, got: string"},
        {"({name: 1, count: 1})", "error: invalid type; expected: string, got: Number"},
        {"({name: null, count: 1})", "error: invalid type; expected: string, got: null"},
        {"({name: 'a', count: 1, values: {length: 1, 0: 1}})",
         "error: invalid type; expected: array, got: unknown"},
        {"({name: 'a', count: 1, values: [1, 'x']})",
         "error: invalid type; expected: integer, got: string"},
        {"({name: 'a', count: new Date()})", "error: invalid type; expected: integer, got: Date"},
        {"({name: 'a', count: /x/})", "error: invalid type; expected: integer, got: RegExp"},
        {"({name: 'a', count: new Map()})", "error: invalid type; expected: integer, got: Map"},
        {"({name: 'a', count: new Uint8Array(2)})",
         "error: invalid type; expected: integer, got: Uint8Array"},
        {"({name: 'a', count: true})", "error: invalid type; expected: integer, got: Boolean"},
        {"({name: 'a', count: Symbol('s')})",
         "error: invalid type; expected: integer, got: symbol"},
        {"({name: 'a', count: () => 1})", "error: invalid type; expected: integer, got: function"},
        {"({name: 'a', count: []})", "error: invalid type; expected: integer, got: array"},
        {"({name: 'a', count: 1, ratio: '1'})",
         "error: invalid type; expected: number, got: string"},
        {"({name: 'a', count: 1, kind: 'Delta'})",
         "error: unknown variant `Delta`, expected one of `Alpha`, `Beta`, `Gamma`"},
        {"({name: 'a', count: 1, kind: {}})", "error: length mismatch, got: 0, expected: 1"},
        {"({name: 'a', count: 1, kind: {Beta: 1, Gamma: 2}})",
         "error: length mismatch, got: 2, expected: 1"},
        {"({name: 'a', count: 1, kind: 3})", "error: invalid type; expected: enum, got: Number"},
        // An array-index key is a number, never a variant's name.
        {"({name: 'a', count: 1, kind: {0: 'Beta'}})",
         "error: invalid type; expected: string, got: Number"},
        {"({get name() { throw new Error('getter'); }, count: 1})", "threw: Error: getter"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read<Sample>(c.expression), c.expected);
    }
}

// The hyphenated, braced and URN forms all read as the same UUID. Positions in the messages count
// from 1: the "+" after eight digits is at 9.
TEST_F(ValueConverterTest, ReadsUuidsAndIdPairs) {
    // Pair elements are unsigned 64-bit. The BigInt 2^64 + 3 wraps to 3, while the numbers clamp:
    // -5 gives 0 and 2 ** 64 gives 18446744073709551615. Unlike `values`, a pair may also be a
    // plain object with keys 0 and 1.
    constexpr Case kCases[] = {
        {"({name: 'a', count: 0, id: '67e55044-10b1-426f-9247-bb680e5fe0c8'})",
         "a|0|0.5|false|-|[]|0|67e55044-10b1-426f-9247-bb680e5fe0c8|-"},
        {"({name: 'a', count: 0, id: '{67E55044-10B1-426F-9247-BB680E5FE0C8}'})",
         "a|0|0.5|false|-|[]|0|67e55044-10b1-426f-9247-bb680e5fe0c8|-"},
        {"({name: 'a', count: 0, id: 'urn:uuid:67e5504410b1426f9247bb680e5fe0c8'})",
         "a|0|0.5|false|-|[]|0|67e55044-10b1-426f-9247-bb680e5fe0c8|-"},
        {"({name: 'a', count: 0, id: '67e55044'})",
         "error: UUID parsing failed: invalid length: expected 32 hex digits or the 36-character "
         "hyphenated form, found 8"},
        {"({name: 'a', count: 0, id: '67e55044-10b1-426f-9247-bb680e5fe0cz'})",
         "error: UUID parsing failed: invalid character: expected a hex digit, found `z` at "
         "position 36"},
        {"({name: 'a', count: 0, id: '67e55044+10b1-426f-9247-bb680e5fe0c8'})",
         "error: UUID parsing failed: invalid group separator: expected `-` at position 9, found "
         "`+`"},
        {"({name: 'a', count: 0, pair: [1, 2]})", "a|0|0.5|false|-|[]|0|-|1:2"},
        {"({name: 'a', count: 0, pair: [2n ** 64n + 3n, -5]})", "a|0|0.5|false|-|[]|0|-|3:0"},
        {"({name: 'a', count: 0, pair: [2 ** 64, NaN]})",
         "a|0|0.5|false|-|[]|0|-|18446744073709551615:0"},
        {"({name: 'a', count: 0, pair: {0: 7, 1: 8.9}})", "a|0|0.5|false|-|[]|0|-|7:8"},
        {"({name: 'a', count: 0, pair: [1]})", "error: length mismatch, got: 1, expected: 2"},
        {"({name: 'a', count: 0, pair: 5})", "error: invalid type; expected: array, got: Number"},
        {"({name: 'a', count: 0, pair: ['1', 2]})",
         "error: invalid type; expected: integer, got: string"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read<Sample>(c.expression), c.expected);
    }
}

// An alternative with fields must be an object with the variant's name as its key; its bare name
// is refused, as 'AnsiBold' shows. Errors inside the chosen record come through unchanged, such as
// the missing `b`.
TEST_F(ValueConverterTest, ReadsTaggedVariants) {
    constexpr Case kCases[] = {
        {"'Default'", "Default"},
        {"({AnsiBold: {code: 3}})", "AnsiBold 3"},
        {"({Rgb: {r: 1, g: 2, b: 3}})", "Rgb 1 2 3"},
        {"'AnsiBold'", "error: invalid type; expected: struct variant ColorWire::AnsiBold, got: "
                       "string"},
        {"({AnsiBold: 3})",
         "error: invalid type; expected: struct variant ColorWire::AnsiBold, got: Number"},
        {"({Rgb: {r: 1, g: 2}})", "error: missing field `b`"},
        {"({Purple: {}})", "error: unknown variant `Purple`, expected one of `Default`, "
                           "`AnsiBold`, `Rgb`"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expression);
        EXPECT_EQ(read<ColorWire>(c.expression), c.expected);
    }
}

// Pins down what a script can observe: one property read per declared field, in tuple order, with
// no key listing and no `in` check.
TEST_F(ValueConverterTest, TouchesOnlyDeclaredNamesInOrder) {
    // The proxy logs each trap it runs. It gives values for `name` and `count` only, so the other
    // fields see undefined and fall back to their defaults or to empty.
    EXPECT_EQ(read<Sample>("globalThis.touched = [];"
                           "new Proxy({}, {"
                           " get(target, key) { touched.push(String(key));"
                           "   return key === 'name' ? 'p' : key === 'count' ? 4 : undefined; },"
                           " ownKeys() { touched.push('ownKeys'); return []; },"
                           " has() { touched.push('has'); return false; } })"),
              "p|4|0.5|false|-|[]|0|-|-");
    // `read` has already left the runtime, so the test enters it again; the log is still there as
    // a global.
    testing::Entered entered(*runtime_);
    EXPECT_EQ(*v8::String::Utf8Value(runtime_->isolate(),
                                     testing::evaluate(entered, "touched.join(',')")),
              std::string("name,count,ratio,flag,note,values,kind,id,pair"));
}

TEST_F(ValueConverterTest, WritesRecordsInDeclaredOrder) {
    // `big` is 2^53 - 1, the last value written as a number, while `pair.hi` is one more and
    // becomes a BigInt. `pair.lo` stays a number, so the choice is made for each value.
    Written written{.text = "t",
                    .shown = std::nullopt,
                    .hidden = std::nullopt,
                    .big = (std::uint64_t{1} << 53) - 1,
                    .fraction = 0.1f,
                    .tags = {"b", "B", "a"},
                    .kind = Kind::Beta,
                    .pair = {.hi = std::uint64_t{1} << 53, .lo = 7},
                    .color = Rgb{1, 2, 3}};
    // 0.1f shows the digits of the float widened to a double. The tags come in the set's byte
    // order, capitals before small letters.
    EXPECT_EQ(write(written),
              "{\"text\":\"t\",\"shown\":null,\"big\":9007199254740991,"
              "\"fraction\":0.10000000149011612,\"tags\":[\"B\",\"a\",\"b\"],\"kind\":\"Beta\","
              "\"pair\":[\"9007199254740992n\",7],\"color\":{\"Rgb\":{\"r\":1,\"g\":2,\"b\":3}}}");
    // Flips the cases that depend on the value: `hidden` now appears in its declared place, `big`
    // crosses into BigInt, and the variant without fields becomes a plain string.
    written.hidden = "h";
    written.big = std::uint64_t{1} << 53;
    written.color = Default{};
    EXPECT_EQ(write(written),
              "{\"text\":\"t\",\"shown\":null,\"hidden\":\"h\",\"big\":\"9007199254740992n\","
              "\"fraction\":0.10000000149011612,\"tags\":[\"B\",\"a\",\"b\"],\"kind\":\"Beta\","
              "\"pair\":[\"9007199254740992n\",7],\"color\":\"Default\"}");
}

// A full `pair.hi`, 18446744073709551615, checks that no bits are lost on the way through a
// BigInt.
TEST_F(ValueConverterTest, WrittenValuesReadBackUnchanged) {
    Sample sample{.name = "round",
                  .count = -7,
                  .ratio = 0.25f,
                  .flag = true,
                  .note = "n",
                  .values = {3, 1, 2},
                  .kind = Kind::Gamma,
                  .id = uuid::parse_uuid("67e55044-10b1-426f-9247-bb680e5fe0c8").value(),
                  .pair = IdPair{.hi = ~std::uint64_t{0}, .lo = 42}};
    // Both conversions run inside one entry, because the handle in `written` must stay valid until
    // it is read back. The `read` and `write` helpers each enter on their own.
    testing::Entered entered(*runtime_);
    const Scope scope{runtime_->isolate(), entered.context};
    auto written = to_value(scope, sample);
    ASSERT_TRUE(written);
    auto back = from_value<Sample>(scope, *written);
    ASSERT_TRUE(back) << back.error().message;
    // Compared through their text, which covers every field of `Sample`.
    EXPECT_EQ(describe(*back), describe(sample));
}

TEST_F(ValueConverterTest, NullPrototypeRecordsHaveNoPrototype) {
    testing::Entered entered(*runtime_);
    auto written = to_value({runtime_->isolate(), entered.context}, Bare{.x = 5});
    ASSERT_TRUE(written);
    // Must hold before the cast below, which is valid only for an object.
    ASSERT_TRUE((*written)->IsObject());
    // Without a prototype, a lookup of a name such as `toString` finds nothing inherited.
    EXPECT_TRUE(written->As<v8::Object>()->GetPrototype()->IsNull());
}

} // namespace
} // namespace tarvex_jsrt::convert
