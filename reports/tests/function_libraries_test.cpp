// The function libraries of report scripts, run as scripts do.
#include "GMessags.h"
#include "ReportsTestSupport.h"
#include "TConnection.h"
#include "TFRGFunctionLibraries.h"
#include "TScriptEngine.h"
#include "TSelectPeriodForm.h"

#include <QDateEdit>

namespace {

class FunctionLibrariesTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so it has to be
        // asked about here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        registerReportFunctionLibraries();
    }
    // Runs the program and answers what it wrote with WriteLn... here: the variable R.
    QString run(const QString &body)
    {
        // Each run gets a fresh engine, so script variables do not carry over from one call to the
        // next. What one script leaves for another lives in the session's settings or in the
        // database.
        TScriptEngine engine;
        // R has to be known before compiling, since the body uses it without declaring it.
        engine.addVariable(QStringLiteral("R"), QStringLiteral("String"), TScriptValue(QString()));
        engine.setSource(QStringLiteral("begin\n") + body + QStringLiteral("\nend."));
        // The compiler's message is returned as the result, so a failed comparison in a test shows
        // it.
        if (!engine.compile())
            return QStringLiteral("compile: ") + engine.errorMessage();
        engine.execute();
        return engine.variable(QStringLiteral("R")).toString();
    }
};

TEST_P(FunctionLibrariesTest, SqlFragmentsFollowTheDatabase)
{
    EXPECT_EQ(run(QStringLiteral("R := SQLStrConcatOperator;")), QStringLiteral("||"));
    // The zero date is a date, not NULL.
    const QString zero = run(QStringLiteral("R := DBDateTimeToSQLConst(0);"));
    // Day zero of TDateTime is 30 December 1899. Only the year is checked for every database; the
    // exact text is compared below when it is not Firebird.
    EXPECT_TRUE(zero.contains(QStringLiteral("1899"))) << zero.toStdString();
    if (!firebird()) {
        EXPECT_EQ(zero, QStringLiteral("'1899-12-30 00:00:00.000'"));
        EXPECT_EQ(run(QStringLiteral("R := DBDateToSQLConst(EncodeDate(2024, 2, 29));")),
                  QStringLiteral("'2024-02-29 00:00:00.000'"));
    }
    EXPECT_FALSE(run(QStringLiteral("R := SQLFuncExtractYear('Datum');")).isEmpty());
}

TEST_P(FunctionLibrariesTest, UserValuesAreKeptWhenTheyDifferFromTheDefault)
{
    EXPECT_EQ(run(QStringLiteral("R := getUserValue_Individual('Tisk', 'Kopie', 'nic');")), QStringLiteral("nic"));
    // The read above is enough to create the context, whose name gets an underscore in front.
    EXPECT_TRUE(session.settings.currentFindElement(QStringLiteral("UserReportSettings"))
                    ->currentFindElement(QStringLiteral("_Tisk")));
    run(QStringLiteral("setUserValue_Individual('Tisk', 'Barevne', True, False);"));
    // This pointer is used again after the next scripts have run, so they must change this context
    // in place and not replace it.
    const TGConfigurationContainer *context =
        session.settings.currentFindElement(QStringLiteral("UserReportSettings"))->currentFindElement(QStringLiteral("_Tisk"));
    ASSERT_TRUE(context->currentFindElement(QStringLiteral("Barevne")));
    // The value keeps its type, which lets the script below use it directly as a condition.
    EXPECT_TRUE(context->currentFindElement(QStringLiteral("Barevne"))->isBoolean());
    EXPECT_EQ(run(QStringLiteral("if getUserValue_Individual('Tisk', 'Barevne', False) then R := 'ano';")),
              QStringLiteral("ano"));
    // False equals the default given as the last argument, so the stored element is removed
    // instead of being overwritten.
    run(QStringLiteral("setUserValue_Individual('Tisk', 'Barevne', False, False);"));
    EXPECT_FALSE(context->currentFindElement(QStringLiteral("Barevne")));

    EXPECT_EQ(run(QStringLiteral("R := getUserValue('Ctx', 'Pocet', 'žádná');")), QStringLiteral("žádná"));
    run(QStringLiteral("setUserValue('Ctx', 'Pocet', 12, 0);"));
    // The value comes back as a number, so 12 + 1 gives 13.
    EXPECT_EQ(run(QStringLiteral("R := IntToStr(getUserValue('Ctx', 'Pocet', 0) + 1);")), QStringLiteral("13"));
    run(QStringLiteral("setUserValue('Ctx', 'Pocet', 0, 0);"));
    // The update has no condition and would touch every row, so a count of 0 shows that storing
    // the default 0 removed the row holding 12.
    EXPECT_EQ(session.db->execute(QStringLiteral("UPDATE SYS_BVAR_CONTEXT SET GComment = ''")), 0);
}

