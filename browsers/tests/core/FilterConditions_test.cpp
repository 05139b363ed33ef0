// Filter containers turned into SQL text: the operator table by field type and
// platform, the condition tree, the simple form, and filters that try to leave
// their place in the WHERE clause.

#include "FilterConditions.h"
#include "OwnSQLCondition.h"

#include "CzechFormats.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"

#include <QTemporaryDir>
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// One row of the operator table. The platform selects the dialect, the column, type, operator and
// value go to filterFieldCondition unchanged, and expected is compared with the whole text that
// comes back, parentheses and blanks included. The texts are UTF-8 and the test body converts
// them.
struct FieldCase {
    TDBPlatformCode platform;
    const char *column;
    TFieldType type;
    int op;
    const char *value;
    const char *expected; // empty: the value is refused
};

class FilterFieldConditions : public testing::TestWithParam<FieldCase> {};

TEST_P(FilterFieldConditions, GiveTheirSQL)
{
    // Not named again, but it has to live as long as the calls below: the rows write numbers and
    // dates the Czech way, such as "1,5" and "1.2.2024".
    const CzechFormats czech;
    const FieldCase &c = GetParam();
    TFilterSQLContext context;
    context.dialect = TDBConnectionInfo::forPlatform(c.platform);
    // A fixed day keeps the foToday and foUntilToday rows independent of the clock. The last day
    // of June also makes the following day fall in another month, so the upper limit has to come
    // out as 1 July.
    context.today = EncodeDate(2024, 6, 30);
    const QString column = QString::fromUtf8(c.column);
    const QString value = QString::fromUtf8(c.value);
    // No accepted row yields an empty text, so an empty expected can mark a refusal. The return is
    // needed because the comparison below would call the function again and let the exception out
    // of the test.
    if (!*c.expected) {
        EXPECT_THROW(filterFieldCondition(column, c.type, c.op, value, context), EFilterConditionError) << c.value;
        return;
    }
    EXPECT_EQ(filterFieldCondition(column, c.type, c.op, value, context), QString::fromUtf8(c.expected)) << c.value;
}

constexpr TFieldType kText = TFieldType::String;
constexpr TFieldType kInt = TFieldType::Integer;
constexpr TFieldType kFloat = TFieldType::Float;
constexpr TFieldType kBool = TFieldType::Boolean;
constexpr TFieldType kDate = TFieldType::Date;
constexpr TFieldType kTime = TFieldType::Time;

