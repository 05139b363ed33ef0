// Report expressions: parsing, binding to a report run's names, evaluating.
#include "ReportExpression.h"
#include "ReportTestSupport.h"
#include "TDateTime.h"
#include "TReportEngine.h"

namespace {

// GoogleTest builds a new fixture for each TEST_F, so every test starts with its own report,
// one-row table and engine.
struct ExpressionTest : testing::Test {
    ExpressionTest() : report(newReport()), rows(QStringLiteral("MainDataSet"),
                                                 {QStringLiteral("Prijmeni"), QStringLiteral("Jmeno"),
                                                  QStringLiteral("Kod"), QStringLiteral("Castka"),
                                                  QStringLiteral("Datum"), QStringLiteral("Poznamka")})
    {
        report->setVariable(QStringLiteral(" APP"), QString());
        // The value is itself expression text, not plain text: the quoted literal evaluates to
        // Dílna 'A', and the 42 below compares equal to a number.
        report->setVariable(QStringLiteral("S_Dilna"), QStringLiteral("'Dílna ''A'''"));
        report->setVariable(QStringLiteral("I_Kod"), QStringLiteral("42"));
        // Values follow the order of the field names given in the constructor. The null in
        // Poznamka is there to show that a null field prints as empty text.
        rows.addRow({TScriptValue(QStringLiteral("Novák")), TScriptValue(QStringLiteral("Jan")), TScriptValue(42),
                     TScriptValue(1234.5), TScriptValue::dateTime(EncodeDate(2024, 3, 5)), TScriptValue::null()});
        // Puts the source on its only row, which the field references in the tests then read.
        rows.first();
        engine = std::make_unique<TReportEngine>(*report);
        engine->addDataSource(&rows);
    }
    // Runs the whole path from text to printed value. Parsing sees only the text, so report
    // variables and fields can be resolved no earlier than bind. A TReportExpressionError from any
    // step passes through to the caller.
    QString evaluate(const QString &text)
    {
        auto e = TReportExpression::parse(text);
        e->bind(*engine);
        return reportValueText(e->evaluate(), engine->formatSettings());
    }
    std::unique_ptr<TBandReport> report;
    TTableReportSource rows;
    // Declared last so that it is destroyed first, while the report and rows it was given still
    // exist.
    std::unique_ptr<TReportEngine> engine;
};

TEST_F(ExpressionTest, EvaluatesOperatorsReferencesAndFunctions)
{
    // Some rows pin down less obvious rules: names match in any letter case, `<I_Kod><>42` must
    // split into a reference and the operator <>, and the unchosen IIF branch is not evaluated, or
    // 1 div 0 would fail. $10 is hexadecimal, so 3 + 16 gives 19. In the last row mrOk adds the
    // text 1 after 1,234.5.
    const struct { const char *text; const char *expected; } cases[] = {
        {"1 + 2 * 3", "7"},
        {"7 / 2", "3.5"},
        {"10 mod 3 + 10 div 3", "4"},
        {"'a' + 'b'", "ab"},
        {"'Dílna ''A'''", "Dílna 'A'"},
        {"'x'#13#10'y'", "x\r\ny"},
        {"not (1 > 2) and (3 >= 3)", "True"},
        {"<MainDataSet.\"Prijmeni\">", "Novák"},
        {"MainDataSet.\"Prijmeni\" + ', ' + MainDataSet.Jmeno", "Novák, Jan"},
        {"<maindataset.\"KOD\"> * 2", "84"},
        {"IntToStr(<MainDataSet.\"Kod\">)", "42"},
        {"<S_Dilna>", "Dílna 'A'"},
        {"S_Dilna + '!'", "Dílna 'A'!"},
        {"<I_Kod>=42", "True"},
        {"<I_Kod><>42", "False"},
        {"IIF(<MainDataSet.\"Castka\">=0, '', FormatFloat('#,##0.00', <MainDataSet.\"Castka\">))", "1,234.50"},
        {"IIF(1 = 1, 'yes', 1 div 0)", "yes"},
        {"FormatDateTime('dd.mm.yyyy', <MainDataSet.\"Datum\">)", "05.03.2024"},
        {"<MainDataSet.\"Poznamka\">", ""},
        {"Length('abc') + $10", "19"},
        {"UpperCase(Copy(MainDataSet.Jmeno, 1, 2))", "JA"},
        {"Format('%s %d: %.1f', [<MainDataSet.\"Prijmeni\">, <MainDataSet.\"Kod\">, MainDataSet.Castka])", "Novák 42: 1234.5"},
        {"Format('[x]', [])", "[x]"},
        // The constants of scripts mean the same here.
        {"FloatToStrF(<MainDataSet.\"Castka\">, ffFixed, 15, 2)", "1234.50"},
        {"FloatToStrF(MainDataSet.Castka, ffNumber, 15, 1) + IntToStr(mrOk)", "1,234.51"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(evaluate(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

// A month named with its day goes with it; standing alone it is the month's own name.
TEST_F(ExpressionTest, MonthNamesFollowTheLanguage)
{
    // The defaults are shared by the whole process, so a copy is kept and put back at the end;
    // other tests expect output such as 1,234.50. A failed EXPECT_EQ does not leave the function,
    // so the restore still runs.
    const TScriptFormatSettings saved = TScriptFormatSettings::defaults();
    TScriptFormatSettings::defaults() = TScriptFormatSettings::fromLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // The fixture created the engine before the defaults changed, so the Czech settings are handed
    // to it explicitly.
    engine->setFormatSettings(TScriptFormatSettings::defaults());
    EXPECT_EQ(evaluate(QStringLiteral("FormatDateTime('mmmm yyyy', <MainDataSet.\"Datum\">)")), QStringLiteral("březen 2024"));
    EXPECT_EQ(evaluate(QStringLiteral("FormatDateTime('d. mmmm yyyy', <MainDataSet.\"Datum\">)")),
              QStringLiteral("5. března 2024"));
    TScriptFormatSettings::defaults() = saved;
}

TEST_F(ExpressionTest, NamesTheFaultAndItsColumn)
{
    // Columns count from 1. Missing input is reported where it was expected, so the three
    // characters of `1 +` give column 4, while an unclosed string points to its opening quote.
    // Unknown names point to the start of the reference, as in `2 * <Nope>` at column 5.
    const struct { const char *text; const char *message; int column; } cases[] = {
        {"1 +", "Očekáván operand", 4},
        {"(1 + 2", "Očekáváno ')'", 7},
        {"<MainDataSet.\"Kod\"", "Očekáváno '>'", 19},
        {"'abc", "Neukončený řetězec", 1},
        {"1 2", "Očekáván konec výrazu", 3},
        {"", "Prázdný výraz", 1},
        {"a ? b", "Neočekávaný znak '?'", 3},
        {"Format('%d', [1, 2)", "Očekáváno ']'", 19},
        {"SUM(1)", "Funkce SUM potřebuje výraz a název datového bandu", 1},
        {"Foo(1)", "Neznámá funkce: Foo", 1},
        {"2 * <Nope>", "Neznámá proměnná: Nope", 5},
        {"MainDataSet.\"Nope\"", "Neznámé pole: MainDataSet.\"Nope\"", 1},
        {"Other.\"Kod\"", "Neznámé pole: Other.\"Kod\"", 1},
    };
    for (const auto &c : cases) {
        // Caught by hand rather than with EXPECT_THROW, because both the message and the column
        // are checked.
        try {
            evaluate(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text << ": no error";
        } catch (const TReportExpressionError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.text;
            EXPECT_EQ(e.column(), c.column) << c.text;
        }
    }
}

TEST_F(ExpressionTest, DeepNestingIsRefusedNotOverflowed)
{
    const QString deep = QString(5000, u'(') + QStringLiteral("1") + QString(5000, u')');
    EXPECT_THROW(TReportExpression::parse(deep), TReportExpressionError);
    // Repeated unary minus nests without any brackets, so the limit has to cover it too.
    EXPECT_THROW(TReportExpression::parse(QString(5000, u'-') + QStringLiteral("1")), TReportExpressionError);
    EXPECT_NO_THROW(TReportExpression::parse(QString(50, u'(') + QStringLiteral("1") + QString(50, u')')));
    // A long chain of operands (2 MB of "1+1+...") nests as deep as it is long:
    // refused at once instead of overflowing when it is freed or evaluated.
    const QString chain = QStringLiteral("1+").repeated(1'000'000) + QStringLiteral("1");
    // The second text puts the same chain inside a function argument, where the limit must also
    // hold.
    for (const QString &text : {chain, QStringLiteral("IIF(1=1, ") + chain + QStringLiteral(", 0)")}) {
        try {
            TReportExpression::parse(text);
            ADD_FAILURE() << "parsed";
        } catch (const TReportExpressionError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Výraz je příliš hluboko vnořený"));
        }
    }
    // The limit must still leave room for long but reasonable sums: 500 additions join 501 ones.
    EXPECT_EQ(evaluate(QStringLiteral("1+").repeated(500) + QStringLiteral("1")), QStringLiteral("501"));
}

TEST(ReportTextTemplate, SplitsLiteralsAndBracketedExpressions)
{
    // Each span is a zero-based start and a length that includes both brackets. Positions count
    // QString characters, not UTF-8 bytes: `['a]b']` starts at 13 although á takes two bytes.
    // Brackets inside quotes or nested in an expression don't end the span, and an unclosed
    // bracket gives none.
    const struct { const char *text; std::vector<std::pair<int, int>> spans; } cases[] = {
        {"Strana [PAGE#]", {{7, 7}}},
        {"[a] i [b]", {{0, 3}, {6, 3}}},
        {"bez závorek", {}},
        {"otevřená [jen", {}},
        {"v uvozovkách ['a]b'] konec", {{13, 7}}},
        {"vnořené [IIF(1=1, '[x]', 'y')]", {{8, 22}}},
        {"[MainDataSet.\"a]b\"]", {{0, 19}}},
        {"[Format('%d h', [8])] celkem", {{0, 21}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TReportTextTemplate::expressionSpans(QString::fromUtf8(c.text)), c.spans) << c.text;

    // With false as the second argument, brackets are ordinary text and come back unchanged.
    TReportTextTemplate plain(QStringLiteral("[1+1] zůstane"), false);
    EXPECT_FALSE(plain.hasExpressions());
    EXPECT_EQ(plain.evaluate(TScriptFormatSettings::defaults()), QStringLiteral("[1+1] zůstane"));
    // Empty or blank brackets are not treated as expressions, so they raise no error here,
    // although parsing an empty expression on its own does.
    TReportTextTemplate empty(QStringLiteral("[] a [ ]"));
    EXPECT_FALSE(empty.hasExpressions());

    try {
        // The constructor already parses the expressions, so the error comes before any evaluate
        // call.
        TReportTextTemplate bad(QStringLiteral("Součet: [1 +]"));
        ADD_FAILURE() << "no error";
    } catch (const TReportExpressionError &e) {
        // The fault is at column 4 of `1 +`, and nine characters come before that expression,
        // hence 13.
        EXPECT_EQ(e.column(), 13); // within the whole text
    }
}

} // namespace
