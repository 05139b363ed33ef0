// Attachment masks: "*" any run, "?" one character.

#include "WildcardMask.h"

#include <gtest/gtest.h>

using kvorix::driver::ombrel::MatchWildcardMask;
using kvorix::driver::ombrel::PatternPos;

namespace {

// Name and mask are held as UTF-8 and converted in the test, so the row with accented letters
// checks that ignoring case works beyond ASCII.
struct MaskCase {
    const char *name;
    const char *mask;
    bool ignoreCase;
    bool matches;
};

// GoogleTest prints a parameter through this operator, and the test adds it to its failure
// message; without it a failed row would appear as raw bytes.
std::ostream &operator<<(std::ostream &os, const MaskCase &c)
{
    return os << "name '" << c.name << "' mask '" << c.mask << "'" << (c.ignoreCase ? " ignoring case" : "");
}

class WildcardMask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(WildcardMask, Matches)
{
    const MaskCase &c = GetParam();
    EXPECT_EQ(MatchWildcardMask(QString::fromUtf8(c.name), QString::fromUtf8(c.mask), c.ignoreCase), c.matches) << c;
}

// The dot is an ordinary character, so *.* refuses "data". Pieces between stars may not share
// characters: for x*ab*ab the name xab has its only ab used up by the first piece, while xabab has
// one for each.
INSTANTIATE_TEST_SUITE_P(Cases, WildcardMask, ::testing::Values(
    MaskCase{"data.txt", "*.*", true, true},
    MaskCase{"data", "*.*", true, false},
    MaskCase{"data.txt", "*.TXT", true, true},
    MaskCase{"data.txt", "*.TXT", false, false},
    MaskCase{"data.csv", "d?ta.*", true, true},
    MaskCase{"ab", "a*b", false, true},
    MaskCase{"axxb", "a*b", false, true},
    MaskCase{"xab", "x*ab*ab", false, false},
    MaskCase{"xabab", "x*ab*ab", false, true},
    MaskCase{"karty01.txt", "karty??.txt", false, true},
    MaskCase{"karty1.txt", "karty??.txt", false, false},
    MaskCase{"Karty01.TXT", "karty*", true, true},
    MaskCase{"historie-2024.txt", "*-*.txt", false, true},
    MaskCase{"příchody.txt", "PŘÍCHODY.*", true, true},
    // Equal texts match before anything else, even empty ones; "*" alone matches all.
    MaskCase{"", "", false, true},
    MaskCase{"", "*", false, true},
    MaskCase{"", "**", false, true},
    MaskCase{"a.txt", "***", false, true},
    MaskCase{"a.txt", "", false, false},
    MaskCase{"", "a*", false, false},
    // The last piece must fit into what is left of the name, and a used-up
    // name leaves nothing but "*" of the mask.
    MaskCase{"ab", "a*ab", false, false},
    MaskCase{"aab", "a*ab", false, true},
    MaskCase{"ab", "ab*cd*", false, false},
    MaskCase{"abcd", "ab*cd*", false, true},
    MaskCase{"ab", "ab*", false, true},
    MaskCase{"abc", "ab", false, false},
    MaskCase{"a", "a?", false, false}));

TEST(PatternPos, QuestionMarkMatchesAnyCharacter)
{
    EXPECT_EQ(PatternPos(u"b?d", u"abcdbxd"), 2);
    EXPECT_EQ(PatternPos(u"b?d", u"abcdbxd", 3), 5);
    EXPECT_EQ(PatternPos(u"cd", u"abcd"), 3);
    EXPECT_EQ(PatternPos(u"??", u"a"), 0);
    EXPECT_EQ(PatternPos(u"x", u"abcd"), 0);
}

} // namespace