INSTANTIATE_TEST_SUITE_P(
    Table, FilterFieldConditions,
    testing::Values(
        FieldCase{dbpJet, "Prijmeni", kText, foStarts, "No", "(Prijmeni LIKE 'No%')"},
        FieldCase{dbpSQLite, "Prijmeni", kText, foStarts, "No", "(Prijmeni LIKE 'No%' ESCAPE '\\')"},
        FieldCase{dbpInterBase, "o.Prijmeni", kText, foNotEnds, "ák",
                  "(TRIM(TRAILING FROM o.Prijmeni) NOT LIKE '%ák' ESCAPE '\\')"},
        FieldCase{dbpSQLite, "Prijmeni", kText, foContains, "50%_\\", "(Prijmeni LIKE '%50\\%\\_\\\\%' ESCAPE '\\')"},
        FieldCase{dbpJet, "Prijmeni", kText, foContains, "5%_*", "(Prijmeni LIKE '%5[%][_][*]%')"},
        FieldCase{dbpSQLite, "Prijmeni", kText, foEqual, "x' OR '1'='1", "(Prijmeni = 'x'' OR ''1''=''1')"},
        FieldCase{dbpJet, "Kod", kInt, foGreaterEqual, "5", "(Kod >= 5)"},
        FieldCase{dbpSQLite, "Kod", kInt, foEqual, "1 or 1=1", ""},
        FieldCase{dbpJet, "Cena", kFloat, foEqual, "1,5", "(Cena = 1.5)"},
        FieldCase{dbpSQLite, "Cena", kFloat, foLess, "1,5) or (1=1", ""},
        FieldCase{dbpInterBase, "Aktivni", kBool, foEqual, "True", "(Aktivni = 1)"},
        FieldCase{dbpSQLite, "Aktivni", kBool, foEqual, "1=1", ""},
        FieldCase{dbpJet, "Cas", kTime, foEqual, "10:00", "(Cas = #12/30/1899 10.00.00#)"},
        FieldCase{dbpJet, "Datum", kDate, foToday, "",
                  "((Datum >= #6/30/2024#) AND (Datum < (#7/1/2024#)))"},
        FieldCase{dbpSQLite, "Datum", kDate, foUntilToday, "", "(Datum < '2024-07-01 00:00:00.000')"},
        FieldCase{dbpJet, "Datum", kDate, foGreater, "1.2.2024", "(Datum > #2/1/2024#)"},
        FieldCase{dbpInterBase, "Datum", TFieldType::TimeStamp, foLess, "1.2.2024 10:30",
                  "(Datum < '2024-02-01 10:30:00.000')"},
        FieldCase{dbpSQLite, "Datum", kDate, foGreater, "zitra", ""},
        FieldCase{dbpJet, "Poznamka", kText, foIsNull, "", "(Poznamka IS NULL)"},
        FieldCase{dbpJet, "Poznamka", kText, foEqualsNull, "", "(Poznamka = NULL)"},
        FieldCase{dbpJet, "Poznamka", kText, foIsNotNull, "", "(NOT(Poznamka IS NULL))"}));

TEST(FilterOperators, StoredCaptionsAndIndexes)
{
    // Captions 14 and 15 differ from 12 and 13 by their trailing blank.
    EXPECT_EQ(findFilterOperatorByCaption(QStringLiteral("je prázdné")), foEqualsNull);
    // The lookup must not trim its argument. The caption with the blank gives IS NULL, the one
    // without gives = NULL, a comparison that is true for no row in standard SQL.
    EXPECT_EQ(findFilterOperatorByCaption(QStringLiteral("je prázdné ")), foIsNull);
    // An unknown caption gives -1, not a default operator, so a caller has to test for it.
    EXPECT_EQ(findFilterOperatorByCaption(QStringLiteral("starts with")), -1);

    TGConfigurationContainer c;
    // Storing writes two keys, the index and the Czech caption; the steps below change them one at
    // a time to show which of them is read.
    storeFilterConditionOperator(c, foNotContains);
    EXPECT_EQ(c.currentGetInteger(FilterKeys::OperatorIndex), int(foNotContains));
    EXPECT_EQ(c.currentGetString(FilterKeys::Operator), QStringLiteral("neobsahuje"));
    // The index decides, whatever caption another language left beside it.
    c.currentSetString(FilterKeys::Operator, QStringLiteral("does not contain"), true);
    EXPECT_EQ(filterConditionOperator(c), int(foNotContains));
    // With the index gone, the foreign caption is what remains, and reading throws instead of
    // falling back to operator 0.
    c.currentDeleteItem(FilterKeys::OperatorIndex);
    EXPECT_THROW(filterConditionOperator(c), EFilterConditionError);

    // The comparison covers order as well as content. Booleans are offered the null tests 14 and
    // 15, whose captions carry the trailing blank, and not 12 and 13.
    EXPECT_EQ(offeredFilterOperators(TFieldType::Boolean), (QList<int>{0, 1, 14, 15}));
    EXPECT_EQ(offeredFilterOperators(TFieldType::Integer).size(), 8);
    EXPECT_EQ(offeredFilterOperators(TFieldType::Date).last(), int(foUntilToday));
    // Conjunctions are looked up in a fixed list just like operators: a known caption gives its
    // index, any other text gives -1.
    EXPECT_EQ(findFilterConjunction(QStringLiteral("alespoň jedna")), 1);
    EXPECT_EQ(findFilterConjunction(QStringLiteral("OR 1=1 --")), -1);
}

