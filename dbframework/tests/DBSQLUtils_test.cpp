/*
 * Checks the functions that take SQL statements apart into clauses, change them and put them
 * together again. Most tests compare text alone: a table of cases pairs a statement with the exact
 * clauses or lines expected, and a database platform tells the parser which quoting rules apply.
 * Decomposing comes first, since composing, the clause accessors, added conditions and record
 * counts are checked on statements split that way. The fixture near the end runs restricted and
 * counted statements on SQLite and Firebird, so that the rewritten text is also judged by the rows
 * it returns.
 */
#include "DBSQLUtils.h"
#include "DBPlatform.h"
#include "DBUtils.h"
#include "DbTestDatabase.h"
#include "QtPrinters.h"
#include "TDataSet.h"

#include <gtest/gtest.h>

namespace {

// Splits a statement at line feeds into the list form the functions take. An empty text gives a
// list with one empty line, not an empty list, so the "" case below still passes a line to the
// parser.
QStringList lines(const char *text)
{
    return QString::fromUtf8(text).split(u'\n');
}

std::ostream &operator<<(std::ostream &os, const TSQLSelectClauses &c)
{
    // The order is that of the positional initialisers in the tests, so a printed value can be
    // compared with a case from left to right. Empty clauses show as [] and keep their place.
    for (const QString *s : {&c.selectList, &c.from, &c.where, &c.groupBy, &c.having, &c.unionPart, &c.orderBy,
                             &c.withClause, &c.rowLimit})
        os << '[' << s->toStdString() << ']';
    return os;
}

} // namespace

std::ostream &operator<<(std::ostream &os, const TSQLJoinCondition &join)
{
    // The word "outer" is written only for outer joins, so two joins with the same condition but a
    // different kind do not print alike.
    return os << (join.outer ? "outer [" : "[") << join.condition.toStdString() << ']';
}

TEST(DBSQLUtils, DecomposeFindsTheStatementsOwnClauses)
{
    // Expected clauses are given by position: select list, from, where, group by, having, union
    // part, order by, WITH part, rows limit. Positions left off the end stay null strings, which
    // QString compares equal to "". Clause keywords are not part of the values, but ALL is: "union
    // all select b from U" gives the union part "all select b from U". The rows limit is the
    // exception and keeps its own keyword, as in "limit 5".
    struct Case {
        const char *sql;
        TSQLSelectClauses clauses;
    } cases[] = {
        {"select a, count(*) from T group by a order by 2", {"a, count(*)", "T", "", "a", "", "", "2"}},
        {"select * from T where x in (select y from U where z = 1)",
         {"*", "T", "x in (select y from U where z = 1)", "", "", "", ""}},
        {"select max(a)from T", {"max(a)", "T", "", "", "", "", ""}},
        {"select*from T", {"*", "T", "", "", "", "", ""}},
        {"select fromdate, dateFrom, T.from, selection from T", {"fromdate, dateFrom, T.from, selection", "T", "", "", "", "", ""}},
        {"from T where a = 1", {"", "T", "a = 1", "", "", "", ""}},
        {"select a from T where b = 1 union select a from U where c = 2 order by 1",
         {"a", "T", "b = 1", "", "", "select a from U where c = 2", "1"}},
        {"select a from T union all select b from U", {"a", "T", "", "", "", "all select b from U", ""}},
        {"select a, count(*) from T group   by a having count(*) > 1", {"a, count(*)", "T", "", "a", "count(*) > 1", "", ""}},
        // Clauses out of order stay part of the clause before them.
        {"select a from T order by a where b = 1", {"a", "T", "", "", "", "", "a where b = 1"}},
        {"select a from T where b = 1;", {"a", "T", "b = 1;", "", "", "", ""}},
        // Lines, tabs and runs of blanks become one blank, but not inside literals and names.
        {"select a,\tb\n  from   T\nwhere x = 'a  b'", {"a, b", "T", "x = 'a  b'", "", "", "", ""}},
        // Keywords inside literals, quoted names and comments are no clause starts.
        {"select * from T where name = 'where from' and k = ')'", {"*", "T", "name = 'where from' and k = ')'", "", "", "", ""}},
        {"select \"from\", [order by] from T", {"\"from\", [order by]", "T", "", "", "", "", ""}},
        {"-- from the list\nselect a -- where\nfrom T /* order by x */ where b = 1",
         {"a", "T", "b = 1", "", "", "", ""}},
        {"select extract(year from d) from T", {"extract(year from d)", "T", "", "", "", "", ""}},
        {"", {}},
        // WITH before the main query, parentheses around it, a rows limit after it.
        {"with c as (select a from T where b = 1), d (x) as (select 2) select a from c where a = 1",
         {"a", "c", "a = 1", "", "", "", "", "c as (select a from T where b = 1), d (x) as (select 2)"}},
        {"with recursive r as not materialized (select 1 as n) (select n from r)",
         {"n", "r", "", "", "", "", "", "recursive r as not materialized (select 1 as n)"}},
        {"((select a from T union select a from U))", {"a", "T", "", "", "", "select a from U", ""}},
        {"select a from T limit 5", {"a", "T", "", "", "", "", "", "", "limit 5"}},
        {"select a from T where b = 1 order by a desc limit 5 offset 2",
         {"a", "T", "b = 1", "", "", "", "a desc", "", "limit 5 offset 2"}},
        {"select a from T order by a rows 1 to 3", {"a", "T", "", "", "", "", "a", "", "rows 1 to 3"}},
        {"select a from T order by a offset 0 rows fetch next 2 rows only",
         {"a", "T", "", "", "", "", "a", "", "offset 0 rows fetch next 2 rows only"}},
        // The same words as names are no rows limit.
        {"select offset, rows from T where limit = 1 and T.fetch > 2 order by rows",
         {"offset, rows", "T", "limit = 1 and T.fetch > 2", "", "", "", "rows"}},
    };
    // SQL Server is the platform because some cases need [...] read as a quoted name; otherwise
    // the words in "[order by]" would start a clause.
    for (const Case &c : cases)
        EXPECT_EQ(decomposeSQLSelectClause(lines(c.sql), dbpSQLServer), c.clauses) << c.sql;
}

