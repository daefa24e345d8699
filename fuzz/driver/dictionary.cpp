#include "driver/dictionary.hpp"

#include <charconv>
#include <fstream>

namespace tarvex_fuzz::driver {
namespace {

constexpr std::size_t kHexEscapeDigits = 2;
constexpr int kHexBase = 16;

std::string_view trim_spaces(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::optional<std::string> unescape(std::string_view quoted) {
    std::string out;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] != '\\') {
            out += quoted[i];
            continue;
        }
        if (++i == quoted.size()) return std::nullopt;
        if (quoted[i] == '\\' || quoted[i] == '"') {
            out += quoted[i];
            continue;
        }
        if (quoted[i] != 'x' || i + kHexEscapeDigits >= quoted.size()) return std::nullopt;
        unsigned value = 0;
        const char* digits = quoted.data() + i + 1;
        const auto [end, error] =
            std::from_chars(digits, digits + kHexEscapeDigits, value, kHexBase);
        if (error != std::errc{} || end != digits + kHexEscapeDigits) return std::nullopt;
        out += static_cast<char>(value);
        i += kHexEscapeDigits;
    }
    return out;
}

} // namespace

std::optional<std::string> parse_dictionary_line(std::string_view line) {
    line = trim_spaces(line);
    const std::size_t open = line.find('"');
    if (open == std::string_view::npos || line.size() < open + 2 || line.back() != '"') {
        return std::nullopt;
    }
    return unescape(line.substr(open + 1, line.size() - open - 2));
}

std::optional<std::vector<std::string>> read_dictionary(const std::filesystem::path& file,
                                                        std::string& problem) {
    std::ifstream in(file);
    if (!in) {
        problem = "cannot read " + file.string();
        return std::nullopt;
    }
    std::vector<std::string> tokens;
    std::string line;
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        const std::string_view content = trim_spaces(line);
        if (content.empty() || content.front() == '#') continue;
        auto token = parse_dictionary_line(content);
        if (!token) {
            problem = file.string() + ":" + std::to_string(number) + ": malformed token line";
            return std::nullopt;
        }
        tokens.push_back(std::move(*token));
    }
    return tokens;
}

} // namespace tarvex_fuzz::driver