TEST(FilterOperators, OwnConditionsStayInsideTheirParentheses)
{
    // The loops below run the same good and bad texts on each of these platforms, so these rules
    // do not depend on the dialect. Quoting that does depend on it is in the table further down.
    const TDBPlatformCode all[] = {dbpJet, dbpSQLServer, dbpInterBase, dbpOracle, dbpSybaseASA, dbpSQLite};
    for (const TDBPlatformCode platform : all) {
        SCOPED_TRACE(int(platform));
        // Parentheses and semicolons inside a literal do not count, nor does the word select
        // there. "selected" passes because the match is on whole words, not on a prefix.
        for (const char *good : {"a = 1", "(a = 1) or (b in (1, 2))", "name = ')'", "x like '%;%'", "a = :P",
                                 "\"Kód\" = 1", "a = 'select'", "selected = 1"})
            EXPECT_NO_THROW((void)checkedOwnSQLCondition(QString::fromUtf8(good), platform, {})) << good;
        // Counting parentheses is not enough: "1=1) or (1=1" has one of each, but the depth drops
        // to -1 at the first one. Wrapped by the caller it would read (1=1) or (1=1) and escape
        // the surrounding conjunction.
        for (const char *bad : {"1=1) or (1=1", "a = 1; delete from T", "a = 1 -- x", "a = (1", "a = 'x",
                                "a /* */ = 1", "a = ?", "a = 1\n)) or ((1=1",
                                // A sub-query reads other tables (a yes/no oracle into them).
                                "EXISTS (SELECT 1 FROM SYS_USR WHERE UserName = 'X')", "a in (select b from T)",
                                "a = (Select max(b) from T)"})
            EXPECT_THROW((void)checkedOwnSQLCondition(QString::fromUtf8(bad), platform, {}), EFilterConditionError) << bad;
        // A NUL ends the statement early for some databases; half a surrogate
        // pair takes the quote after it along on SQLite.
        EXPECT_THROW((void)checkedOwnSQLCondition(QStringLiteral("a = 1") + QChar(0) + QStringLiteral(")) or ((1=1"),
                                          platform, {}),
                     EFilterConditionError);
        // Both halves are tried alone, the high one and the low one, as either can stand without
        // its partner in a QString.
        for (const char16_t half : {u'\xD800', u'\xDC00'})
            EXPECT_THROW((void)checkedOwnSQLCondition(QStringLiteral("a = 'x") + QChar(half) + QStringLiteral("'"), platform, {}),
                         EFilterConditionError);
        // U+1D400 is stored as D835 DC00, so it contains the very unit refused above. The check
        // has to look at pairs and not at single units.
        EXPECT_NO_THROW((void)checkedOwnSQLCondition(QStringLiteral("a = '\U0001D400'"), platform, {}));
    }
    // Each platform's quoting as its database reads it.
    const struct {
        // The verdict belongs to the pair of platform and text: 'C:\data' is good on SQLite and
        // refused on dbpSybaseASA.
        TDBPlatformCode platform;
        // In the q'{ }' form a literal ends at }' and not at the first apostrophe, so "it's (a) "
        // is one text. A reader that knows plain quotes alone would pair the apostrophes
        // differently and take the parentheses between two such literals for text. On SQL Server
        // ]] inside a bracketed name stands for one ], which makes "[a]]) or (1=1]" a single name.
        const char *sql;
        bool good;
    } cases[] = {
        {dbpInterBase, "'a' = q'{'}' ))) OR (((1=1 ))) OR ((( q'{'}' = 'a'", false},
        {dbpInterBase, "'a' = q'<'>' ) OR (1=1 ) OR ( q'<'>' = 'a'", false},
        {dbpInterBase, "a = 1q'x'x') OR (1=1) OR ('x'x' = 'a'", false},
        {dbpInterBase, "Prijmeni <> q'{it's (a) }'", true},
        {dbpInterBase, "a = q'{open", false},
        {dbpOracle, "'a' = nq'['])) OR ((1=1'", false},
        {dbpSQLite, "1=$a(') OR (1=1) OR (1=$b(')", false},
        {dbpSQLite, "1=:a(') OR (1=1) OR (1=:b(')", false},
        {dbpSQLite, "1=@a::b(') OR (1=1) OR (1=@c(')", false},
        {dbpSQLite, "[Kod] = 1", true},
        {dbpSQLite, "a = 1 --\r) or (1=1", false},
        {dbpSybaseASA, "a = 1 // x", false},
        {dbpSybaseASA, "a = 'C:\\data'", false},
        {dbpSQLite, "a = 'C:\\data'", true},
        {dbpSQLite, "a = ?1", false},
        {dbpSQLServer, "[a]]) or (1=1] = 1", true},
    };
    // The returned text is dropped with a void cast, since this table checks acceptance alone. The
    // platform number goes into the message because the same SQL can occur for two platforms.
    for (const auto &c : cases) {
        if (c.good)
            EXPECT_NO_THROW((void)checkedOwnSQLCondition(QString::fromUtf8(c.sql), c.platform, {})) << c.sql;
        else
            EXPECT_THROW((void)checkedOwnSQLCondition(QString::fromUtf8(c.sql), c.platform, {}), EFilterConditionError)
                << int(c.platform) << " " << c.sql;
    }
}

