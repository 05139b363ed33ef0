// The formula editor's language tables, token colours and translation between
// the Czech and the international spelling.

#include "FormulaEditorSyntax.h"

#include "Formula.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

// The round trip is not the identity: the lower case "zaokrouhlit" becomes ROUND and comes back as
// ZAOKROUHLIT, so the second expectation differs from the input. The variable Cena, the semicolons
// and the spacing pass through unchanged.
TEST(FormulaEditorSyntax, TranslationBothWays)
{
    const QString czech = QStringLiteral("KDYZ(x > 0; A(y = 1; z = 2); 0) + zaokrouhlit(Cena;2)");
    const QString international = TranslateFormula(czech, true);
    EXPECT_EQ(international, QStringLiteral("IF(x > 0; AND(y = 1; z = 2); 0) + ROUND(Cena;2)"));
    EXPECT_EQ(TranslateFormula(international, false), QStringLiteral("KDYZ(x > 0; A(y = 1; z = 2); 0) + ZAOKROUHLIT(Cena;2)"));
}

TEST(FormulaEditorSyntax, TokenClassesAndColours)
{
    const auto isVariable = [](const QString &w) { return w.compare(QLatin1String("Cena"), Qt::CaseInsensitive) == 0; };
    struct Case {
        const char *formula;
        bool czech;
        // Spaces are tokens too: in "x AND y" index 1 is the space and index 2 the operator. In
        // the bracket cases indexes 0 to 5 open and index 6 closes the sixth level, so it shares
        // that level's green.
        int token; // index of the token checked
        int tokenClass;
        QColor color;
    } cases[] = {
        {"x AND y", true, 2, 13, Qt::black},           // not a conjunction in Czech
        {"x and y", false, 2, 5, QColor(0xFF, 0x00, 0xFF)},
        {"sql", true, 0, 13, Qt::black},               // only upper case is a sub-query
        {"SQL(select 1)SQLEND", true, 2, 11, Qt::black},
        {"SQL(select 1)SQLEND", true, 6, 10, QColor(0x80, 0x00, 0x80)},
        {"cena >= 1,5", true, 0, 6, Qt::black},
        {"cena >= 1,5", true, 2, 0, QColor(0x00, 0x00, 0xFF)},
        {"cena >= 1,5", true, 4, 8, QColor(0x00, 0x80, 0x80)},
        {"1.2.3", true, 0, 13, Qt::black},
        {"suma(1)", true, 0, 7, QColor(0x00, 0x00, 0x80)},
        {"a) + b", true, 1, 3, QColor(0xFF, 0x00, 0x00)}, // closing without opening
        {"(((((()))))) ", true, 4, 2, QColor(0x00, 0x00, 0x00)}, // fifth level black
        {"(((((()))))) ", true, 5, 2, QColor(0x00, 0x80, 0x00)}, // sixth green again
        {"(((((()))))) ", true, 6, 3, QColor(0x00, 0x80, 0x00)},
    };
    for (const Case &c : cases) {
        const auto tokens = BuildFormulaTokens(QString::fromUtf8(c.formula), c.czech, isVariable);
        SCOPED_TRACE(c.formula);
        // Guards the indexing below; being fatal, it ends the whole test, and later cases do not
        // run.
        ASSERT_GT(tokens.size(), c.token);
        EXPECT_EQ(tokens[c.token].tokenClass, c.tokenClass) << qPrintable(tokens[c.token].text);
        EXPECT_EQ(tokens[c.token].color, c.color) << qPrintable(tokens[c.token].text);
    }
    const auto tokens = BuildFormulaTokens(QStringLiteral("a >= b"), true, {});
    ASSERT_EQ(tokens.size(), 5);
    // The end is exclusive: ">=" fills positions 2 and 3, so its token runs from 2 to 4.
    EXPECT_EQ(tokens[2].start, 2);
    EXPECT_EQ(tokens[2].end, 4);
}

// A function inserted from the table with its pattern parses once its
// placeholders are filled, the date increments included.
TEST(FormulaEditorSyntax, InsertedPatternsUseTheLanguagesSeparator)
{
    for (const TFunctionDescription &f : FormulaFunctions()) {
        // A case puts "of" before its parenthesis and separates labels with commas, so the two
        // pattern checks below do not suit it.
        if (f.czech == u"CASE")
            continue;
        SCOPED_TRACE(qPrintable(f.czech));
        EXPECT_FALSE(f.pattern.contains(u',')) << qPrintable(f.pattern);
        // The caret lands just behind the opening parenthesis: a four-letter name inserted at 10
        // gives 10 + 4 + 1 = 15.
        EXPECT_EQ(FunctionInsertCaret(10, f, true), 10 + f.czech.size() + 1);
        EXPECT_EQ(f.pattern.at(0), u'(');
    }
    TExpressionEvaluator evaluator;
    // The variable must exist before parsing, because setExpression already rejects unknown names.
    evaluator.getVariables().addVariable(QStringLiteral("d"), QString(), QDate(2024, 1, 31), nullptr);
    for (const char *formula : {"INCDAY(d; 1)", "INCMONTH(d; 1)", "INCYEAR(d; 1)"}) {
        EXPECT_NO_THROW(evaluator.setExpression(QString::fromLatin1(formula))) << formula;
    }
}

} // namespace
