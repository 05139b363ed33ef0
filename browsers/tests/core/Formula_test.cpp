// The formula language: parse errors with their texts and positions, values
// with the Null rules, functions, and sub-queries on SQLite.

#include "Formula.h"

#include "TConnection.h"
#include "TDataSet.h"
#include "TDateTime.h"

#include <QTemporaryDir>
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Variables every case may use: x (Null), zero (0), d (Sunday 23 June 2024),
// jan31 (31 January 2024), s (the text "nov").
void addVariables(TExpressionEvaluator &ev)
{
    // Null has no type at parse time, so "x + 5" parses, while the literal in "null + 1" is
    // refused by the parser.
    ev.addVariable(QStringLiteral("x"), QStringLiteral("X"), QVariant());
    ev.addVariable(QStringLiteral("zero"), QString(), 0);
    ev.addVariable(QStringLiteral("d"), QString(), dateTimeToQDateTime(EncodeDate(2024, 6, 23)));
    // Saturday 22 June 2024, the day before d: "d - sat" gives 1, and the two dates cover both
    // ends of the week numbering, 7 for Saturday and 1 for Sunday.
    ev.addVariable(QStringLiteral("sat"), QString(), dateTimeToQDateTime(EncodeDate(2024, 6, 22)));
    // The last day of a long month, so that adding a month has to clamp: the result is 29 February
    // 2024.
    ev.addVariable(QStringLiteral("jan31"), QString(), dateTimeToQDateTime(EncodeDate(2024, 1, 31)));
    // A text variable passes the parser's number check; "s + 1" fails only when evaluated, with
    // EConvertError.
    ev.addVariable(QStringLiteral("s"), QString(), QStringLiteral("nov"));
}

struct ParseErrorCase {
    const char *formula;
    const char *message;
    // Counted in characters from 1: the second "=" of "x = 1 = 2" is at 7. Text that ends too
    // early can point one past its end, as "'abc" with four characters reports 5. An operand of
    // the wrong type may be reported at its operator: "null + 1" gives 6, the plus sign.
    int position;
};

class FormulaParseErrors : public testing::TestWithParam<ParseErrorCase> {};

TEST_P(FormulaParseErrors, RaiseTheirTextAtTheirPosition)
{
    const ParseErrorCase &c = GetParam();
    TExpressionEvaluator ev;
    addVariables(ev);
    try {
        ev.setExpression(QString::fromUtf8(c.formula));
        FAIL() << c.formula << " parsed";
    } catch (const TEvaluatorException &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.formula;
        EXPECT_EQ(e.position(), c.position) << c.formula;
    }
    // A refused text must not leave a partly built formula behind that a later evaluate would run.
    EXPECT_FALSE(ev.hasFormula()) << c.formula;
}

// Cases are named by their index from 0, so "case3" is the fourth row, the unfinished sub-query.
// Inserting a row in the middle renames all those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, FormulaParseErrors,
    testing::Values(
        ParseErrorCase{"'abc", "Neukončený řetězec", 5},
        ParseErrorCase{"1 + é", "Neočekávaný znak ve výrazu", 5},
        ParseErrorCase{"1 . 2", "Neočekávaný znak ve výrazu", 3},
        ParseErrorCase{"sql select 1", "Neukončený SQL výraz", 13},
        ParseErrorCase{"5 and x", "Výraz musí mít pravdivostní hodnotu", 5},
        ParseErrorCase{"a(1 > 0; 2)", "Výraz musí mít pravdivostní hodnotu", 10},
        ParseErrorCase{"(1 + 2", "Očekává se pravá závorka", 6},
        ParseErrorCase{"x = 1 = 2", "Očekává se konec vzorce", 7},
        ParseErrorCase{"case 1 of (1, 2: 5)", "Očekává se dvojetčka", 15},
        ParseErrorCase{"case 1 (1: 2)", "Očekává se \"of\"", 8},
        ParseErrorCase{"if(x > 1; 1; null)", "Oba možné výsledky musí být stejného typu", 18},
        ParseErrorCase{"if(x > 1; 1 2)", "Očekává se středník", 13},
        ParseErrorCase{"null + 1", "Výraz musí mít číselnou hodnotu", 6},
        ParseErrorCase{"(1 > 0) + 1", "Výraz musí mít číselnou hodnotu", 9},
        ParseErrorCase{"-'a'", "Výraz musí mít číselnou hodnotu", 1},
        ParseErrorCase{"sum()", "Očekává se číslo nebo proměnná", 5},
        ParseErrorCase{"max 1", "Očekává se levá závorka", 5},
        ParseErrorCase{"dayof(d; 2)", "Očekává se pravá závorka", 8}),
    [](const testing::TestParamInfo<ParseErrorCase> &info) { return "case" + std::to_string(info.index); });