// An own condition asks the server only for bounded work: the conditions
// that filled a Firebird database file with gigabytes of BLOB and kept a
// server thread busy for minutes are refused, bounded forms stay, judged
// against the list's columns (Prijmeni a text of 30 characters).
TEST(FilterOperators, OwnConditionsAskForBoundedWork)
{
    // Sizes are worked out from these declarations. At up to four bytes a character, Prijmeni may
    // take 120 bytes, and 8,192 characters take exactly 32,768 bytes while 8,193 take 32,772,
    // which is past the limit.
    TOwnConditionColumns columns;
    columns.addText(QStringLiteral("Prijmeni"), 30);
    columns.addNumber(QStringLiteral("Kod"));
    // A pad length has to be a plain number: (1000) passes, Kod * 1000000 does not. Padding sets a
    // length and does not multiply it, so rpad to 1000 inside rpad to 1000 still gives 1000
    // characters. Replacement does multiply: 120 × 120 is 14,400 bytes and passes, 120 × 360 is
    // 43,200 and is refused.
    const struct {
        TDBPlatformCode platform;
        const char *sql;
        // For printf and format on SQLite the width and precision are read from the format
        // literal. A format taken from a column or a width passed as * cannot be judged beforehand
        // and is refused, while '%05d-%.3s %%' has small fixed sizes.
        bool good;
    } cases[] = {
        {dbpInterBase, "char_length(rpad(cast('' as blob sub_type text), 1000000000, 'x')) > 0", false},
        {dbpInterBase, "cast(Prijmeni as blob) = 'a'", false},
        {dbpInterBase, "rpad('', 8000, 'a') SIMILAR TO '%(a%)*%b'", false},
        {dbpInterBase, "Prijmeni similar to 'N%'", false},
        // 8,193 characters may take more than 32 KB.
        {dbpInterBase, "rpad(Prijmeni, 8193, 'x') = 'a'", false},
        {dbpInterBase, "rpad(Prijmeni, 8192, 'x') = 'a'", true},
        {dbpInterBase, "lpad(Prijmeni, Kod * 1000000, 'x') = 'a'", false},
        {dbpInterBase, "lpad(Prijmeni, (1000), 'x') = 'a'", true},
        {dbpInterBase, "rpad(rpad(Prijmeni, 1000, 'x'), 1000, 'y') = 'a'", true},
        // 30 characters, then 300, 3,000, 30,000: the last may take 120,000 bytes.
        {dbpInterBase, "replace(replace(Prijmeni, 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa') <> ''", true},
        {dbpInterBase, "replace(replace(replace(Prijmeni, 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa') "
                       "<> ''", false},
        // Each byte of Prijmeni may be a match: 120 bytes become 120 × 120, or 120 × 360.
        {dbpInterBase, "replace(Prijmeni, 'a', Prijmeni) <> ''", true},
        {dbpInterBase, "replace(Prijmeni, Prijmeni, Prijmeni || Prijmeni || Prijmeni) <> ''", false},
        {dbpInterBase, "char_length(rpad(Prijmeni, 1000, 'x')) = 1000", true},
        {dbpInterBase, "lpad(Kod, 6, '0') = '000001' and replace(Prijmeni, 'á', 'a') = 'Novak'", true},
        {dbpInterBase, "upper(rpad(Prijmeni, 20)) = 'NOVÁK'", true},
        {dbpOracle, "rpad(Prijmeni, 100000000, 'x') = 'a'", false},
        {dbpSQLite, "Prijmeni SIMILAR TO 'N%'", false},
        {dbpSQLite, "length(printf('%.*c', 900000000, 'x')) > 0", false},
        {dbpSQLite, "length(printf('%900000000d', 1)) > 0", false},
        {dbpSQLite, "length(format('%-0.10000c', 'x')) > 0", false},
        {dbpSQLite, "printf(Prijmeni, 1) <> ''", false},
        {dbpSQLite, "printf('%05d-%.3s %%', Kod, Prijmeni) <> ''", true},
        {dbpSQLite, "replace(replace(Prijmeni, 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa') <> ''", true},
        {dbpSQLite, "replace(replace(replace(Prijmeni, 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa'), 'a', 'aaaaaaaaaa') "
                    "<> ''", false},
    };
    // Here the columns are passed in, unlike the earlier tests, which give an empty set because
    // none of their conditions depends on a column's size.
    for (const auto &c : cases) {
        if (c.good)
            EXPECT_NO_THROW((void)checkedOwnSQLCondition(QString::fromUtf8(c.sql), c.platform, columns)) << c.sql;
        else
            EXPECT_THROW((void)checkedOwnSQLCondition(QString::fromUtf8(c.sql), c.platform, columns), EFilterConditionError)
                << int(c.platform) << " " << c.sql;
    }
}