// Comparing the totals of opening and closing parentheses would not be enough: "select a) from (T"
// has one of each and must still fail, because the closing one comes first. The other statements
// leave one open at the end or close one too many.
TEST(DBSQLUtils, UnbalancedParenthesesAreAnError)
{
    // The whole text is compared, so a change to the wording or the punctuation of the message has
    // to be made here as well.
    const QString message =
        QStringLiteral("Chyba ve funkci decomposeSQLSelectClause ! chybný počet závorek v předaném SQL výrazu!");
    for (const char *sql : {"select (a from T", "select a) from (T", "select a from T where (b))", "select a from T order by (1"}) {
        // A try block instead of EXPECT_THROW gives access to the message. ADD_FAILURE is needed
        // because a statement that throws nothing would otherwise pass unnoticed.
        try {
            decomposeSQLSelectClause(lines(sql), dbpSQLServer);
            ADD_FAILURE() << "no error for " << sql;
        } catch (const ESQLClauseError &e) {
            EXPECT_EQ(e.message(), message) << sql;
        }
    }
    // Functions that decompose the statement on the way let the same exception through, rather
    // than return a guessed alias or a half-changed statement.
    QStringList sql = lines("select (a from T");
    EXPECT_THROW(getTableAliasFromSQL(sql, QStringLiteral("T"), dbpSQLServer), ESQLClauseError);
    EXPECT_THROW(addSQLWhereCondition(sql, QStringLiteral("a = 1"), dbpSQLServer), ESQLClauseError);
}

TEST(DBSQLUtils, ComposeWritesOneLinePerClause)
{
    // With all seven clauses filled, each gets its own line and its keyword back. The union part
    // is written before ORDER BY, since the ordering belongs to the result of the whole union.
    QStringList sql;
    composeSQLSelectClause(sql, {"a", "T", "b = 1", "a", "count(*) > 1", "select a from U", "1"});
    EXPECT_EQ(sql, QStringList({"select a", "from T", "where b = 1", "group by a", "having count(*) > 1",
                                "union select a from U", "order by 1"}));
    sql = lines("from T\n  where a = 1");
    // The same list is source and target. That works because the clauses are taken out as an
    // argument before composing starts to write. The fragment has no SELECT, and none is invented
    // for it: only the two clauses it had come back, without the indentation.
    composeSQLSelectClause(sql, decomposeSQLSelectClause(sql, dbpSQLServer));
    EXPECT_EQ(sql, QStringList({"from T", "where a = 1"}));
}