// Formulas nested or chained beyond any a person writes are refused with the
// language's message, never overflow the stack: a rule stored for every user
// would end every user's program each time the list opens.
TEST(Formula, DeepFormulasAreRefusedNotOverflowed)
{
    const QString deep = QStringLiteral("Výraz je příliš hluboko vnořený");
    const QString one = QStringLiteral("1");
    // The shapes cover different ways to grow deep: nested brackets, repeated prefix operators,
    // flat operator chains, long argument lists and nested calls. Flat chains count as well,
    // although they contain no brackets. The last entry puts 999 additions inside int( ) and one
    // more outside, so depth inside a call has to count towards the expression around it.
    const QString refused[] = {
        QString(30000, u'(') + one + QString(30000, u')'),
        QStringLiteral("not ").repeated(100000) + QStringLiteral("1 > 0"),
        QString(100000, u'-') + one,
        QStringLiteral("1 + ").repeated(100000) + one,
        QStringLiteral("1 > 0 or ").repeated(100000) + QStringLiteral("1 > 0"),
        QStringLiteral("sum(") + QStringLiteral("1; ").repeated(100000) + QStringLiteral("1)"),
        QStringLiteral("int ").repeated(100000) + one,
        QStringLiteral("if(1 > 0; ").repeated(2000) + one + QStringLiteral("; 0)").repeated(2000),
        QStringLiteral("int(") + QStringLiteral("1 + ").repeated(999) + QStringLiteral("1) + 1"),
    };
    for (const QString &formula : refused) {
        TExpressionEvaluator ev;
        try {
            ev.setExpression(formula);
            // Does not leave the loop, so the remaining shapes are still tried after one wrongly
            // parses.
            ADD_FAILURE() << formula.left(40).toStdString() << " parsed";
        } catch (const TEvaluatorException &e) {
            EXPECT_EQ(e.message(), deep) << formula.left(40).toStdString();
        }
        EXPECT_FALSE(ev.hasFormula());
    }
    // Long flat lists of a case and ordinary depths stay allowed.
    TExpressionEvaluator ev;
    // The value 3 matches none of the 2000 labels "1" and reaches the last branch, which gives 7.
    // The length of a case list therefore must not count as depth.
    ev.setExpression(QStringLiteral("case 3 of (") + QStringLiteral("1: 0; ").repeated(2000) + QStringLiteral("3: 7)"));
    EXPECT_EQ(ev.evaluate(), QVariant(qint64(7)));
    // 150 brackets around 500 additions stay within the limit; the sum is 500 ones plus the last
    // one, 501.
    ev.setExpression(QString(150, u'(') + QStringLiteral("1 + ").repeated(500) + one + QString(150, u')'));
    EXPECT_EQ(ev.evaluate(), QVariant(qint64(501)));
}

TEST(Formula, UnknownVariableAndBadSubQueryFailWithoutPosition)
{
    TExpressionEvaluator ev;
    try {
        // The message carries the name in lower case, "plat", and position 0 stands for an error
        // without a place in the text.
        ev.setExpression(QStringLiteral("Plat + 1"));
        FAIL();
    } catch (const TEvaluatorException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chyba hledání proměnné:plat\rtaková proměnná v seznamu proměnných "
                                              "neexistuje!"));
        EXPECT_EQ(e.position(), 0);
    }
    // A sub-query that is not a select is refused while parsing, before any connection is needed.
    EXPECT_THROW(ev.setExpression(QStringLiteral("sql update T set a = 1 SQLEND")), TGException);
    EXPECT_FALSE(ev.hasFormula());
    try {
        // Evaluating without a formula raises an error instead of returning Null.
        ev.evaluate();
        FAIL();
    } catch (const TEvaluatorException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Není zadán správný vzorec"));
    }
}