// An own condition names no column the user may not read, however it writes
// the name; literals and parameters of the same spelling are no names.
TEST(FilterConditions, OwnConditionNamesOnlyReadableColumns)
{
    // The names are held in upper case, yet rc, "Rc" and [Heslo] are refused too, so the
    // comparison ignores case and takes off the quoting first.
    const QSet<QString> unreadable{QStringLiteral("RC"), QStringLiteral("HESLO")};
    // The doubled quote in o.'R''C' is undone before comparing: the name is R'C, which is not RC,
    // so the row passes. In o.Prijmeni || 'RC' the literal does not touch a dot and stays a text.
    // The row key names are refused although the set above does not list them.
    const struct {
        TDBPlatformCode platform;
        const char *sql;
        bool good;
    } cases[] = {
        {dbpSQLite, "Prijmeni = 'RC'", true},
        {dbpSQLite, "Prijmeni = :RC", true},
        {dbpSQLite, "rc like '80%'", false},
        {dbpSQLite, "o.RC = 1", false},
        {dbpSQLite, "\"Rc\" = 1", false},
        {dbpSQLite, "[Heslo] <> ''", false},
        {dbpInterBase, "Prijmeni = q'{RC}'", true},
        {dbpInterBase, "o.\"RC\" = 1", false},
        // SQLite takes a text in quotes beside a dot for a name.
        {dbpSQLite, "o.'RC' BETWEEN 1100 AND 1111", false},
        {dbpSQLite, "'o'.'Heslo' = 'x'", false},
        {dbpSQLite, "o.'R''C' = 1", true},
        {dbpSQLite, "o.Prijmeni || 'RC' = 'xRC'", true},
        // SQLite's names of a row's key read an INTEGER PRIMARY KEY column.
        {dbpSQLite, "rowid > 5", false},
        {dbpSQLite, "o.OID = 1", false},
        {dbpSQLite, "\"_rowid_\" < 3", false},
        {dbpInterBase, "Prijmeni = 'rowid'", true},
    };
    for (const auto &c : cases) {
        // checkOwnSQLConditionColumns returns nothing; it either throws or lets the text pass. It
        // is called separately from checkedOwnSQLCondition, which gets no list of unreadable
        // columns.
        if (c.good)
            EXPECT_NO_THROW(checkOwnSQLConditionColumns(QString::fromUtf8(c.sql), c.platform, unreadable)) << c.sql;
        else
            EXPECT_THROW(checkOwnSQLConditionColumns(QString::fromUtf8(c.sql), c.platform, unreadable),
                         EFilterConditionError)
                << c.sql;
    }
}

