/*
 * Checks how SQL text is split into tokens, how quoted names lose their quotes and how a statement
 * is reduced to its normal form. Each test walks a table of cases, turns the UTF-8 literals into
 * QString and compares the result with the expected one. Token lists pass through describe(), so
 * an expectation states both the kind and the exact slice of source text. The comparisons are
 * EXPECT_EQ, so one failing case does not stop the rest of its table.
 */
#include "SQLTokenizer.h"
#include "DBPlatform.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The tokens as "kind:text" items, blanks left out.
// The forms every platform shares are shown as SQL Server reads them.
QStringList describe(const QString &text, TDBPlatformCode platform = dbpSQLServer)
{
    QStringList out;
    for (const TSQLToken &t : tokenizeSQL(text, platform)) {
        // Indexed by the numeric value of the kind, so the order must follow TSQLTokenKind. A kind
        // added there but not here would be mislabelled or read past the end.
        static const char *const kinds[] = {"blank", "comment", "word", "string", "name", "symbol"};
        if (t.kind != TSQLTokenKind::Blank)
            out << QString::fromLatin1(kinds[int(t.kind)]) + u':' + tokenText(text, t).toString()
                       + (t.unterminated ? QStringLiteral("...") : QString());
    }
    return out;
}

} // namespace

TEST(SQLTokenizer, TellsKeywordsFromLiteralsNamesAndComments)
{
    // Quoted text stays raw: a doubled quote is kept, and brackets or keywords inside it yield no
    // tokens of their own. A sign is never part of a number, so -1 gives symbol:- and word:1. A
    // line comment stops before its line break.
    struct Case {
        const char *text;
        QStringList tokens;
    } cases[] = {
        {"select a.b,count(*) from T",
         {"word:select", "word:a", "symbol:.", "word:b", "symbol:,", "word:count", "symbol:(", "symbol:*", "symbol:)",
          "word:from", "word:T"}},
        {"x='it''s (from)'", {"word:x", "symbol:=", "string:'it''s (from)'"}},
        {"\"order \"\"by\"\"\" [where]] x] `from`",
         {"name:\"order \"\"by\"\"\"", "name:[where]] x]", "name:`from`"}},
        {"a -- where\r\nb /* from\n ) */ c", {"word:a", "comment:-- where", "word:b", "comment:/* from\n ) */", "word:c"}},
        {"Příjmení_2 #tmp @p $x :par", {"word:Příjmení_2", "word:#tmp", "word:@p", "word:$x", "symbol::", "word:par"}},
        {"a - -1 / 2", {"word:a", "symbol:-", "symbol:-", "word:1", "symbol:/", "word:2"}},
        {"'open", {"string:'open..."}},
        {"\"open", {"name:\"open..."}},
        {"/* open", {"comment:/* open..."}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(describe(QString::fromUtf8(c.text)), c.tokens) << c.text;
}

TEST(SQLTokenizer, UnquotedNames)
{
    // The outer marks go and a doubled closing mark becomes one, so [Os]]oba] gives Os]oba. A
    // plain word is returned as it is, and an unterminated name loses just its opening mark.
    struct Case {
        const char *text, *name;
    } cases[] = {
        {"Osoba", "Osoba"}, {"\"Os\"\"oba\"", "Os\"oba"}, {"[Os]]oba]", "Os]oba"}, {"`Osoba`", "Osoba"}, {"\"open", "open"},
    };
    for (const Case &c : cases) {
        // The token is resolved against this same string, so both calls must get it. front() needs
        // at least one token, so an empty text cannot be a case here.
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(unquotedSQLName(text, tokenizeSQL(text, dbpSQLServer).front()), QString::fromUtf8(c.name)) << c.text;
    }
}

TEST(SQLTokenizer, NormalizingKeepsLiteralsAndDropsComments)
{
    struct Case {
        const char *text, *normal;
    } cases[] = {
        {"  select\ta,\r\n\r\n  b  from T  ", "select a, b from T"},
        {"where x = 'two  blanks\nand a line' and \"a  b\" = 1", "where x = 'two  blanks\nand a line' and \"a  b\" = 1"},
        {"select a -- from U\nfrom T", "select a from T"},
        {"select/*x*/a/* y */ from T --", "select a from T"},
        {"-- only a comment", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(normalizeSQLText(QString::fromUtf8(c.text), dbpSQLServer), QString::fromUtf8(c.normal)) << c.text;
}

// Each platform's own quoting: what its database reads as one literal, name,
// parameter or comment is one token here too.
TEST(SQLTokenizer, ReadsTheTextAsThePlatformsDatabaseDoes)
{
    // In a q-literal the character after the quote decides the end: Q'<a'>b>' runs past the lone
    // quote and the lone > until >' comes. A blank in that place leaves the literal unterminated.
    struct Case {
        TDBPlatformCode platform;
        const char *text;
        QStringList tokens;
    } cases[] = {
        // Firebird and Oracle: q-literals with paired or repeated marks, no [...] or `...` names.
        {dbpInterBase, "'a' = q'{'}' ))", {"string:'a'", "symbol:=", "string:q'{'}'", "symbol:)", "symbol:)"}},
        {dbpInterBase, "Q'<a'>b>' q'!x'!' q'(())'", {"string:Q'<a'>b>'", "string:q'!x'!'", "string:q'(())'"}},
        {dbpInterBase, "1q'x'x'", {"word:1", "string:q'x'x'"}},
        {dbpInterBase, "1.5e3 x1", {"word:1.5e3", "word:x1"}},
        {dbpInterBase, "q'{open", {"string:q'{open..."}},
        {dbpInterBase, "q' x '", {"string:q' x '..."}},
        {dbpInterBase, "abq'x'", {"word:abq", "string:'x'"}},
        {dbpInterBase, "a[1] `b`", {"word:a", "symbol:[", "word:1", "symbol:]", "symbol:`", "word:b", "symbol:`"}},
        {dbpOracle, "nq'[a']'", {"string:nq'[a']'"}},
        {dbpInterBase, "nq'[a']'", {"word:nq", "string:'[a'", "symbol:]", "string:'..."}},
        // SQLite: [...] ends at the first ], -- runs to a line feed, parameters take a (...) suffix.
        {dbpSQLite, "[a]]b]", {"name:[a]", "symbol:]", "word:b", "symbol:]"}},
        {dbpSQLite, "a -- x\r) b\nc", {"word:a", "comment:-- x\r) b", "word:c"}},
        {dbpSQLite, "1=$a(') OR (1=1) OR (1=$b(')",
         {"word:1", "symbol:=", "word:$a(')", "word:OR", "symbol:(", "word:1", "symbol:=", "word:1", "symbol:)",
          "word:OR", "symbol:(", "word:1", "symbol:=", "word:$b(')"}},
        {dbpSQLite, ":P @q::r #s ?12 :", {"word::P", "word:@q::r", "word:#s", "word:?12", "symbol::"}},
        {dbpSQLite, "$a(' x", {"word:$a('...", "word:x"}},
        {dbpSQLite, "Příjmení’ x", {"word:Příjmení’", "word:x"}},
        {dbpSQLite, "`a``b` \"c\"\"d\"", {"name:`a``b`", "name:\"c\"\"d\""}},
        // SQL Anywhere: // comments.
        {dbpSybaseASA, "a // ) x\nb", {"word:a", "comment:// ) x", "word:b"}},
        {dbpSQLServer, "[a]]b] // x", {"name:[a]]b]", "symbol:/", "symbol:/", "word:x"}},
    };
    // The platform is printed too, because the text alone does not identify a case: nq'[a']' is
    // one string on Oracle but four tokens on Firebird.
    for (const Case &c : cases)
        EXPECT_EQ(describe(QString::fromUtf8(c.text), c.platform), c.tokens) << int(c.platform) << " " << c.text;
}