TEST(Formula, EmptyTextKeepsTheFormula)
{
    TExpressionEvaluator ev;
    ev.setExpression(QStringLiteral("1 + 1"));
    // Empty text is neither an error nor a reset: the evaluator goes on with "1 + 1". Code that
    // wants to drop a formula cannot do it this way.
    ev.setExpression(QString());
    EXPECT_EQ(ev.evaluate(), QVariant(qint64(2)));
}

struct ValueCase {
    const char *formula;
    // The type chosen here selects the comparison: a double is compared with a tolerance, anything
    // else with QVariant equality. Write 2.0 rather than 2 where the result comes from division or
    // rounding.
    QVariant expected;
};

class FormulaValues : public testing::TestWithParam<ValueCase> {};

TEST_P(FormulaValues, Evaluate)
{
    const ValueCase &c = GetParam();
    TExpressionEvaluator ev;
    addVariables(ev);
    QVariant v;
    try {
        ev.setExpression(QString::fromUtf8(c.formula));
        v = ev.evaluate();
    } catch (const TGException &e) {
        FAIL() << c.formula << ": " << e.message().toStdString();
    }
    // Rounding and decimal fractions such as 2.35 have no exact binary form, hence the tolerance
    // of 1e-9. This branch compares the number only and says nothing about the result's type.
    if (c.expected.typeId() == QMetaType::Double)
        EXPECT_NEAR(v.toDouble(), c.expected.toDouble(), 1e-9) << c.formula;
    else
        EXPECT_EQ(v, c.expected) << c.formula;
}

// Takes the same conversion as the date variables, so expected and computed dates are both
// QDateTime values.
QVariant date(int y, int m, int d)
{
    return dateTimeToQDateTime(EncodeDate(y, m, d));
}

// Some rows pin down rules that are easy to break. In "case 1.2 of (1,2: 'x'; 1 ,2: 'y')" the
// tight "1,2" is the decimal 1.2, while "1 ,2" with a space is two labels. "int 2.5 * 3" is 6
// because int binds tighter than the product; the other order would give 7. celacast rounds down,
// -2.5 to -3, whereas useknout cuts towards zero, -2.7 to -2. Overlapping case ranges take the
// first match, and no match gives Null.
INSTANTIATE_TEST_SUITE_P(
    Table, FormulaValues,
    testing::Values(
        ValueCase{"1 + 2 * 3", qint64(7)}, ValueCase{"(1 + 2] * 3", qint64(9)},
        ValueCase{"1,5 + 1.5", 3.0}, ValueCase{"7 / 2", 3.5}, ValueCase{"6 / 3", 2.0},
        ValueCase{"--2", qint64(2)}, ValueCase{"'it''s' + \"'\"", QStringLiteral("it's'")},
        ValueCase{"'a' + 'b' = 'ab'", true}, ValueCase{"NEBO(1 > 2; 2 > 1)", true},
        ValueCase{"1 < 2 A 3 >= 3", true}, ValueCase{"1 > 2 or 2 <> 2", false},
        // "not" is logical for numbers too.
        ValueCase{"not 1", false}, ValueCase{"not 0", true}, ValueCase{"ne ne 5", true},
        // Null takes the zero of the other side.
        ValueCase{"x + 5", qint64(5)}, ValueCase{"5 * x", qint64(0)}, ValueCase{"x = 0", true},
        ValueCase{"x = null", true}, ValueCase{"zero = null", true}, ValueCase{"x = ''", true},
        ValueCase{"-x", QVariant()},
        // An if over Null takes the else branch.
        ValueCase{"if(x; 1; 2)", qint64(2)}, ValueCase{"kdyz(zero > -1; 'a'; 'b')", QStringLiteral("a")},
        ValueCase{"int 2.5 * 3", 6.0}, ValueCase{"celacast(-2.5)", -3.0}, ValueCase{"int x", 0.0},
        ValueCase{"frac -2.5", -0.5}, ValueCase{"useknout -2.7", -2.0}, ValueCase{"round 2.5", 3.0},
        ValueCase{"zaokrouhlit(2.346; 2)", 2.35}, ValueCase{"round(1234; -2)", 1200.0},
        ValueCase{"fltroundtoincrement(7; 1; 5)", 10.0},
        ValueCase{"prumer(2; 4; 9)", 5.0}, ValueCase{"average(7)", 7.0},
        ValueCase{"prumer(sum(1; 2; 3); 4)", 5.0},
        ValueCase{"max(1; 5; 3)", qint64(5)}, ValueCase{"min(4; 2)", qint64(2)},
        ValueCase{"suma(1; 2; 3)", qint64(6)}, ValueCase{"soucin(2; 3; 4)", qint64(24)},
        ValueCase{"dayofweek(d)", qint64(1)}, ValueCase{"denvtydnu(sat)", qint64(7)},
        ValueCase{"den(d) + mesic(d) * 100 + rok(d) * 10000", qint64(20240623)},
        ValueCase{"incday(d; 1)", date(2024, 6, 24)}, ValueCase{"incmonth(jan31; 1)", date(2024, 2, 29)},
        ValueCase{"incyear(jan31; -1)", date(2023, 1, 31)}, ValueCase{"d + 1", date(2024, 6, 24)},
        ValueCase{"d - sat", 1.0},
        ValueCase{"case 5 of (1..3: 'a'; 4..6 ,9: 'b')", QStringLiteral("b")},
        ValueCase{"case 5 of (1..9: 'first'; 5: 'second')", QStringLiteral("first")},
        ValueCase{"case 7 of (1: 1)", QVariant()},
        ValueCase{"case 1.2 of (1,2: 'x'; 1 ,2: 'y')", QStringLiteral("x")},
        ValueCase{"case 2 of (1 ,2: 'y')", QStringLiteral("y")},
        ValueCase{"s = 'nov' and S <> 'NOV'", true},
        ValueCase{"9999999999 * 10", qint64(99999999990)}));