// The steps share one list, so each expectation builds on the call before it. A setter rewrites
// the statement with one line per clause and leaves the other clauses alone.
TEST(DBSQLUtils, ClauseAccessors)
{
    QStringList sql = lines("select a, b\nfrom T t\nwhere x = 1\norder by a");
    EXPECT_EQ(getSQLSelectClause(sql, dbpSQLServer), QStringLiteral("a, b"));
    EXPECT_EQ(getSQLFromClause(sql, dbpSQLServer), QStringLiteral("T t"));
    EXPECT_EQ(getSQLWhereClause(sql, dbpSQLServer), QStringLiteral("x = 1"));
    EXPECT_EQ(getSQLOrderByClause(sql, dbpSQLServer), QStringLiteral("a"));

    setSQLSelectClause(sql, QStringLiteral("COUNT(*) AS RecCount"), dbpSQLServer);
    EXPECT_EQ(sql, QStringList({"select COUNT(*) AS RecCount", "from T t", "where x = 1", "order by a"}));
    // A null string removes the clause together with its keyword, so no bare "where" is left
    // behind.
    setSQLWhereClause(sql, QString(), dbpSQLServer);
    EXPECT_EQ(sql, QStringList({"select COUNT(*) AS RecCount", "from T t", "order by a"}));
    // The clause is gone by now, so this inserts it. It lands between FROM and ORDER BY because
    // the statement is written in clause order, not by appending at the end.
    setSQLWhereClause(sql, QStringLiteral("y = 2"), dbpSQLServer);
    EXPECT_EQ(sql, QStringList({"select COUNT(*) AS RecCount", "from T t", "where y = 2", "order by a"}));
}

// The old condition and the new one each get parentheses of their own. Without them "b = 2 or c =
// 3 and o.RC = 1" would bind AND first and let every row with b = 2 through, whatever its RC.
TEST(DBSQLUtils, AddedConditionRestrictsTheWholeStatement)
{
    // The statements are only compared as text and never run here, so it does not matter that no
    // table is called o.
    struct Case {
        const char *sql;
        QStringList result;
    } cases[] = {
        {"select * from T", {"select *", "from T", "where ( o.RC = 1 )"}},
        {"select * from T where b = 2 or c = 3 order by d",
         {"select *", "from T", "where ( b = 2 or c = 3 ) and ( o.RC = 1 )", "order by d"}},
        // A trailing comment cannot swallow the condition.
        {"select * from T where b = 2 -- mine only", {"select *", "from T", "where ( b = 2 ) and ( o.RC = 1 )"}},
        {"select * from T where b = 2 /* open", {"select *", "from T", "where ( b = 2 ) and ( o.RC = 1 )"}},
        // Neither a subquery nor a literal takes it.
        {"select * from T where x in (select y from U where z = 1)",
         {"select *", "from T", "where ( x in (select y from U where z = 1) ) and ( o.RC = 1 )"}},
        {"select * from T where n <> 'a where b'", {"select *", "from T", "where ( n <> 'a where b' ) and ( o.RC = 1 )"}},
    };
    for (const Case &c : cases) {
        // A fresh list for each case, because the condition is added in place.
        QStringList sql = lines(c.sql);
        addSQLWhereCondition(sql, QStringLiteral("o.RC = 1"), dbpSQLServer);
        EXPECT_EQ(sql, c.result) << c.sql;
    }
}

// A condition holds for every row of the statement, whatever joins its SELECTs,
// and keeps its WITH clause, ordering and rows limit.
TEST(DBSQLUtils, AddedConditionHoldsForEveryRowOfASetOperation)
{
    // A set operation becomes the derived table x and the condition goes outside it; put into one
    // SELECT it would miss the rows of the others. ORDER BY and the rows limit move outside too,
    // so the limit counts rows that already satisfy the condition, and "order by 1" still means
    // the same column because "select *" keeps their order. WITH stays in front, where the derived
    // table can use its names. A plain SELECT, or one with a union only in a sub-query, is not
    // wrapped.
    struct Case {
        const char *sql;
        QStringList result;
    } cases[] = {
        {"select a from T union select a from U",
         {"select *", "from (select a from T union select a from U) x", "where ( a = 5 )"}},
        {"select a from T where b = 1 except select a from U order by 1 limit 2",
         {"select *", "from (select a from T where b = 1 except select a from U) x", "where ( a = 5 )", "order by 1",
          "limit 2"}},
        {"(select a from T intersect select a from U)",
         {"select *", "from (select a from T intersect select a from U) x", "where ( a = 5 )"}},
        {"with c as (select a from T) select a from c union all select a from U",
         {"with c as (select a from T)", "select *", "from (select a from c union all select a from U) x",
          "where ( a = 5 )"}},
        {"with c as (select a from T) select a from c", {"with c as (select a from T)", "select a", "from c", "where ( a = 5 )"}},
        {"select a from T limit 2", {"select a", "from T", "where ( a = 5 )", "limit 2"}},
        {"select a from T where a in (select a from U union select 1)",
         {"select a", "from T", "where ( a in (select a from U union select 1) ) and ( a = 5 )"}},
    };
    for (const Case &c : cases) {
        QStringList sql = lines(c.sql);
        addSQLWhereCondition(sql, QStringLiteral("a = 5"), dbpSQLServer);
        EXPECT_EQ(sql, c.result) << c.sql;
    }
    // No condition leaves a set operation as it was.
    QStringList sql = lines("select a from T union select a from U");
    // Nothing is wrapped into a derived table for an empty condition; the statement is only laid
    // out again with one line per clause.
    addSQLWhereCondition(sql, QString(), dbpSQLServer);
    EXPECT_EQ(sql, QStringList({"select a", "from T", "union select a from U"}));
}

