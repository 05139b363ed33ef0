/*
 * Checks the string helpers: replacing and filtering, padding, searching, splitting into words,
 * Czech wording, hashing and scrambling. Character positions count from 1 with 0 for "not found",
 * while list indexes count from 0 with -1 for "not found". The word functions take their
 * delimiters as a TCharSet and treat a run of them as one gap, whereas ExtractNextToken returns an
 * empty token between two neighbours. Texts with Czech letters run through many tables because
 * case folding must work on them too.
 */
#include "GStrUtil.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <utility>

namespace {
QString S(const char16_t *text)
{
    return QString::fromUtf16(text);
}
// Failure messages go to a standard stream, which takes UTF-8 text but has no output for QString.
std::string u8(const QString &s)
{
    return s.toStdString();
}
const TCharSet kSpaceComma = charSet(u" ,");
} // namespace

TEST(GStrUtil, ReplaceStrIgnoresCaseAndNeverRescansReplacements)
{
    // Matches are taken from the left and do not overlap: in "aaa" the first two letters become
    // "b" and the third stays. An empty search word leaves the text unchanged.
    struct Case { QString s, srch, repl, expected; };
    const Case cases[] = {
        {S(u"Ano ANO ano aNo"), S(u"ano"), S(u"ne"), S(u"ne ne ne ne")},
        {S(u"ab"), S(u"a"), S(u"aa"), S(u"aab")},                 // replacement holds the word: no loop
        {S(u"aaa"), S(u"aa"), S(u"b"), S(u"ba")},
        {S(u"Žluťoučký ŽLUŤOUČKÝ"), S(u"žluťoučký"), S(u"x"), S(u"x x")},
        {S(u"abc"), QString(), S(u"x"), S(u"abc")},
        {S(u"abc"), S(u"d"), S(u"x"), S(u"abc")},
        {QString(), S(u"a"), S(u"x"), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceStr(c.s, c.srch, c.repl), c.expected) << u8(c.s) << " / " << u8(c.srch);
}

TEST(GStrUtil, TranslateStrMapsByFirstOccurrence)
{
    EXPECT_EQ(TranslateStr(S(u"ěščř"), S(u"ěščř"), S(u"escr")), S(u"escr"));
    // Both entries of the table are "a", so the first one wins and "y" is never used.
    EXPECT_EQ(TranslateStr(S(u"abca"), S(u"aa"), S(u"xy")), S(u"xbcx"));
    // Tables of unequal length translate nothing, not even the letters that have a partner.
    EXPECT_EQ(TranslateStr(S(u"abc"), S(u"ab"), S(u"x")), S(u"abc"));
}

TEST(GStrUtil, FilterStrRemovesJoinedOccurrences)
{
    // Taking "ab" out of "aabbc" leaves "abc", where the joined letters form "ab" again, so that
    // goes too and "c" remains.
    EXPECT_EQ(FilterStr(S(u"aabbc"), {S(u"ab")}), S(u"c"));
    EXPECT_EQ(FilterStr(S(u"x-y_z"), {S(u"-"), QString(), S(u"_")}), S(u"xyz"));
    EXPECT_EQ(FilterStr(S(u"ABab"), {S(u"ab")}), S(u"AB"));  // case kept
}

TEST(GStrUtil, SpaceAndCharacterRemoval)
{
    EXPECT_EQ(DelAllSpaces(S(u" a b  c ")), S(u"abc"));
    EXPECT_EQ(DelChars(S(u"1.000.000"), u'.'), S(u"1000000"));
    // A tab is not a space here and stops the trimming.
    EXPECT_EQ(DelStartSpaces(S(u"  \ta ")), S(u"\ta "));
    EXPECT_EQ(DelEndSpaces(S(u" a\t  ")), S(u" a\t"));
    EXPECT_EQ(DelStartEndSpaces(S(u"  a b  ")), S(u"a b"));
    EXPECT_EQ(DelStartEndSpaces(S(u"    ")), QString());
    // The count is an upper limit: two of the three zeros go here, and in the next line the
    // removal stops at the first other character.
    EXPECT_EQ(DelStartCountOfChars(2, u'0', S(u"000123")), S(u"0123"));
    EXPECT_EQ(DelStartCountOfChars(5, u'0', S(u"0012")), S(u"12"));
    EXPECT_EQ(DelDoubleSpaces(S(u"  a   b c  ")), S(u" a b c "));
    EXPECT_EQ(TabToSpace(S(u"a\tb"), 3), S(u"a   b"));
    EXPECT_EQ(TabToSpace(S(u"a\tb"), 0), S(u"ab"));
}

TEST(GStrUtil, PaddingNeverCuts)
{
    EXPECT_EQ(BuildStr(u'x', 3), S(u"xxx"));
    EXPECT_EQ(BuildStr(u'x', -1), QString());
    EXPECT_EQ(AddCharsLeft(u'0', S(u"42"), 5), S(u"00042"));
    EXPECT_EQ(AddCharsLeft(u'0', S(u"123456"), 5), S(u"123456"));
    EXPECT_EQ(AddCharsRight(u'.', S(u"ab"), 4), S(u"ab.."));
    EXPECT_EQ(LeftStrRightSpaces(S(u"ab"), 3), S(u"ab "));
    EXPECT_EQ(RightStrLeftSpaces(S(u"ab"), 3), S(u" ab"));
    // Five spaces are to be shared out; the odd one goes to the left, giving 3 and 2.
    EXPECT_EQ(CenterStr(S(u"abc"), 8), S(u"   abc  "));
    EXPECT_EQ(CenterStr(S(u"abc"), 9), S(u"   abc   "));
    EXPECT_EQ(CenterStr(S(u"abcd"), 3), S(u"abcd"));
}

TEST(GStrUtil, SearchingAndComparing)
{
    EXPECT_EQ(NPos(u',', S(u"a,b,c"), 2), 4);
    EXPECT_EQ(NPos(u',', S(u"a,b,c"), 3), 0);
    EXPECT_EQ(NPos(u',', S(u"a,b,c"), 0), 0);
    // The comma stands at 300, which one byte turns into 44. Callers cannot rely on the position
    // in texts longer than 255 characters.
    EXPECT_EQ(NPos(u',', QString(299, u'a') + u',', 1), 300 % 256);  // one byte wraps
    EXPECT_EQ(CompStr(S(u"a"), S(u"B")), 1);   // ordinal: 'B' < 'a'
    EXPECT_EQ(CompStr(S(u"a"), S(u"a")), 0);
    EXPECT_EQ(CompStr(S(u"a"), S(u"ab")), -1);
    EXPECT_EQ(CopyToMyChar(S(u"key=value"), u'='), S(u"key"));
    EXPECT_EQ(CopyToSpace(S(u"word")), S(u"word"));
    // Ignoring case, the match is the start of the first word; with case it is the lower-case word
    // at 7.
    EXPECT_EQ(StringPos(S(u"čí"), S(u"ČÍSLO ČÍ"), false), 1);
    EXPECT_EQ(StringPos(S(u"čí"), S(u"ČÍSLO čí"), true), 7);
    EXPECT_EQ(StringPos(QString(), S(u"abc"), true), 0);
    EXPECT_EQ(StringPos(S(u"x"), S(u"abc"), false), 0);
    EXPECT_EQ(LastChar(S(u"abč")), QChar(u'č'));
    EXPECT_EQ(IndexOfStr({S(u"a"), S(u"b"), S(u"b")}, S(u"b")), 1);
    EXPECT_EQ(IndexOfStr({S(u"a")}, S(u"A")), -1);
}

TEST(GStrUtil, CaseFoldingKeepsLengthAndIgnoresMachineLocale)
{
    EXPECT_EQ(czechUpper(S(u"žluťoučký kůň")), S(u"ŽLUŤOUČKÝ KŮŇ"));
    // The locale's upper case of ß is two letters; positions must still hold.
    EXPECT_EQ(czechUpper(S(u"straße")).size(), 6);
    // Were ß widened to two letters before the search, the "e" would be reported at 3, a position
    // that does not exist in the text.
    EXPECT_EQ(StringPos(S(u"E"), S(u"ße"), false), 2);
    EXPECT_EQ(ReplaceStr(S(u"ßx"), S(u"X"), S(u"y")), S(u"ßy"));
}

TEST(GStrUtil, FirstCharsUpper)
{
    // The rest of each word is lowered as well, so "nOVÁK" becomes "Novák" and not "NOVÁK".
    EXPECT_EQ(FirstCharsUpper(S(u"jAN nOVÁK,čECH"), kSpaceComma), S(u"Jan Novák,Čech"));
    EXPECT_EQ(FirstCharsUpper(S(u"  a"), kSpaceComma), S(u"  A"));
}

TEST(GStrUtil, Md5OfAsciiTextAsUpperHex)
{
    EXPECT_EQ(GetMD5Hash(QString()), S(u"D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(GetMD5Hash(S(u"abc")), S(u"900150983CD24FB0D6963F7D28E17F72"));
    // A character outside ASCII hashes as '?', a surrogate pair as one '?'.
    const QString q = QString::fromLatin1(QCryptographicHash::hash("a?b?", QCryptographicHash::Md5).toHex().toUpper());
    // The text hashes as the four characters "a?b?"; counting the halves of the surrogate pair
    // separately would give five.
    EXPECT_EQ(GetMD5Hash(S(u"ačb\U0001F600")), q);
}

TEST(GStrUtil, BitsToNumberList)
{
    // The lowest bit is number 1, so bits 0 and 2 give 1 and 3, and the top bit of 32 gives 32.
    EXPECT_EQ(BitsToNumberList(0b101, S(u",")), S(u"1,3"));
    EXPECT_EQ(BitsToNumberList(0, S(u",")), QString());
    EXPECT_EQ(BitsToNumberList(0x80000001u, S(u"; ")), S(u"1; 32"));
}

TEST(GStrUtil, NumberToTextInCzechWords)
{
    // Words exist for 1 to 2999999; zero, negative and larger numbers give an empty text. A
    // leading hundred is "jednosto", but after thousands it is "sto", as in 1100. The form
    // "tisíce" follows a plain 2, as in 2300, while 234567 takes "tisíc" although its thousands
    // end in 4.
    struct Case { int value; const char16_t *text; };
    const Case cases[] = {
        {0, u""},
        {1, u"jedna"},
        {19, u"devatenáct"},
        {20, u"dvacet"},
        {21, u"dvacetjedna"},
        {100, u"jednosto"},
        {115, u"jednostopatnáct"},
        {200, u"dvěstě"},
        {999, u"devětsetdevadesátdevět"},
        {1000, u"jedentisíc"},
        {1100, u"jedentisícsto"},
        {2300, u"dvatisícetřista"},
        {5000, u"pěttisíc"},
        {19000, u"devatenácttisíc"},
        {20000, u"dvacettisíc"},
        {21000, u"dvacetjednatisíc"},
        {99999, u"devadesátdevěttisícdevětsetdevadesátdevět"},
        {100000, u"jednostotisíc"},
        {234567, u"dvěstětřicetčtyřitisícpětsetšedesátsedm"},
        {1000000, u"jedenmilion"},
        {1000005, u"jedenmilionpět"},
        {1234567, u"jedenmiliondvěstětřicetčtyřitisícpětsetšedesátsedm"},
        {2000000, u"dvamiliony"},
        {2999999, u"dvamilionydevětsetdevadesátdevěttisícdevětsetdevadesátdevět"},
        {3000000, u""},
        {-5, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NumberToText(c.value), S(c.text)) << c.value;
}

TEST(GStrUtil, CzechCountFormsFollowTheCount)
{
    // The whole count decides, not its last digit: 2 to 4 take the second form, but 22 takes the
    // third, as do 0 and negative counts.
    const std::pair<long long, const char *> cases[] = {{0, "záznamů"}, {1, "záznam"},    {2, "záznamy"},
                                                        {4, "záznamy"}, {5, "záznamů"},   {11, "záznamů"},
                                                        {21, "záznamů"}, {22, "záznamů"}, {-1, "záznamů"}};
    for (const auto &[count, form] : cases)
        EXPECT_STREQ(czechCountForm(count, "záznam", "záznamy", "záznamů"), form) << count;
}

TEST(GStrUtil, WordFunctions)
{
    const QString s = S(u",jedna,, dva ,");
    EXPECT_EQ(WordCount(s, kSpaceComma), 2);
    EXPECT_EQ(WordCount(S(u" ,, "), kSpaceComma), 0);
    EXPECT_EQ(WordCount(QString(), kSpaceComma), 0);
    // The leading comma is 1, "jedna" fills 2 to 6, two commas and a space follow, and "dva"
    // starts at 10.
    EXPECT_EQ(WordPosition(2, s, kSpaceComma), 10);
    EXPECT_EQ(WordPosition(0, s, kSpaceComma), 0);
    EXPECT_EQ(WordPosition(-1, s, kSpaceComma), 0);
    EXPECT_EQ(WordPosition(3, s, kSpaceComma), 0);
    EXPECT_EQ(ExtractWord(2, s, kSpaceComma), S(u"dva"));
    EXPECT_EQ(ExtractWord(3, s, kSpaceComma), QString());
    // A character above 255 is never a delimiter, even if listed.
    EXPECT_EQ(WordCount(S(u"a\u0120b"), charSet(S(u"\u0120"))), 1);
    // The low byte of U+0120 is 20 hex, the code of a space. Testing that byte alone would split
    // the text into two words.
    EXPECT_EQ(WordCount(S(u"a\u0120b"), charSet(S(u" \u0020"))), 1);
}

TEST(GStrUtil, WordIndexAndPresence)
{
    const QString s = S(u"Praha Brno brno Čechy");
    // The index counts from 1 and case matters: "Brno" in second place is passed over for "brno"
    // in third.
    EXPECT_EQ(WordIndex(s, S(u"brno"), kSpaceComma), 3);
    EXPECT_EQ(WordIndex(s, S(u"Plzeň"), kSpaceComma), -1);
    EXPECT_TRUE(IsWordPresent(S(u"čechy"), s, kSpaceComma, false));
    EXPECT_FALSE(IsWordPresent(S(u"čechy"), s, kSpaceComma, true));
    EXPECT_FALSE(IsWordPresent(S(u"cechy"), s, kSpaceComma, false));  // accents still count
    EXPECT_FALSE(IsWordPresent(S(u"Pra"), s, kSpaceComma, false));
}

TEST(GStrUtil, DeleteNthWord)
{
    const TCharSet dot = charSet(u".");
    // A word goes together with the delimiters after it, so the gap before it is kept between its
    // neighbours. A number with no such word leaves the text as it is.
    struct Case { int n; QString s, expected; };
    const Case cases[] = {
        {1, S(u"..a..b..c.."), S(u"b..c..")},   // leading delimiters go with word 1
        {2, S(u"..a..b..c.."), S(u"..a..c..")},
        {3, S(u"..a..b..c.."), S(u"..a..b")},   // the last word takes delimiters on both sides
        {1, S(u".a."), QString()},
        {0, S(u"a.b"), S(u"a.b")},
        {3, S(u"a.b"), S(u"a.b")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeleteNthWord(c.n, c.s, dot), c.expected) << c.n << " " << u8(c.s);
}

TEST(GStrUtil, ExtractNextTokenGivesEmptyTokensBetweenAdjacentDelimiters)
{
    const TCharSet semi = charSet(u";");
    const QString s = S(u"a;;bc");
    // The position is both input and output: each call moves it past the delimiter that ended the
    // token. In "a;;bc" it goes 1, 3, 4, 6. Since 6 is one past the end, an empty token there
    // means the text is used up, which a loop can tell from an empty field by comparing the
    // position with the length.
    int pos = 1;
    EXPECT_EQ(ExtractNextToken(s, pos, semi), S(u"a"));
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(ExtractNextToken(s, pos, semi), QString());
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(ExtractNextToken(s, pos, semi), S(u"bc"));
    EXPECT_EQ(pos, 6);
    EXPECT_EQ(ExtractNextToken(s, pos, semi), QString());
    EXPECT_EQ(pos, 6);
}

TEST(GStrUtil, ScrambleRoundTripsTextsOfAnyLength)
{
    // The lengths lie on both sides of 8 and of 256, besides the empty text and a long one.
    for (const int length : {0, 1, 7, 8, 255, 256, 257, 1000}) {
        QString text;
        // Every third character is "ř", two bytes in UTF-8, so bytes and characters fall out of
        // step.
        for (int i = 0; i < length; ++i)
            text += QChar(i % 3 == 0 ? u'ř' : char16_t(u'a' + i % 26));
        const QByteArray scrambled = ScrambleStr(text);
        // Scrambling works on the UTF-8 bytes and keeps their number, so the size is compared with
        // the encoded text, not with its count of characters.
        EXPECT_EQ(scrambled.size(), text.toUtf8().size());
        EXPECT_EQ(UnscrambleStr(scrambled), text) << length;
    }
    EXPECT_EQ(UnscrambleStr(ScrambleStr(S(u"heslo \U0001F600"))), S(u"heslo \U0001F600"));
    // Something is actually scrambled (position 0 is left as it is).
    EXPECT_NE(ScrambleStr(S(u"password")), QByteArray("password"));
    EXPECT_EQ(ScrambleStr(S(u"p")), QByteArray("p"));
}

TEST(GStrUtil, UnscrambleAnsiCountsPositionsFromOneWithTheSameRotations)
{
    // An ASCII text scrambled behind one leading byte sits at positions from 1.
    QByteArray plain;
    // The bytes run through printable ASCII, 20 to 7E hex, so one character is one byte and the
    // positions of both functions can be compared.
    for (int i = 0; i < 600; ++i)
        plain.append(char(0x20 + i % 95));
    // The "x" takes position 0 and is cut off after scrambling, leaving bytes that were scrambled
    // at positions 1 to 600.
    const QByteArray scrambled = ScrambleStr(QString::fromLatin1("x" + plain)).mid(1);
    EXPECT_EQ(UnscrambleAnsiStr(scrambled), plain);
    EXPECT_EQ(UnscrambleAnsiStr(QByteArray()), QByteArray());
}
