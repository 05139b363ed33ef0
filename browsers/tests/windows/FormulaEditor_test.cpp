// The formula editor window: inserted functions and brackets put the caret
// inside, the language switch translates the formula, an unparsable formula
// keeps the window open with the position, OK gives the edited text back.

#include "TFormulaEditorForm.h"

#include "Formula.h"
#include "GMessags.h"

#include <QRadioButton>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

TEST(FormulaEditorWindow, InsertTranslateAndTest)
{
    TFormulaEditorForm form(nullptr, nullptr);
    form.AddVariable(QStringLiteral("Cena"), QStringLiteral("Cena zboží"));
    form.insertText(QStringLiteral("INCDAY(datum; počet_dnů)"), 7);
    EXPECT_EQ(form.edit()->textCursor().position(), 7);
    form.setFormula(QStringLiteral("KDYZ(A(Cena > 0; Cena < 2); 1; 0)"));
    form.setInternational(true);
    EXPECT_EQ(form.formula(), QStringLiteral("IF(AND(Cena > 0; Cena < 2); 1; 0)"));
    EXPECT_NO_THROW(form.testFormula());
    form.setInternational(false);
    EXPECT_EQ(form.formula(), QStringLiteral("KDYZ(A(Cena > 0; Cena < 2); 1; 0)"));

    form.setFormula(QStringLiteral("Cena > (1"));
    try {
        form.testFormula();
        ADD_FAILURE() << "parsed";
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Výraz je chybný. Pozice: "))) << e.what();
    }
    if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR")) {
        form.setFormula(QStringLiteral("KDYZ(Cena >= 10,5; ZAOKROUHLIT(Cena * 1,21; 2); SQL(select 1)SQLEND)"));
        form.show();
        form.grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/formula_editor.png"));
    }
}

} // namespace
