// Compiles a Unicode word pattern, JIT-compiles it and collects the words of an accented text, so
// a PCRE2 library without JIT or Unicode support fails here. The code unit width must be defined
// before pcre2.h is included, because the header uses it to choose the functions behind the plain
// names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

TEST(Pcre2Smoke, UnicodeWordPatternMatchesAccentedWordsWithJit) {
    std::uint32_t jit_available = 0;
    ASSERT_EQ(pcre2_config(PCRE2_CONFIG_JIT, &jit_available), 0);
    ASSERT_EQ(jit_available, 1u);

    int error_code = 0;
    PCRE2_SIZE error_offset = 0;
    const std::string_view pattern = "\\w+";
    // Without PCRE2_UCP, \w would not take é as a letter and the first word would break into h and
    // llo.
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                      PCRE2_UTF | PCRE2_UCP, &error_code, &error_offset, nullptr));
    ASSERT_NE(code, nullptr) << "compile error " << error_code;
    ASSERT_EQ(pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE), 0);
    std::size_t jit_size = 0;
    ASSERT_EQ(pcre2_pattern_info(code.get(), PCRE2_INFO_JITSIZE, &jit_size), 0);
    EXPECT_GT(jit_size, 0u);

    const std::string subject = "héllo wörld";
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> match(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    std::vector<std::string> words;
    PCRE2_SIZE offset = 0;
    // Offsets count bytes and é takes two: the first match is 0 to 6, the next search starts at 6
    // and finds 7 to 13. A failed search returns a negative code and ends the loop.
    while (pcre2_jit_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                           offset, 0, match.get(), nullptr) > 0) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(match.get());
        words.push_back(subject.substr(ovector[0], ovector[1] - ovector[0]));
        offset = ovector[1];
    }
    EXPECT_EQ(words, (std::vector<std::string>{"héllo", "wörld"}));
}

} // namespace