// A filter tree built in a container, over a data set of a small table.
class FilterTree : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion leaves SetUp at once, and the test body is then not run, so no test
        // meets a null conn or data.
        ASSERT_TRUE(dir.isValid());
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.path()
                                             + QStringLiteral("/f.db"));
        conn->execute(QStringLiteral("create table Osoba (Kod integer primary key, Prijmeni varchar(30), "
                                     "Poznamka varchar(30))"));
        data = std::make_unique<TDataSet>(conn.get());
        data->setSQL(QStringLiteral("select o.Kod, o.Prijmeni, o.Poznamka from Osoba o"));
        // The fields exist once the data set is open, which is why the origin is set after this
        // call.
        data->open();
        // Kod alone gets an origin. Its conditions are written with o.Kod, while Prijmeni appears
        // in the expected texts under its bare field name.
        data->fieldByName(QStringLiteral("Kod")).setOrigin(QStringLiteral("o.Kod"));
        context.dialect = TDBConnectionInfo(*conn);
        context.connection = conn.get();
    }
    // Adds a list of conditions at the given line and returns it, so that conditions or further
    // lists can be put inside. The context of the parent is set back to its root afterwards; the
    // next line number is then counted from the parent and not from the new child.
    TGConfigurationContainer *list(TGConfigurationContainer &parent, int line, const char *conjunction)
    {
        TGConfigurationContainer *l = parent.setContext(FilterKeys::line(line), true);
        parent.setContext(QString(), false);
        l->currentSetString(FilterKeys::SpojkaSQL, QString::fromUtf8(conjunction), true);
        return l;
    }
    // Writes one field condition. The operator goes through storeFilterConditionOperator, so the
    // index that filterConditionOperator insists on is present. The own-condition flag is written
    // explicitly as false.
    void condition(TGConfigurationContainer &parent, int line, const char *field, int op, const char *value)
    {
        TGConfigurationContainer *c = parent.setContext(FilterKeys::line(line), true);
        parent.setContext(QString(), false);
        c->currentSetString(FilterKeys::FieldName, QString::fromUtf8(field), true);
        storeFilterConditionOperator(*c, op);
        c->currentSetString(FilterKeys::LeftOperand, QString::fromUtf8(value), true);
        c->currentSetBoolean(FilterKeys::IsOwnCondition, false, true);
    }
    // Writes a condition given as SQL text. It has no field or operator; the flag tells the
    // builder to take the text instead.
    void own(TGConfigurationContainer &parent, int line, const char *sql)
    {
        TGConfigurationContainer *c = parent.setContext(FilterKeys::line(line), true);
        parent.setContext(QString(), false);
        c->currentSetString(FilterKeys::OwnCondition, QString::fromUtf8(sql), true);
        c->currentSetBoolean(FilterKeys::IsOwnCondition, true, true);
    }
    // Builds the condition anew from the present state of filter, so a test can change the tree
    // between two calls and compare.
    QString sql(const TGConfigurationContainer *parameters = nullptr)
    {
        return GetFilterSQLCondition(*data, filter, parameters, context);
    }

    // Members are destroyed in reverse order: the data set goes before its connection, and the
    // connection before the directory holding the database file. Moving dir below conn would
    // remove the directory while the file is still open.
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    std::unique_ptr<TDataSet> data;
    TFilterSQLContext context;
    TGConfigurationContainer filter;
};