TEST_P(FunctionLibrariesTest, TranslatesOnlyWhileAReportSetsItsTexts)
{
    EXPECT_EQ(run(QStringLiteral("R := _('Ahoj');")), QStringLiteral("Ahoj"));
    TGConfigurationContainer translations;
    translations.currentSetString(QStringLiteral("Ahoj"), QStringLiteral("Hello"), true);
    TFRGFunctionLibrary_Translation::setTranslationContainer(&translations);
    // Ahoj has an entry and becomes Hello; Nic has none and comes back as it is.
    EXPECT_EQ(run(QStringLiteral("R := _('Ahoj') + _('Nic');")), QStringLiteral("HelloNic"));
    // The library holds a pointer to a local container, so it is cleared before that container
    // goes out of scope.
    TFRGFunctionLibrary_Translation::setTranslationContainer(nullptr);
}

TEST_P(FunctionLibrariesTest, ASavedPeriodChosenLastTimeWins)
{
    TGConfigurationContainer settings;
    // The hook answers in place of a user at the dialog, and its return value is the dialog's
    // result. It is shared by all calls and stays set until it is replaced.
    TSelectPeriodForm::execHook() = [](TSelectPeriodForm &form) {
        form.setDates(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
        return int(QDialog::Accepted);
    };
    TDateTime from = EncodeDate(2020, 1, 1), to = EncodeDate(2020, 1, 31);
    ASSERT_TRUE(TSelectPeriodForm::selectPeriod(settings, QStringLiteral("Období"), QStringLiteral("Zvolte"), from, to));
    EXPECT_EQ(from, EncodeDate(2024, 3, 1));
    // A period saved under a name and chosen: the next dialog opens with it.
    TGConfigurationContainer *list = settings.setUnSortedContext(QStringLiteral("listOfSeasons"), true);
    TGConfigurationContainer *q1 = list->setContext(QStringLiteral("Q1"), true);
    q1->currentSetDateTime(QStringLiteral("dateFrom"), EncodeDate(2024, 1, 1), true);
    q1->currentSetDateTime(QStringLiteral("dateTo"), EncodeDate(2024, 3, 31), true);
    settings.currentSetString(QStringLiteral("lastSelectedPeriod"), QStringLiteral("Q1"), true);
    // This hook sets no dates itself, so the 1 January checked below can only come from the saved
    // period Q1.
    TSelectPeriodForm::execHook() = [](TSelectPeriodForm &form) {
        EXPECT_EQ(form.selectedPeriod(), QStringLiteral("Q1"));
        return int(QDialog::Accepted);
    };
    from = EncodeDate(2020, 1, 1);
    ASSERT_TRUE(TSelectPeriodForm::selectPeriod(settings, QStringLiteral("Období"), QStringLiteral("Zvolte"), from, to));
    EXPECT_EQ(from, EncodeDate(2024, 1, 1));
    EXPECT_EQ(to, EncodeDate(2024, 3, 31));
    TSelectPeriodForm::execHook() = [](TSelectPeriodForm &) { return int(QDialog::Rejected); };
    // A marker value: a rejected dialog must leave the caller's date untouched.
    from = 1;
    EXPECT_FALSE(TSelectPeriodForm::selectPeriod(settings, QStringLiteral("O"), QStringLiteral("L"), from, to));
    EXPECT_EQ(from, 1);

    // The script function keeps its periods under the user's settings and sets its var parameters.
    TSelectPeriodForm::execHook() = [](TSelectPeriodForm &form) {
        form.setDates(EncodeDate(2023, 5, 1), EncodeDate(2023, 5, 2));
        return int(QDialog::Accepted);
    };
    // The engine is used directly because run() puts the body between begin and end, which leaves
    // no room for the var declarations needed here.
    TScriptEngine engine;
    // The script reports success by raising ok, and does so only if the call returned True and a
    // became 1 May 2023. Otherwise it ends quietly and ADD_FAILURE is reached.
    engine.setSource(QStringLiteral("var a, b: TDateTime; r: Boolean;\n"
                                    "begin a := 0; b := 0; r := SelectPeriod('Mzdy', 'Období', 'Zvolte', a, b);\n"
                                    "  if r and (a = EncodeDate(2023, 5, 1)) then raise Exception.Create('ok'); end."));
    try {
        engine.execute();
        ADD_FAILURE() << "no answer";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("ok"));
    }
    EXPECT_TRUE(session.settings.currentFindElement(QStringLiteral("FRPeriodSelectionDg"))
                    ->currentFindElement(QStringLiteral("Mzdy")));
    // Cleared so that no later test in this process gets the canned answer.
    TSelectPeriodForm::execHook() = nullptr;
}

REPORTS_DB_TEST_SUITE(FunctionLibrariesTest);

} // namespace
