#include "automations/isolate_token.hpp"

#include "record_files/quoted_text.hpp"

#include <fmt/format.h>

#include <charconv>
#include <vector>

namespace tarvex_records::automations {
namespace {

constexpr char kSeparator = '\x1f';
constexpr std::string_view kMainKind = "main";
constexpr std::string_view kPackageKind = "pkg";
constexpr std::size_t kPackagePieces = 4; // kind, owner, name, version

// Decimal digits with an optional leading "+"; nothing for any other text or a value that
// does not fit 64 bits.
std::optional<std::uint64_t> parse_instance(std::string_view head) {
    if (head.starts_with('+')) head.remove_prefix(1);
    if (head.empty()) return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(head.data(), head.data() + head.size(), value);
    if (error != std::errc() || end != head.data() + head.size()) return std::nullopt;
    return value;
}

// Every piece between separators, empty ones included.
std::vector<std::string_view> split_pieces(std::string_view rest) {
    std::vector<std::string_view> pieces;
    while (true) {
        const std::size_t separator = rest.find(kSeparator);
        pieces.push_back(rest.substr(0, separator));
        if (separator == std::string_view::npos) return pieces;
        rest.remove_prefix(separator + 1);
    }
}

} // namespace

std::string isolate_id_display(const IsolateId& isolate) {
    const auto* package = std::get_if<IsolateId::Package>(&isolate.value);
    if (package == nullptr) return "Main";
    return fmt::format("Package {{ owner: {}, name: {}, version: {} }}",
                       record_files::quoted_text(package->owner.view()),
                       record_files::quoted_text(package->name.view()),
                       record_files::quoted_text(package->version.view()));
}

std::string isolate_package_label(const IsolateId& isolate) {
    const auto* package = std::get_if<IsolateId::Package>(&isolate.value);
    if (package == nullptr) return "main";
    return fmt::format("{}/{}", package->owner.view(), package->name.view());
}

std::string isolate_token_text(const IsolateToken& token) {
    std::string text = std::to_string(token.instance);
    text += kSeparator;
    const auto* package = std::get_if<IsolateId::Package>(&token.isolate.value);
    if (package == nullptr) {
        text += kMainKind;
        return text;
    }
    text += kPackageKind;
    for (const tarvex_records::terminal_text::SharedText* field :
         {&package->owner, &package->name, &package->version}) {
        text += kSeparator;
        text += field->view();
    }
    return text;
}

std::optional<IsolateToken> parse_isolate_token(std::string_view text) {
    const std::size_t separator = text.find(kSeparator);
    if (separator == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> instance = parse_instance(text.substr(0, separator));
    if (!instance || *instance == 0) return std::nullopt;
    const std::vector<std::string_view> pieces = split_pieces(text.substr(separator + 1));
    if (pieces.size() < kPackagePieces || pieces[0] != kPackageKind) {
        return IsolateToken{*instance, IsolateId{IsolateId::Main{}}};
    }
    return IsolateToken{*instance, IsolateId{IsolateId::Package{
                                       tarvex_records::terminal_text::SharedText(pieces[1]),
                                       tarvex_records::terminal_text::SharedText(pieces[2]),
                                       tarvex_records::terminal_text::SharedText(pieces[3])}}};
}

} // namespace tarvex_records::automations
