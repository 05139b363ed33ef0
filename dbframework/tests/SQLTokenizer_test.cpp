#include "SQLTokenizer.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// The tokens as "kind:text" items, blanks left out.
QStringList describe(const QString &text)
{
    QStringList out;
    for (const TSQLToken &t : tokenizeSQL(text)) {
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
    struct Case {
        const char *text, *name;
    } cases[] = {
        {"Osoba", "Osoba"}, {"\"Os\"\"oba\"", "Os\"oba"}, {"[Os]]oba]", "Os]oba"}, {"`Osoba`", "Osoba"}, {"\"open", "open"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(unquotedSQLName(text, tokenizeSQL(text).front()), QString::fromUtf8(c.name)) << c.text;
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
        EXPECT_EQ(normalizeSQLText(QString::fromUtf8(c.text)), QString::fromUtf8(c.normal)) << c.text;
}
