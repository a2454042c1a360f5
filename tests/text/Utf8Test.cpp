/*
 * Checks the UTF-8 decoder against a table of byte strings and the code points they must give.
 * Valid input covers one to four bytes and the highest code point, and the rest is malformed.
 * Failures print the label, since raw bytes would be unreadable.
 */
#include "platform/text/Utf8.h"

#include "tests/support/TestCaseName.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

using ondessa::platform::text::decodeUtf8;

namespace {

using ondessa::testing_support::caseName;

struct Utf8Case {
    const char* label;
    std::string input;
    std::u32string expected;
};

void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.label; }

class Utf8Decoding : public testing::TestWithParam<Utf8Case> { };

TEST_P(Utf8Decoding, DecodesOrReplacesEachMaximalSubpart)
{
    EXPECT_EQ(decodeUtf8(GetParam().input), GetParam().expected) << GetParam().label;
}

// A truncated sequence that began well counts once: E2 82 gives one U+FFFD. Bytes that cannot
// begin a valid sequence count singly: E0 may not be followed by 80, so E0 80 AF gives three. The
// embedded nul needs explicit lengths, or the strings would end at it.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Decoding,
    testing::Values(Utf8Case { "ascii", "Saver", U"Saver" },
        Utf8Case { "two three four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600" },
        Utf8Case { "embedded nul", std::string("a\0b", 3), std::u32string(U"a\0b", 3) },
        Utf8Case { "stray continuation", "a\x80z", U"a\uFFFDz" },
        Utf8Case { "overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD" },
        Utf8Case { "overlong three byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD" },
        Utf8Case { "surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD" },
        Utf8Case { "past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
        Utf8Case { "invalid lead", "\xFF", U"\uFFFD" },
        Utf8Case { "truncated at end", "ab\xE2\x82", U"ab\uFFFD" },
        Utf8Case { "truncated then ascii", "\xF0\x9F\x98z", U"\uFFFDz" },
        Utf8Case { "highest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF" }),
    [](const auto& test) { return caseName(test.param.label); });

} // namespace
