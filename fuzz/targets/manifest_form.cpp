// The manifest editor's form: random edits of a form, then a save; what the save writes reads
// back as the manifest it made, and the form of that manifest saves as the same manifest.
#include "support/check.hpp"
#include "windows/automations/manifest/form.hpp"
#include "windows/automations/manifest/save.hpp"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace {

namespace manifest = tarvex_ui::windows::automations::manifest;
namespace edit = manifest::edit;
using manifest::ParamType;

// The pool is small, so edits often repeat a text and names can collide. It mixes empty and padded
// strings with ones that read as a version, a boolean or a number, up to 18446744073709551615, the
// largest unsigned 64-bit value. No entry contains x-kept, so the search for that member after the
// save cannot be satisfied by an edited text.
constexpr std::array<std::string_view, 14> kTexts = {"",
                                                     " ",
                                                     "a",
                                                     " a ",
                                                     "1.0.0",
                                                     "0.4.0-b",
                                                     "true",
                                                     "1e3",
                                                     "-7",
                                                     "+12",
                                                     "o/p@^1",
                                                     "nan",
                                                     "18446744073709551615",
                                                     "$DATA/x"};

// Turns the fuzzer's bytes into small choices, in order and without ever failing. Once the bytes
// run out each draw counts as 0, so an edit begun on the last byte is still completed: a lone byte
// 9 gives ParamFieldChanged with index 0, field 0 and the empty text. The span only borrows the
// bytes, which must outlive this object.
class Input {
public:
    explicit Input(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    std::uint8_t byte() { return empty() ? 0 : bytes_[at_++]; }
    // Gives 0 to 3 without looking at the form, so an edit may name an entry the form does not
    // hold.
    std::uint64_t index() { return byte() % 4U; }
    std::string text() { return std::string(kTexts[byte() % kTexts.size()]); }
    // The cast checks nothing, so the modulus alone bounds the value. An enumerator numbered 6 or
    // higher would never be tried until the modulus grows with it.
    ParamType type() { return static_cast<ParamType>(byte() % 6U); }
    manifest::ManifestListKind kind() {
        return static_cast<manifest::ManifestListKind>(byte() % 7U);
    }
    bool flag() { return (byte() & 1U) != 0; }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t at_ = 0;
};

// The first byte picks the edit and later bytes fill its fields. Braced initialisers are evaluated
// left to right, so the same input always builds the same edits; ordinary call arguments would
// lose that order. Bytes 6, 2, 5, 3 give SetListEntry with kind 2, index 1 (5 % 4) and the text "
// a ".
manifest::ManifestEdit next_edit(Input& in) {
    // Remainders 0 to 21 have their own case and 22 falls to the default. A new case needs a
    // larger modulus, which also changes the edits that existing inputs stand for.
    switch (in.byte() % 23U) {
    case 0:
        return edit::ManifestFieldChanged{static_cast<manifest::ManifestField>(in.byte() % 4U),
                                          in.text()};
    case 1:
        return edit::SetImportable{in.flag()};
    case 2:
        return edit::SetImportMode{static_cast<manifest::ImportMode>(in.byte() % 3U)};
    case 3:
        return edit::AddListEntry{in.kind()};
    case 4:
        return edit::AddListEntryUnique{in.kind(), in.text()};
    case 5:
        return edit::RemoveListEntry{in.kind(), in.index()};
    case 6:
        return edit::SetListEntry{in.kind(), in.index(), in.text()};
    case 7:
        return edit::AddParam{};
    case 8:
        return edit::RemoveParam{in.index()};
    case 9:
        return edit::ParamFieldChanged{
            in.index(), static_cast<manifest::ParamField>(in.byte() % 3U), in.text()};
    case 10:
        return edit::SetParamType{in.index(), in.type()};
    case 11:
        return edit::SetParamRequired{in.index(), in.flag()};
    case 12:
        return edit::SetParamSecret{in.index(), in.flag()};
    case 13:
        return edit::AddOption{in.index()};
    case 14:
        return edit::RemoveOption{in.index(), in.index()};
    case 15: {
        manifest::OptionsOwner owner{.param = in.index(), .column = std::nullopt};
        // The flag decides whether one more byte is read, so it shifts the meaning of those after
        // it. After the case byte, 1, 1, 2, 0 gives param 1, column 2 and option 0, while 1, 0, 2
        // gives param 1, no column and option 2.
        if (in.flag()) owner.column = in.index();
        return edit::OptionFieldChanged{
            owner, in.index(), static_cast<manifest::OptionField>(in.byte() % 2U), in.text()};
    }
    case 16:
        return edit::AddColumn{in.index()};
    case 17:
        return edit::RemoveColumn{in.index(), in.index()};
    case 18:
        return edit::ColumnFieldChanged{
            in.index(), in.index(), static_cast<manifest::ColumnField>(in.byte() % 2U), in.text()};
    case 19:
        return edit::SetColumnType{in.index(), in.index(), in.type()};
    case 20:
        return edit::AddColumnOption{in.index(), in.index()};
    case 21:
        return edit::RemoveColumnOption{in.index(), in.index(), in.index()};
    default:
        return edit::SetCapability{static_cast<manifest::ManifestCapability>(in.byte() % 14U),
                                   in.flag()};
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace script_packages = tarvex_records::script_packages;
    const std::string previous = R"({"version":"1.0.0","x-kept":[1]})";
    // The starting text must stay acceptable to the reader, since value() does not return normally
    // on a refusal. The form is built anew from it on each call, so no edits carry over between
    // inputs.
    const auto opened = script_packages::package_manifest_from_json(previous).value();
    manifest::ManifestForm form = manifest::manifest_form_from_manifest(opened);
    Input in(std::span(data, size));
    // Each edit reads at least its selecting byte, so the loop ends after at most one edit per
    // input byte. Empty input saves the form unedited.
    while (!in.empty())
        manifest::manifest_form_edit(form, next_edit(in));
    auto saved = manifest::manifest_from_form(form, opened);
    // Edits may leave a form that cannot be saved, so a refusal here is a normal end.
    if (!saved) return 0;
    auto text = manifest::manifest_file_text(*saved, previous);
    tarvex_fuzz::require(text.has_value(), "a saved manifest writes out");
    tarvex_fuzz::require(text->find("\"x-kept\"") != std::string::npos,
                         "a member the form does not know is kept");
    auto again = script_packages::package_manifest_from_json(*text);
    tarvex_fuzz::require(again.has_value() && *again == *saved, "the file reads back as saved");
    const manifest::ManifestForm reread = manifest::manifest_form_from_manifest(*again);
    // The second save starts from the manifest just read, not from the opened one, so a value lost
    // between manifest and form shows up as a difference. Here a refusal is a failure, unlike at
    // the first save.
    auto resaved = manifest::manifest_from_form(reread, *again);
    tarvex_fuzz::require(resaved.has_value() && *resaved == *saved,
                         "the form of what was saved saves the same");
    return 0;
}
