// The raw attendance list offscreen: the filter panel drives the list and
// keeps its choices, the history file of the listed rows, and the shipped
// attendance report over it.
#include "AppWindowsFixture.h"

#include "TCSB_PuvDochazka.h"
#include "TExportDefinitionEditing.h"
#include "TField.h"
#include "TGConfigurationContainer.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TPreparedReport.h"
#include "TTab_FastReport_Generator.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QTimeEdit>

namespace {

// Seeds one person and five punches before a test runs. The tests open the list through openList
// and read its stored choices through listSettings; both name the same settings context, so a
// second window sees what the first one left there.
class RawAttendanceWindowTest : public AppWindowsTest {
protected:
    void SetUp() override
    {
        AppWindowsTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from the base's function, so it
        // is tested here before conn is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('1', 'Jan', 'Novák')"));
        // The times sit on both sides of a range from 6:00 to 14:00: 5:59 and 14:01 fall outside,
        // 6:00 and 14:00 are its very ends. The punch at 10:00 belongs to RC 9, which has no row
        // in Osoba, so a time filter keeps it and a person filter drops it.
        struct Row {
            const char *rc;
            int hour, minute;
            const char *operation;
        } rows[] = {{"1", 5, 59, "P"}, {"1", 6, 0, "P"}, {"1", 14, 0, "O"}, {"1", 14, 1, "O"}, {"9", 10, 0, "P"}};
        for (const Row &r : rows)
            conn->execute(QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, "
                                         "KodOperace, Terminal, Karta, VlozenoManualne) values (:rc, :oc, :dn, :t, "
                                         ":op, '01', '777', 0)"),
                          {QLatin1String(r.rc), QLatin1String(r.rc), wallClockDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                           wallClockDateTime(QDate(2025, 3, 1), QTime(r.hour, r.minute)), QLatin1String(r.operation)});
    }
    TCSB_PuvDochazka *openList()
    {
        return createForm<TCSB_PuvDochazka>(nullptr, settings.setContext(QStringLiteral("TCSB_PuvDochazka"), true));
    }
    TGConfigurationContainer *listSettings() { return settings.setContext(QStringLiteral("TCSB_PuvDochazka"), true); }
    // Selects an entry by its stored key, not by its text. setCurrentIndex does not emit
    // activated, which Qt keeps for a user's choice, so the signal is emitted by hand. A key that
    // is not found ends only this function, not the calling test.
    static void choose(QComboBox *box, const QString &key)
    {
        const int index = box->findData(key, Qt::UserRole);
        ASSERT_GE(index, 0) << key.toStdString();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
};

TEST_P(RawAttendanceWindowTest, FilterPanelDrivesTheListAndKeepsItsChoices)
{
    // Held by a pointer so that the window can be destroyed in mid-test and a second one opened on
    // the same settings.
    std::unique_ptr<TCSB_PuvDochazka> list(openList());
    // Every record, also the one whose person is gone.
    EXPECT_EQ(list->recordCount(), 5);
    EXPECT_EQ(list->CB_QF_JenOsoba->palette().color(QPalette::WindowText), QColor(0x80, 0x80, 0x80));

    list->DTP_QF_DatumOd->setDate(QDate(2025, 3, 1));
    list->DTP_CasOd->setTime(QTime(6, 0));
    list->DTP_QF_DatumDo->setDate(QDate(2025, 3, 1));
    list->DTP_CasDo->setTime(QTime(14, 0));
    EXPECT_EQ(list->recordCount(), 5); // the box is off
    // click() acts as the user does, emitting clicked as well as toggling the box. The range then
    // drops 5:59 and 14:01, leaving 6:00, 14:00 and the 10:00 punch of RC 9.
    list->CB_QF_JenDatumCasOdDo->click();
    // Both ends included.
    EXPECT_EQ(list->recordCount(), 3);
    EXPECT_EQ(list->L_QF_do->palette().color(QPalette::WindowText), QColor(Qt::black));

    // The person look-up shows "Prijmeni Jmeno" by the database's own concatenation.
    EXPECT_EQ(list->DBLCB_QF_Osoba->itemText(0), "Novák Jan");
    choose(list->DBLCB_QF_Osoba, QStringLiteral("1"));
    // RC 9 goes out, which leaves person 1 at 6:00 with P and at 14:00 with O.
    list->CB_QF_JenOsoba->click();
    EXPECT_EQ(list->recordCount(), 2);
    EXPECT_EQ(list->CB_QF_JenOsoba->palette().color(QPalette::WindowText), QColor(Qt::black));
    choose(list->DBLCB_QF_Operace, QStringLiteral("O"));
    // Of those two only the 14:00 punch carries O.
    list->CB_QF_JenOperace->click();
    EXPECT_EQ(list->recordCount(), 1);
    // Another operation while the box is on filters at once.
    choose(list->DBLCB_QF_Operace, QStringLiteral("P"));
    // The count is 1 for O and for P alike, so it cannot show that the filter moved; the operation
    // code of the row read next does.
    EXPECT_EQ(list->recordCount(), 1);
    EXPECT_EQ(list->GetDataSet()->fieldByName("KodOperace").asString().trimmed(), "P");
    // The picture is taken only on request and with the operation filter off. The second click
    // turns it on again, so the checks below meet the same state with or without the picture.
    if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR")) {
        list->CB_QF_JenOperace->click();
        list->resize(1150, 420);
        list->show();
        list->grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/raw_attendance.png"));
        list->CB_QF_JenOperace->click();
    }