TEST_F(FilterTree, ListsJoinTheirConditions)
{
    // Both an empty filter and a list without conditions give an empty text, not an empty pair of
    // parentheses, so a caller can tell that there is nothing to add to a WHERE clause.
    EXPECT_EQ(sql(), QString());
    TGConfigurationContainer *root = list(filter, 0, "AND");
    EXPECT_EQ(sql(), QString());
    condition(*root, 0, "Kod", foEqual, "1");
    // Line1 is missing: Line0 and Line2 are both used.
    TGConfigurationContainer *nested = list(*root, 2, "OR");
    condition(*nested, 0, "Prijmeni", foEqual, "A");
    condition(*nested, 1, "Prijmeni", foEqual, "B");
    // The nested list has parentheses of its own. Without them its OR would bind more loosely than
    // the AND before it, and rows with Prijmeni = 'B' would pass whatever their Kod.
    EXPECT_EQ(sql(), QStringLiteral("(o.Kod = 1)AND((Prijmeni = 'A') OR (Prijmeni = 'B'))"));
    // A nested list without conditions adds nothing.
    list(*root, 3, "AND");
    EXPECT_EQ(sql(), QStringLiteral("(o.Kod = 1)AND((Prijmeni = 'A') OR (Prijmeni = 'B'))"));
    // This conjunction negates each member and joins them with AND, so neither A nor B may hold.
    // It is given as a caption here and as an SQL word above; both are understood.
    nested->currentSetString(FilterKeys::SpojkaSQL, QStringLiteral("žádná"), true);
    EXPECT_EQ(sql(), QStringLiteral("(o.Kod = 1)AND(NOT(Prijmeni = 'A') AND NOT (Prijmeni = 'B'))"));
    // The tree wins over a simple form beside it.
    filter.setContext(FilterKeys::SimpleFilter + QStringLiteral("/Kod"), true)->currentSetInteger(FilterKeys::TypPodminky, 1, true);
    filter.setContext(QString(), false);
    EXPECT_TRUE(sql().startsWith(QStringLiteral("(o.Kod = 1)")));
}