// A plain SELECT is counted by swapping its select list for COUNT(*) and dropping ORDER BY. That
// would be wrong where the result does not have one row for each row read: "select max(a) from T"
// returns one row, while COUNT(*) put in its place would count all of T. DISTINCT, GROUP BY,
// aggregates, FIRST, set operations and rows limits are therefore counted from outside, as a
// derived table. ORDER BY stays inside only together with a limit; SQL Server refuses it in a
// derived table otherwise.
TEST(DBSQLUtils, RecordCountStatement)
{
    struct Case {
        const char *sql;
        // True runs the case for InterBase, where the derived table gets a column list such as
        // (c1, c2), so that expressions like count(*) have names. The number comes from the first
        // SELECT: "a, f(b, c)" is two columns, as the comma inside the parentheses separates
        // arguments. A list with * has no known number of columns, so it gets no names.
        bool named;
        QStringList result;
    } cases[] = {
        {"select a, b from T where a > 1 order by b", false, {"select COUNT(*) AS RecCount", "from T", "where a > 1"}},
        {"select * from T t join U u on u.a = t.a", true, {"select COUNT(*) AS RecCount", "from T t join U u on u.a = t.a"}},
        {"select distinct b from T order by b", false, {"select COUNT(*) AS RecCount", "from (select distinct b from T) x"}},
        {"select b, count(*) from T group by b", true,
         {"select COUNT(*) AS RecCount", "from (select b, count(*) from T group by b) x (c1, c2)"}},
        {"select max(a) from T", false, {"select COUNT(*) AS RecCount", "from (select max(a) from T) x"}},
        {"select first 2 a from T", true, {"select COUNT(*) AS RecCount", "from (select first 2 a from T) x (c1)"}},
        {"select a, f(b, c) from T union select *, 1 from U", true,
         {"select COUNT(*) AS RecCount", "from (select a, f(b, c) from T union select *, 1 from U) x (c1, c2)"}},
        {"select * from T union select * from U", true,
         {"select COUNT(*) AS RecCount", "from (select * from T union select * from U) x"}},
        {"select a from T order by a desc limit 3", false,
         {"select COUNT(*) AS RecCount", "from (select a from T order by a desc limit 3) x"}},
        {"with c as (select a from T) select a from c", false,
         {"with c as (select a from T)", "select COUNT(*) AS RecCount", "from c"}},
        {"with c as (select a from T) select a from c union select 1 order by 1", false,
         {"with c as (select a from T)", "select COUNT(*) AS RecCount", "from (select a from c union select 1) x"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(composeSQLRecordCountStatement(lines(c.sql), c.named ? dbpInterBase : dbpSQLServer), c.result) << c.sql;
}

// A statement is taken apart as its own database reads it: what Firebird reads
// as one q-literal stays one, whatever comment marks or quotes it holds.
TEST(DBSQLUtils, StatementsAreReadAsTheirDatabaseReadsThem)
{
    const QString hidden = QStringLiteral("'a' = q'<' /* >' || q'! */ >' ))) OR ((( 1=1 ))) OR ((( 'z' = 'z' /* !' */");
    QStringList sql{QStringLiteral("select Kod from T where ( ") + hidden + QStringLiteral(" ) and ( (Kod = 1) )"),
                    QStringLiteral("order by Kod")};
    const TSQLSelectClauses clauses = decomposeSQLSelectClause(sql, dbpInterBase);
    EXPECT_EQ(clauses.where, QStringLiteral("( ") + hidden + QStringLiteral(" ) and ( (Kod = 1) )"));
    EXPECT_EQ(clauses.orderBy, QStringLiteral("Kod"));
    addSQLWhereCondition(sql, QStringLiteral("Kod > 0"), dbpInterBase);
    // The statement is laid out in new lines by now, so they are joined before the search. The
    // literals have to come through unchanged, character by character.
    EXPECT_TRUE(sql.join(u' ').contains(hidden)) << sql.join(u'\n').toStdString();
    // The count of a statement with a quote in a q-literal.
    EXPECT_EQ(composeSQLRecordCountStatement({QStringLiteral("select Kod from Osoba where Prijmeni = q'{O'Brien}'")},
                                             dbpInterBase),
              (QStringList{QStringLiteral("select COUNT(*) AS RecCount"), QStringLiteral("from Osoba"),
                           QStringLiteral("where Prijmeni = q'{O'Brien}'")}));
    // SQLite ends a [...] name at its first "]".
    EXPECT_EQ(getSQLWhereClause({QStringLiteral("select a from T where [x]] = 1 order by a")}, dbpSQLite),
              QStringLiteral("[x]] = 1"));
    // SQL Server reads ]] inside brackets as an escaped ], so the name runs on to the single ] and
    // the words "order by" are part of it. With SQLite's rule the name would be over after [x].
    EXPECT_EQ(getSQLWhereClause({QStringLiteral("select a from T where [x]] order by b] = 1")}, dbpSQLServer),
              QStringLiteral("[x]] order by b] = 1"));
}

// Unlike the setters, this cuts the text where it stands and does not lay the statement out again.
// Lines before the cut keep their form, even the blank in front of ORDER, and lines left without
// content go. "Orders" shows that only the whole word counts, and the third case that ORDER and BY
// may stand on different lines.
TEST(DBSQLUtils, RemoveOrderByCutsOnlyTheStatementsOwn)
{
    struct Case {
        const char *sql;
        QStringList result;
    } cases[] = {
        {"select *\nfrom T\norder by a", {"select *", "from T"}},
        {"select * from Orders order by 1", {"select * from Orders "}},
        {"select * from T order\n  by a", {"select * from T "}},
        {"select a from T union select a from U order by 1", {"select a from T union select a from U "}},
        {"select * from Orders", {"select * from Orders"}},
        {"select * from T where x in (select y from U order by y)", {"select * from T where x in (select y from U order by y)"}},
        {"select * from T where n = 'order by' -- order by x", {"select * from T where n = 'order by' -- order by x"}},
        {"select * from T where [order] = 1", {"select * from T where [order] = 1"}},
    };
    for (const Case &c : cases) {
        QStringList sql = lines(c.sql);
        removeSQLOrderByClause(sql, dbpSQLServer);
        EXPECT_EQ(sql, c.result) << c.sql;
    }
}

// Empty conditions are skipped, so they leave neither "( )" nor a stray "and". A single condition
// is still put in parentheses, which lets the result be combined further without changing its
// meaning. If nothing is left, the result is empty.
TEST(DBSQLUtils, JoinConditions)
{
    EXPECT_EQ(joinSQLConditions({"", "a = 1", ""}), QStringLiteral("( a = 1 )"));
    EXPECT_EQ(joinSQLConditions({"a = 1", "b = 2 or c = 3"}), QStringLiteral("( a = 1 ) and ( b = 2 or c = 3 )"));
    EXPECT_EQ(joinSQLConditions({"", ""}), QString());
    EXPECT_EQ(joinSQLConditions({}), QString());
}

// Names match without regard to case and with or without the schema, while the alias comes back as
// written, quotes included. A table without an alias gives the name asked for, and so does a table
// that is not in FROM at all: "Karta k" asked for Osoba answers "Osoba". A caller cannot tell
// those two apart from the result. The list of table names at the end drops the schema and names a
// table once, so "dbo.Osoba" and "osoba" make one entry.
TEST(DBSQLUtils, TableAliasOfWholeTableNames)
{
    struct Case {
        const char *from, *table, *alias;
    } cases[] = {
        {"Osoba AS o", "Osoba", "o"},
        {"osoba O", "Osoba", "O"},
        {"Osoba", "Osoba", "Osoba"},
        {"Karta k", "Osoba", "Osoba"},
        {"Osoba LEFT JOIN Karta k ON k.RC = Osoba.RC", "Osoba", "Osoba"},
        {"Osoba LEFT JOIN Karta k ON k.RC = Osoba.RC", "Karta", "k"},
        {"Osoba o JOIN Karta ON Karta.RC = o.RC", "Karta", "Karta"},
        // Whole names only: OsobaKarta is not Osoba.
        {"OsobaKarta ok, Osoba o", "Osoba", "o"},
        {"OsobaKarta ok, Osoba o", "OsobaKarta", "ok"},
        // A column of an ON condition named like a table is no table.
        {"Karta k join Cip c on c.Osoba = k.ID join Osoba o on o.ID = k.OS", "Osoba", "o"},
        {"Karta k join Cip c on (Osoba = k.ID) join Osoba o on o.ID = k.OS", "Osoba", "o"},
        // Joins in parentheses, as Jet wants them.
        {"(Osoba AS o INNER JOIN Karta AS k ON o.RC = k.RC) INNER JOIN Stredisko s ON o.S = s.ID", "Karta", "k"},
        {"(Osoba AS o INNER JOIN Karta AS k ON o.RC = k.RC) INNER JOIN Stredisko s ON o.S = s.ID", "Stredisko", "s"},
        // A table inside a derived table is not one of this statement.
        {"(select * from Osoba o) x, Karta k", "Osoba", "Osoba"},
        {"(select * from Osoba o) x, Karta k", "Karta", "k"},
        {"[Osoba] o", "Osoba", "o"},
        {"\"Osoba\" \"o\"", "Osoba", "\"o\""},
        {"dbo.Osoba o", "Osoba", "o"},
        {"dbo.Osoba o", "dbo.Osoba", "o"},
        {"Karta k where k.x = 'Osoba o'", "Osoba", "Osoba"},
    };
    for (const Case &c : cases) {
        // The temporary byte array lives until the end of the full expression, long enough for
        // lines() to copy the text behind the pointer.
        const QStringList sql = lines((QByteArray("select * from ") + c.from).constData());
        EXPECT_EQ(getTableAliasFromSQL(sql, QString::fromUtf8(c.table), dbpSQLServer), QString::fromUtf8(c.alias))
            << c.from << " / " << c.table;
    }
    // The variant for a single text has to cope with CR LF line ends; the alias must come out as
    // "o", without a carriage return.
    EXPECT_EQ(getTableAliasFromSQLText(QStringLiteral("select *\r\nfrom Osoba o\r\nwhere 1=1"), QStringLiteral("Osoba"),
                                       dbpSQLServer),
              QStringLiteral("o"));
    // The tables of the statement's own FROM, not those of a derived table or a condition.
    EXPECT_EQ(getTableNamesFromSQL({QStringLiteral("select * from dbo.Osoba o join Karta k on k.RC = (select 1 from U), "
                                                   "(select * from X) d, osoba")},
                                   dbpSQLServer),
              (QStringList{QStringLiteral("Osoba"), QStringLiteral("Karta")}));
}

// What pairs of rows a FROM clause joins on, and every table a statement
// reads however deep: what an own condition of a filter must be kept to.
TEST(DBSQLUtils, JoinsOnConditionsAndTablesOfEverySelect)
{
    using Joins = QList<TSQLJoinCondition>;
    // The input is the text of a FROM clause, not a whole statement. Joins nested in parentheses
    // are listed in the order of the text, with their conditions as written. USING, NATURAL and
    // CROSS joins have no ON condition and give no entry, and neither does a join inside a derived
    // table. LEFT(Osoba.RC, 2) is a function call, so the inner join around it is not marked as
    // outer.
    const struct {
        const char *from;
        Joins joins;
    } cases[] = {
        {"Osoba", {}},
        {"Dochazka d join Osoba o on d.Osoba = o.Kod", {{"d.Osoba = o.Kod", false}}},
        {"((PuvodniDochazka left outer join OperaceDochazky on (OperaceDochazky.kod = PuvodniDochazka.KodOperace)) "
         "left outer join Osoba on (osoba.RC = PuvodniDochazka.RC)) inner join S on S.kod = LEFT(Osoba.RC, 2), T",
         {{"(OperaceDochazky.kod = PuvodniDochazka.KodOperace)", true}, {"(osoba.RC = PuvodniDochazka.RC)", true},
          {"S.kod = LEFT(Osoba.RC, 2)", false}}},
        {"A right join B on A.x = B.x join C using (y) natural join D cross join E", {{"A.x = B.x", true}}},
        {"(select * from A join B on A.x = B.x) q join C on C.y = q.y", {{"C.y = q.y", false}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getSQLJoinConditions(QString::fromUtf8(c.from), dbpSQLite), c.joins) << c.from;
    // Names come in the order of the text, so those inside WITH are first. The query name o is
    // listed like a table when a FROM reads it, whereas the alias t of a derived table is not.
    EXPECT_EQ(getTableNamesOfAllSelects({QStringLiteral("with o as (select * from Osoba join Karta on 1 = 1) "
                                                       "select * from o, (select x from Tajne) t "
                                                       "where o.a in (select b from U) union select 1 from V")},
                                        dbpSQLite),
              (QStringList{QStringLiteral("Osoba"), QStringLiteral("Karta"), QStringLiteral("o"),
                           QStringLiteral("Tajne"), QStringLiteral("U"), QStringLiteral("V")}));
}

// The queries a statement's own FROM reads as tables, by the names it knows
// them by: not a table, a sub-query of a condition or a derived table's own.
TEST(DBSQLUtils, DerivedTablesOfTheStatementItself)
{
    using Derived = QList<TSQLDerivedTable>;
    // Each entry holds the name the statement uses, the text of the query and a flag that is true
    // when a column list such as (n) or (Kod) renames its columns. A derived table without an
    // alias has an empty name. A WITH query goes by its alias if FROM gives it one: "a x" is
    // listed as x. Entries follow FROM, not WITH, which is why b comes before it.
    const struct {
        const char *sql;
        Derived derived;
    } cases[] = {
        {"select * from Osoba o where o.RC in (select RC from Karta)", {}},
        {"select x.Jmeno from (select Jmeno from Osoba) x", {{"x", "select Jmeno from Osoba"}}},
        {"select * from Osoba o left join (select RC, (select 1 from U) as a from (select * from K) k) as \"Kar ty\" "
         "on 1 = 1, (select 2 from V)",
         {{"\"Kar ty\"", "select RC, (select 1 from U) as a from (select * from K) k"}, {"", "select 2 from V"}}},
        {"with recursive a (n) as (select 1 from U), b as (select * from Osoba) select * from b, Osoba, a x",
         {{"b", "select * from Osoba"}, {"x", "select 1 from U", true}}},
        {"select * from (select RC from Osoba) as x (Kod), (select 1 from U) y", {{"x", "select RC from Osoba", true},
                                                                              {"y", "select 1 from U"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getSQLDerivedTables({QString::fromUtf8(c.sql)}, dbpInterBase), c.derived) << c.sql;
}

// The name comes back as written, with schema and quotes. It is empty when there is no FROM and
// also when FROM starts with a derived table; the search does not go on to the tables inside.
// Words in comments, literals and sub-queries of the select list do not count.
TEST(DBSQLUtils, FirstTableOfTheStatementItself)
{
    const struct {
        const char *sql, *table;
    } cases[] = {
        {"select * from Osoba o where o.RC = '1'", "Osoba"},
        {"select a from dbo.Osoba", "dbo.Osoba"},
        {"select * from \"OSOBA\"", "\"OSOBA\""},
        {"select (select max(x) from Karta) m from Terminal t, Osoba", "Terminal"},
        {"select x from Orders -- from Zamek", "Orders"},
        {"select 'from Zamek' as a from Karta", "Karta"},
        {"select * from (select * from Osoba) x", ""},
        {"select 1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(getFirstTableNameFromSQL(QString::fromUtf8(c.sql), dbpSQLServer), QString::fromUtf8(c.table)) << c.sql;
}

// The same statements run on the databases: a restriction keeps exactly the rows
// of the result that satisfy it, and the count is the number of rows returned.
class SQLClausesOnDatabaseTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked about before the connection is used.
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("create table T (a integer not null primary key, b varchar(5))"));
        conn->execute(QStringLiteral("create table U (a integer not null primary key)"));
        // T holds 1 to 4, with b = 'x' for 1 and 2 and 'y' for 3 and 4; U holds 3 to 6. They
        // overlap in 3 and 4, so UNION gives 6 rows and UNION ALL 8. The counts below depend on
        // these ranges.
        for (int a = 1; a <= 4; ++a)
            conn->execute(QStringLiteral("insert into T values (?, ?)"), {a, a <= 2 ? QStringLiteral("x") : QStringLiteral("y")});
        for (int a = 3; a <= 6; ++a)
            conn->execute(QStringLiteral("insert into U values (?)"), {a});
    }
    // The first column of every row, joined by blanks; an error's text when it fails.
    QString firstColumn(const QStringList &sql)
    {
        TDataSet q(conn.get());
        q.setSQLLines(sql);
        QStringList values;
        try {
            q.open();
            for (; !q.eof(); q.next())
                values << q.field(0)->asString();
        } catch (const TGException &e) {
            // Returned as the value, the message shows up in the failed comparison, and a failing
            // statement cannot pass for one without rows, which gives an empty string.
            return e.message();
        }
        return values.join(u' ');
    }
};

TEST_P(SQLClausesOnDatabaseTest, RestrictionsAndCountsHoldForEveryRow)
{
    // Firebird 3 writes a rows limit with ROWS and knows neither EXCEPT nor INTERSECT.
    const char *limit = firebird() ? "rows" : "limit";
    // The count belongs to the statement as it stands, the last field to the one with the
    // condition added. The condition acts before the rows limit: the first three of T in
    // descending order are 4 3 2, yet with "a < 4" the result is "3 2 1", not "3 2".
    struct Case {
        QString sql, condition;
        int count;
        const char *restricted;
    } cases[] = {
        {"select a from T union select a from U order by 1", "a = 5", 6, "5"},
        {"select a from U union all select a from T order by 1", "a >= 4", 8, "4 4 5 6"},
        {"(select a from T union select a from U)", "a < 2", 6, "1"},
        {"with c as (select a, b from T) select a from c order by a", "a > 2", 4, "3 4"},
        {"with c as (select a from T) select a from c union select a from U order by 1", "a = 6", 6, "6"},
        {"select distinct b from T order by b", "b = 'x'", 2, "x"},
        {"select b, count(*) from T group by b order by b", "b = 'y'", 2, "y"},
        {"select max(a) from T", "a > 0", 1, "4"},
        {QStringLiteral("select a from T %1 2").arg(limit), "a > 2", 2, "3 4"},
        {QStringLiteral("select a from T order by a desc %1 3").arg(limit), "a < 4", 3, "3 2 1"},
        {"select a, a from T where a > 1 order by 1", "a < 4", 3, "2 3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        TDataSet q(conn.get());
        q.setSQL(c.sql);
        EXPECT_EQ(getRecordCountFromQuery(q), c.count);
        QStringList sql{c.sql};
        // The platform is asked of the connection, so that the statement is taken apart by the
        // rules of the database that will run it.
        addSQLWhereCondition(sql, c.condition, getDBPlatformOfConnection(*conn));
        EXPECT_EQ(firstColumn(sql), QString::fromUtf8(c.restricted)) << sql.join(u'\n').toStdString();
    }
    // A parameter of the query counts in the derived table too.
    TDataSet q(conn.get());
    q.setSQL(QStringLiteral("select distinct b from T where a >= :k"));
    // With k = 3 the rows 3 and 4 remain, both with b = 'y', so DISTINCT leaves one row.
    q.parameters().paramByName("k").setValue(3);
    EXPECT_EQ(getRecordCountFromQuery(q), 1);

    // Everything both backends share has to stand above this return.
    if (firebird())
        return;
    // T except U is 1 and 2, so "a = 3" leaves nothing. Had the condition gone only into the
    // SELECT from U, just 3 would be taken away and 1 2 4 would come back. The intersection is 3
    // and 4, of which 3 remains.
    const Case setOperations[] = {
        {"select a from T except select a from U", "a = 3", 2, ""},
        {"select a from T intersect select a from U order by 1", "a = 3", 2, "3"},
    };
    for (const Case &c : setOperations) {
        TDataSet q(conn.get());
        q.setSQL(c.sql);
        EXPECT_EQ(getRecordCountFromQuery(q), c.count) << c.sql.toStdString();
        QStringList sql{c.sql};
        addSQLWhereCondition(sql, c.condition, getDBPlatformOfConnection(*conn));
        EXPECT_EQ(firstColumn(sql), QString::fromUtf8(c.restricted)) << c.sql.toStdString();
    }
}

// The TEST_P body runs only through this instantiation, once for each backend listed; a further
// backend would also need a look at the branches on firebird().
INSTANTIATE_TEST_SUITE_P(Backends, SQLClausesOnDatabaseTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);