    // Read while the window is still open: the choices must reach the settings as they are made,
    // not only when it closes.
    TGConfigurationContainer *stored = listSettings();
    EXPECT_TRUE(stored->getBooleanDefault(QStringLiteral("QF_JenOsoba"), false));
    EXPECT_EQ(stored->getStringDefault(QStringLiteral("QF_Operace"), QString()), "P");
    list.reset();

    std::unique_ptr<TCSB_PuvDochazka> again(openList());
    EXPECT_TRUE(again->CB_QF_JenDatumCasOdDo->isChecked());
    EXPECT_EQ(again->DTP_CasOd->time(), QTime(6, 0));
    EXPECT_EQ(again->DBLCB_QF_Operace->currentData(Qt::UserRole).toString(), "P");
    // The restored filters also apply at opening: the time range, person 1 and operation P
    // together leave the 6:00 punch.
    EXPECT_EQ(again->recordCount(), 1);
    // Dates left on today are not kept: the next day opens on its own date.
    again->DTP_QF_DatumOd->setDate(QDate::currentDate());
    // A negative index means that the key is absent, not that it holds an empty value.
    EXPECT_LT(listSettings()->indexOf(QStringLiteral("QF_DatumOd")), 0);
}

TEST_P(RawAttendanceWindowTest, HistoryFileHoldsTheListedRows)
{
    std::unique_ptr<TCSB_PuvDochazka> list(openList());
    choose(list->DBLCB_QF_Operace, QStringLiteral("O"));
    list->CB_QF_JenOperace->click();
    // No time range is set here, so both O punches are listed, 14:00 and 14:01.
    ASSERT_EQ(list->recordCount(), 2);
    const QString fileName = files.filePath(QStringLiteral("historie.txt"));
    // The window gets its file name from this function, so the test answers with a path in its own
    // directory.
    list->askFileName = [&] { return fileName; };
    list->A_GenerovaniSouboruProTerminal->trigger();
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A listed row makes one line of terminal, card, date, operation and time. There is no
    // heading, and the last line ends with CR LF too. The P punches are missing because the file
    // follows the filter.
    EXPECT_EQ(file.readAll(), QByteArray("01,777,20250301,O,14:00:00\r\n01,777,20250301,O,14:01:00\r\n"));
    ASSERT_EQ(captured.texts.size(), 1);
    EXPECT_EQ(captured.texts[0], QStringLiteral("Soubor historie operací: \"%1\" vygenerován úspěšně.").arg(fileName));

    // An existing file is kept when the question is answered No.
    captured.answer = TMsgButton::No;
    file.close();
    // The generated file gives way to one with known content, so that any overwriting would show.
    QFile::remove(fileName);
    QFile old(fileName);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    list->A_GenerovaniSouboruProTerminal->trigger();
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST_P(RawAttendanceWindowTest, PersonLookUpOffersOnlyThePersonsOfTheUsersRestriction)
{
    // Adamová lies inside the range A..M and Novák outside it, so one person of each kind exists.
    conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno, Prijmeni) values ('2', 'Eva', 'Adamová')"));
    std::vector<std::pair<QString, QVariant>> rights{{QStringLiteral("Osoba|Prijmeni|__RESTRICTION__"), QStringLiteral("A..M")}};
    for (const char *table : {"PuvodniDochazka", "Osoba", "OperaceDochazky", "S_AnoNe"})
        rights.emplace_back(QLatin1String(table) + QStringLiteral("|__READ__"), true);
    for (const char *column : {"PuvodniDochazka|RC", "PuvodniDochazka|KodOperace", "Osoba|Jmeno", "Osoba|Prijmeni"})
        rights.emplace_back(QLatin1String(column) + QStringLiteral("|__READ__"), true);
    // The log-in comes before the list is opened, so that its look-ups and rows are read under
    // these rights.
    logInUser(rights);

    std::unique_ptr<TCSB_PuvDochazka> list(openList());
    QStringList offered;
    for (int i = 0; i < list->DBLCB_QF_Osoba->count(); ++i)
        offered << list->DBLCB_QF_Osoba->itemData(i, Qt::UserRole).toString().trimmed();
    EXPECT_EQ(offered, QStringList{QStringLiteral("2")}) << "Novák lies outside A..M";
    // The list reads the persons through the restriction too: a record of a
    // person outside it keeps its place without his name.
    TDataSet &rows = *list->GetDataSet();
    // The name is empty in all rows for two reasons: Novák of RC 1 is outside the restriction, and
    // RC 9 has no person at all.
    for (rows.first(); !rows.eof(); rows.next())
        EXPECT_EQ(rows.fieldByName("Prijmeni").asString().trimmed(), QString());
    // The count is compared with the whole table, so the restriction on persons may not drop a
    // single punch.
    EXPECT_EQ(list->recordCount(), count("PuvodniDochazka", "1 = 1", {}));
}