TEST(Formula, FailuresOfEvaluation)
{
    TExpressionEvaluator ev;
    addVariables(ev);
    // Null counts as zero in the division, so the failure appears at evaluation and not at
    // parsing.
    ev.setExpression(QStringLiteral("5 / x"));
    EXPECT_THROW(ev.evaluate(), EZeroDivide);
    // Null gets no substitute as a date, unlike in arithmetic, where it becomes zero.
    ev.setExpression(QStringLiteral("dayof(x)"));
    EXPECT_THROW(ev.evaluate(), EConvertError);
    ev.setExpression(QStringLiteral("s + 1"));
    EXPECT_THROW(ev.evaluate(), EConvertError);
    // The right operand of a false "and" is not evaluated: no connection is asked for.
    ev.setExpression(QStringLiteral("1 > 2 and sql select 1 SQLEND > 0"));
    // This evaluator has no connection, so running the right side would throw, as the next formula
    // shows.
    EXPECT_FALSE(ev.evaluateAsBoolean());
    // A sub-query parses without a connection; only evaluate asks for one.
    ev.setExpression(QStringLiteral("sql select 1 SQLEND"));
    try {
        ev.evaluate();
        FAIL();
    } catch (const TEvaluatorException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Není nastavena ADOConnection"));
    }
}

TEST(Formula, EvaluateAsBoolean)
{
    // Text is true when it is not empty, so '0' is true while the number zero is false. Null is
    // false, and 0.5 is true because it is not cut to an integer first.
    const std::pair<const char *, bool> cases[] = {
        {"'0'", true}, {"''", false}, {"x", false}, {"zero", false}, {"d", true}, {"2 > 1", true}, {"0.5", true}};
    for (const auto &[formula, expected] : cases) {
        TExpressionEvaluator ev;
        addVariables(ev);
        ev.setExpression(QString::fromUtf8(formula));
        EXPECT_EQ(ev.evaluateAsBoolean(), expected) << formula;
    }
}

class FormulaSql : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its database.
        ASSERT_TRUE(dir.isValid());
        // Each test gets its own fixture object and directory, so rows inserted by one test are
        // not seen by another.
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.path()
                                             + QStringLiteral("/f.db"));
        conn->execute(QStringLiteral("create table T (id integer primary key, name varchar(20), note varchar(20))"));
        // The doubled quote stores the name O'Brien, which the parameter test looks up; the Null
        // note serves the check of a Null result.
        conn->execute(QStringLiteral("insert into T values (1, 'O''Brien', null)"));
        conn->execute(QStringLiteral("insert into T values (2, 'Novák', 'x')"));
        // The evaluator gets a plain pointer; the fixture keeps ownership.
        ev.setConnection(conn.get());
    }
    QVariant eval(const QString &formula)
    {
        ev.setExpression(formula);
        return ev.evaluate();
    }
    // The order of these members matters: they are destroyed from last to first, so the evaluator
    // goes before the connection it points to, and the connection before the directory that holds
    // its database file.
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    TExpressionEvaluator ev;
};