TEST_F(FilterTree, OwnConditionsTakeTheirParameters)
{
    TGConfigurationContainer *root = list(filter, 0, "AND NOT");
    own(*root, 0, "Prijmeni = :JMENO");
    TGConfigurationContainer params;
    params.currentSetString(QStringLiteral("JMENO"), QStringLiteral("O'Neil"), true);
    // With a single member the AND of "AND NOT" disappears and the NOT stays. The value arrives as
    // a quoted literal with its apostrophe doubled.
    EXPECT_EQ(sql(&params), QStringLiteral("NOT(Prijmeni = 'O''Neil')"));
    TGConfigurationContainer other;
    other.currentSetInteger(QStringLiteral("JINY"), 1, true);
    // A parameter without a value stops the whole filter; :JMENO is not left in the SQL and not
    // replaced by null.
    EXPECT_THROW(sql(&other), TGException);
    own(*root, 1, "1=1) or (1=1");
    // The first line is still good, but one refused line fails the whole filter. Dropping it
    // quietly would select other rows than the filter asks for.
    EXPECT_THROW(sql(&params), EFilterConditionError);

    // Checked with the values in place: a negative number cannot join a "-"
    // into a comment that hides a quote; what is left (a number, then a text)
    // is no condition.
    TGConfigurationContainer negative;
    negative.currentSetInteger(QStringLiteral("P"), -1, true);
    TGConfigurationContainer bypass;
    TGConfigurationContainer *line = list(bypass, 0, "AND");
    // Put in bare, -1 would give "5 --1 '", a comment up to the line break, and the parentheses
    // after it would become live SQL. In parentheses the value gives -(-1), and the apostrophes
    // keep the rest a literal.
    own(*line, 0, "o.Kod <> 5 -:P '\n))) OR (((1=1 --'");
    // EXPECT_THROW cannot look at the message, and the message is what shows that the values were
    // in place before the check ran.
    try {
        GetFilterSQLCondition(*data, bypass, &negative, context);
        ADD_FAILURE() << "taken for a condition";
    } catch (const EFilterConditionError &e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("o.Kod <> 5 -(-1) '\n))) OR (((1=1 --'")))
            << qPrintable(e.message());
    }
    // The integer is removed first so that P exists once, as a text.
    negative.currentDeleteItem(QStringLiteral("P"));
    negative.currentSetString(QStringLiteral("P"), QStringLiteral("-1"), true);
    own(*line, 0, "o.Kod <> 5 -:P");
    // The same characters as a text become '-1'. The apostrophe separates the two minus signs, so
    // no comment can start and the condition is accepted.
    EXPECT_EQ(GetFilterSQLCondition(*data, bypass, &negative, context), QStringLiteral("(o.Kod <> 5 -'-1')"));
}

TEST_F(FilterTree, ForeignWordsAndFieldsAreRefused)
{
    // The word is refused although the list holds a single condition and nothing has to be joined.
    TGConfigurationContainer *root = list(filter, 0, ") or (1=1");
    condition(*root, 0, "Kod", foEqual, "1");
    EXPECT_THROW(sql(), EFilterConditionError);
    // A known conjunction goes in first; otherwise the list would still be refused for its word
    // and the unknown field would prove nothing.
    root->currentSetString(FilterKeys::SpojkaSQL, QStringLiteral("každá"), true);
    condition(*root, 1, "Neni", foEqual, "1");
    EXPECT_THROW(sql(), TGException);
}

TEST_F(FilterTree, SimpleFormRestrictsFields)
{
    // Adds one field of the simple form. An empty range is not stored at all, which is the case
    // the Poznamka line needs. The expected text shows type 2 as "is not null" and type 3 as a
    // range.
    auto simple = [this](const char *field, int type, const char *range = "") {
        TGConfigurationContainer *f = filter.setContext(FilterKeys::SimpleFilter + u'/' + QString::fromUtf8(field), true);
        filter.setContext(QString(), false);
        f->currentSetInteger(FilterKeys::TypPodminky, type, true);
        if (*range)
            f->currentSetString(FilterKeys::RozsahHodnotVycet, QString::fromUtf8(range), true);
    };
    context.rangeCondition = [](const QString &column, const QString &range, TDBFieldKind) {
        return QStringLiteral("(%1 in range %2)").arg(column, range);
    };
    data->fieldByName(QStringLiteral("Prijmeni")).setOrigin(QStringLiteral("o.Prijmeni"));
    simple("Kod", 2);
    simple("Poznamka", 3); // no range text: nothing
    simple("Prijmeni", 3, "A..C");
    // Poznamka leaves no trace, not even a spare AND. The range text gets a second pair of
    // parentheses around whatever the routine returned, so an OR inside it could not spread.
    EXPECT_EQ(sql(), QStringLiteral("(NOT(o.Kod IS NULL)) AND ((o.Prijmeni in range A..C))"));
}

} // namespace