TEST_P(RawAttendanceWindowTest, TheAttendanceReportPrintsTheCodeOfAnOperationWithoutAName)
{
    // "B" is named with nothing, "X" not at all.
    conn->execute(QStringLiteral("insert into OperaceDochazky (Kod, Popis, PopisProDochazku) values ('B', '', '')"));
    // B has a row in OperaceDochazky with blank names and X has no row, two different ways to lack
    // a name. The minutes 8:00 and 8:01 keep their punches apart.
    for (const char *operation : {"B", "X"})
        conn->execute(QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, "
                                     "KodOperace, Terminal, Karta, VlozenoManualne) values ('1', '1', :dn, :t, :op, "
                                     "'01', '777', 0)"),
                      {wallClockDateTime(QDate(2025, 1, 1), QTime(0, 0)),
                       wallClockDateTime(QDate(2025, 3, 2), QTime(8, *operation == 'B' ? 0 : 1)),
                       QLatin1String(operation)});
    std::unique_ptr<TCSB_PuvDochazka> list(openList());
    TGConfigurationContainer rdf;
    rdf.loadFromFile(QStringLiteral(KVORIX_BUILD_PROGRAM_DIR "/kvorix.rdf"));
    // A reference into rdf, which therefore has to outlive the report builder.
    TGConfigurationContainer &report = *rdf.currentFindElement(QStringLiteral("FormReports"))
                                            ->currentFindElement(QStringLiteral("TCSB_PuvDochazka"))
                                            ->currentFindElement(QStringLiteral("Přehled docházky"))
                                            ->currentFindElement(QStringLiteral("ReportSetting"));
    TTab_FastReport_Generator builder(*list->GetDataSet(), QStringLiteral("Přehled docházky"), report, nullptr, false,
                                      nullptr, QString(), false);
    const QStringList texts = builder.prepare()->plainText().split(u'\n');
    // contains compares whole lines, so B and X must each stand alone on a line of the report; a
    // letter inside a longer word does not count.
    for (const char *operation : {"Příchod", "Odchod", "B", "X"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(operation))) << operation;
}

// ">>" in the list's export definition takes every field once, each by its
// label: the operation's name, an expression of the statement, stays one
// field when the list opens, not a data field beside a computed one.
TEST_P(RawAttendanceWindowTest, TheExportDefinitionTakesEveryFieldOnceByItsLabel)
{
    std::unique_ptr<TCSB_PuvDochazka> list(openList());
    QStringList names;
    for (int i = 0; i < list->GetDataSet()->fieldCount(); ++i)
        names << list->GetDataSet()->field(i)->fieldName();
    auto definition = TGConfigurationContainer::Create();
    definition->setIsUnSortedContainer(true);
    TExportDefinitionEditing editing(*definition, *list->GetDataSet(), true);
    // removeDuplicates answers how many entries it removed, so zero means that no field name
    // occurs twice.
    EXPECT_EQ(names.removeDuplicates(), 0) << "the operation's name is one field, computed by the statement";
    ASSERT_NO_THROW(editing.addAllFields());
    QStringList labels;
    for (const auto &entry : editing.chosen())
        labels << entry.label;
    // Nothing may be left to choose once all fields are taken; the labels below then show under
    // which name each one went.
    EXPECT_TRUE(editing.available().isEmpty());
    EXPECT_TRUE(labels.contains(QStringLiteral("Operace"))) << labels.join(u',').toStdString();
    EXPECT_FALSE(labels.contains(QStringLiteral("OperacePopis"))) << labels.join(u',').toStdString();
    EXPECT_EQ(labels.removeDuplicates(), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, RawAttendanceWindowTest, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