TEST_F(FormulaSql, ParametersAreBoundToVariables)
{
    ev.addVariable(QStringLiteral("Jmeno"), QString(), QStringLiteral("O'Brien"));
    // The query below writes :ID, so parameter names have to match variables regardless of case.
    ev.addVariable(QStringLiteral("Id"), QString(), 2);
    // The apostrophe in the value would end a quoted literal if it were pasted into the SQL; bound
    // as a parameter it finds exactly one row.
    EXPECT_EQ(eval(QStringLiteral("sql select count(*) from T where name = :Jmeno SQLEND")), QVariant(qint64(1)));
    EXPECT_EQ(eval(QStringLiteral("sql select name from T where id = :ID SQLEND")), QVariant(QStringLiteral("Novák")));
    // A colon inside a literal is text, not a parameter.
    EXPECT_EQ(eval(QStringLiteral("sql select count(*) from T where name <> '10:30' SQLEND")), QVariant(qint64(2)));
    // "SQLEND" found right after an S.
    EXPECT_EQ(eval(QStringLiteral("sql select 7 as xsSQLEND + 1")), QVariant(qint64(8)));
    // No row at all gives 0, while a row whose field is Null gives Null, as the next line expects.
    EXPECT_EQ(eval(QStringLiteral("sql select id from T where id > 5 SQLEND")), QVariant(qint64(0)));
    EXPECT_EQ(eval(QStringLiteral("sql select note from T where id = 1 sqlend")), QVariant());
    EXPECT_THROW(eval(QStringLiteral("sql select 1 from T where id = :Neni SQLEND")), TEvaluatorException);
}

TEST_F(FormulaSql, WrongResultsAreReported)
{
    // Each query breaks one rule only: the first returns a single row with two fields, the second
    // a single field with two rows.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("sql select id, name from T where id = 1 SQLEND"),
         QStringLiteral("Je zadán nesprávný SQL výraz - výsledná tabulka musí mít jedno pole")},
        {QStringLiteral("sql select id from T SQLEND"),
         QStringLiteral("Je zadán nesprávný SQL výraz - výsledná tabulka má více záznamů")},
    };
    for (const auto &[formula, message] : cases) {
        try {
            eval(formula);
            FAIL() << qPrintable(formula);
        } catch (const TEvaluatorException &e) {
            EXPECT_EQ(e.message(), message);
        }
    }
    try {
        eval(QStringLiteral("sql select nic from Neni SQLEND"));
        FAIL();
    } catch (const TEvaluatorException &e) {
        // Only the fixed first line is compared; what follows the line break is left open.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Je zadán nesprávný SQL výraz\r\n"))) << qPrintable(e.message());
    }
}

TEST_F(FormulaSql, APassRunsEachSubQueryOncePerRow)
{
    TDataSet rows(conn.get());
    // The order is needed by the counts below: the pass starts on id 1, and next() moves to id 2.
    rows.setSQL(QStringLiteral("select id, name from T order by id"));
    rows.open();
    // Bound to the field, the variable follows the data set's current row, so :id changes with
    // rows.next() without being set again.
    ev.addVariable(QStringLiteral("id"), QString(), QVariant(), rows.findField(QStringLiteral("id")));
    ev.setExpression(QStringLiteral("sql select count(*) from T where id >= :id SQLEND"));
    EXPECT_EQ(ev.evaluate(), QVariant(qint64(2)));
    {
        TFormulaPass pass(ev);
        EXPECT_EQ(ev.evaluate(), QVariant(qint64(2)));
        // From here a fresh query for id 1 would count 3, so the 2 expected next can only be the
        // result kept by the pass. For id 2 the query counts rows 2 and 3, which already includes
        // the new one.
        conn->execute(QStringLiteral("insert into T values (3, 'C', null)"));
        EXPECT_EQ(ev.evaluate(), QVariant(qint64(2))); // the same row: the pass's result
        rows.next();                                    // another row: its own query
        EXPECT_EQ(ev.evaluate(), QVariant(qint64(2)));
    }
    // The pass ended with its block, so back on id 1 the query runs again and now counts all three
    // rows.
    rows.first();
    EXPECT_EQ(ev.evaluate(), QVariant(qint64(3)));
}

} // namespace
