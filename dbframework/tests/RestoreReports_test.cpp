// Restoring the shipped reports and scripts: the same file twice gives the
// same rows, what users changed stays, and nothing of theirs goes unnamed.

#include "QtPrinters.h"
#include "RestructuringFixture.h"

#include <QSqlQuery>

namespace {

// Builds a reports file in memory, saves it to disk, has the database structure restore it, and
// compares the SYS_ tables, the returned notes and the log with literal rows. The fixture's
// SetUp() must first bring the database to the definition's structure; restore() then feeds one
// file version after another to the same structure object. Each test takes its files from
// reportsFile(), and the stamp decides how a file relates to what was restored before. A TDateTime
// counts days, so this stamp plus 1 is a file one day newer and minus 1 one a day older.
const TDateTime kReportsStamp = EncodeDate(2026, 3, 1);

// A reports file with a category of two reports, a fixed category, a list
// report and a script.
std::unique_ptr<TGConfigurationContainer> reportsFile(TDateTime stamp)
{
    auto file = std::make_unique<TGConfigurationContainer>();
    TGConfigurationContainer &rdf = *file;
    rdf.currentSetString(QStringLiteral("ApplicationID"), QStringLiteral("KVORIX"), true);
    rdf.currentSetString(QStringLiteral("ApplicationTitle"), QStringLiteral("Kvorix"), true);
    rdf.currentSetDateTime(QStringLiteral("VersionTimeStamp"), stamp, true);
    // Each path is given in full from the root, and true creates the levels that don't exist yet.
    // Writes strings only, so the integer and boolean values below need calls of their own.
    const auto set = [&](const QString &path, const QString &key, const QString &value) {
        rdf.setContext(path, true)->currentSetString(key, value, true);
    };
    TGConfigurationContainer *manager = rdf.setContext(QStringLiteral("ReportManagerStructure\\Hlavni"), true);
    manager->currentSetInteger(QStringLiteral("ManagerNumber"), 1, true);
    const QString osoby = QStringLiteral("ReportManagerStructure\\Hlavni\\Categories\\Osoby");
    set(osoby, QStringLiteral("CategoryTitle"), QStringLiteral("Osoby"));
    set(osoby + QStringLiteral("\\Contents"), QStringLiteral("Filtr"), QStringLiteral("vše"));
    set(osoby + QStringLiteral("\\Reports\\Seznam"), QStringLiteral("ReportTitle"), QStringLiteral("Seznam osob"));
    set(osoby + QStringLiteral("\\Reports\\Seznam\\Contents"), QStringLiteral("Sablona"), QStringLiteral("<report/>"));
    set(osoby + QStringLiteral("\\Reports\\Karty"), QStringLiteral("ReportTitle"), QStringLiteral("Karty osob"));
    set(osoby + QStringLiteral("\\Reports\\Karty\\Contents"), QStringLiteral("Sablona"), QStringLiteral("<karty/>"));
    // Unlike Osoby, this category gets no Contents of its own, only its report does. That is the
    // one row with a null CategoryCCF which the first test counts.
    const QString fixed = QStringLiteral("ReportManagerStructure\\Hlavni\\Categories\\Pevna");
    set(fixed, QStringLiteral("CategoryTitle"), QStringLiteral("Pevná"));
    rdf.setContext(fixed, false)->currentSetBoolean(QStringLiteral("Fixed"), true, true);
    set(fixed + QStringLiteral("\\Reports\\Denni\\Contents"), QStringLiteral("Sablona"), QStringLiteral("<den/>"));
    set(fixed + QStringLiteral("\\Reports\\Denni"), QStringLiteral("ReportTitle"), QStringLiteral("Denní"));
    set(QStringLiteral("FormReports\\TB_Osoba\\Tisk"), QStringLiteral("ReportTypeCode"), QStringLiteral("LIST"));
    // The one GPublic set in the file: the list report is expected with GPublic 1, the categories
    // with 0.
    rdf.setContext(QStringLiteral("FormReports\\TB_Osoba\\Tisk"), false)->currentSetInteger(QStringLiteral("GPublic"), 1, true);
    set(QStringLiteral("Scripts\\Import\\Nacti"), QStringLiteral("Comment"), QStringLiteral("Načte osoby"));
    set(QStringLiteral("Scripts\\Import\\Nacti"), QStringLiteral("Source"), QStringLiteral("begin end."));
    // The calls above leave the container positioned at the script; hand it over standing at the
    // root again.
    rdf.setContext(QString(), false);
    return file;
}

class RestoreReports : public RestructuringTest {
protected:
    void SetUp() override
    {
        RestructuringTest::SetUp();
        // A skip or fatal failure in the base SetUp() only returns from that function, so it has
        // to be checked here before conn is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        TestDefinition v1 = smallDefinition(kReportsStamp);
        v1.save(path(QStringLiteral("v1.sdf")));
        // The definition must be saved before this line. kvorix.rdf doesn't exist yet; restore()
        // writes it later under this same path.
        s = structure(path(QStringLiteral("v1.sdf")), path(QStringLiteral("kvorix.rdf")));
        s->restructureDatabase(conn.get(), QStringLiteral("TESTER"), 1, true, true, false);
    }

    // Overwrites the one file that s was pointed to, so consecutive calls act like consecutive
    // deliveries to the same database. The result is the list of notes for the user, empty when
    // there is nothing to report. The last argument makes a missing file an error, as the last
    // test shows.
    QStringList restore(TGConfigurationContainer &rdf)
    {
        rdf.saveToFile(path(QStringLiteral("kvorix.rdf")));
        return s->restoreReportsAndScripts(conn.get(), QStringLiteral("TESTER"), true);
    }

    // A snapshot of the four restored tables, each sorted by name, so that two snapshots can be
    // compared whatever order the rows were written in.
    QStringList all()
    {
        return rows(QStringLiteral("SYS_RMRC"), QStringLiteral("CategoryName"))
               + rows(QStringLiteral("SYS_RMRE"), QStringLiteral("CategoryName, ReportName"))
               + rows(QStringLiteral("SYS_RPT"), QStringLiteral("ReportName"))
               + rows(QStringLiteral("SYS_SCR"), QStringLiteral("ScriptName"));
    }

    std::unique_ptr<TDBStructure> s;
};

TEST_P(RestoreReports, TheSameFileTwiceGivesTheSameRows)
{
    auto rdf = reportsFile(kReportsStamp);
    EXPECT_TRUE(restore(*rdf).isEmpty());
    const QStringList first = all();
    // Values are joined by | in the order of the listed columns: in "Pevna|Pevná|¤|1|0|0|1" the
    // final 1 is GFixed, from the file's Fixed flag.
    EXPECT_EQ(rows(QStringLiteral("SYS_RMRC"), QStringLiteral("CategoryName"),
                   {"CategoryName", "CategoryTitle", "OwnerName", "GSystem", "GPublic", "GModified", "GFixed"}),
              (QStringList{"Osoby|Osoby|¤|1|0|0|0", "Pevna|Pevná|¤|1|0|0|1"}));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_RMRC where CategoryCCF is null")).toInt(), 1);
    // Sorted by ReportName alone, so Denni of Pevna comes before both reports of Osoby.
    EXPECT_EQ(rows(QStringLiteral("SYS_RMRE"), QStringLiteral("ReportName"), {"CategoryName", "ReportName", "ReportTitle", "GSystem"}),
              (QStringList{"Pevna|Denni|Denní|1", "Osoby|Karty|Karty osob|1", "Osoby|Seznam|Seznam osob|1"}));
    EXPECT_EQ(rows(QStringLiteral("SYS_RPT"), QStringLiteral("ReportName"),
                   {"UserName", "BrowserClassName", "ReportName", "TypeCode", "GPublic", "GSystem", "GModified"}),
              QStringList{"¤|TB_Osoba|Tisk|LIST|1|1|0"});
    EXPECT_EQ(rows(QStringLiteral("SYS_SCR"), QStringLiteral("ScriptName"), {"ScriptCategoryName", "ScriptName", "GComment"}),
              QStringList{"Import|Nacti|Načte osoby"});

    restore(*rdf);
    EXPECT_EQ(all(), first);
    // A restore that changes no row is logged too: two calls, two log rows.
    EXPECT_EQ(logRows(QStringLiteral("Obnova sestav/skriptů")), 2);
    s->loadFromDatabase();
    EXPECT_DOUBLE_EQ(s->reportsVersionTimeStamp(), kReportsStamp);
}

TEST_P(RestoreReports, WhatUsersChangedStaysAndIsNamed)
{
    auto rdf = reportsFile(kReportsStamp);
    restore(*rdf);
    // A user changed the shipped list report, and keeps two scripts of his own
    // under the names the next file ships.
    conn->execute(QStringLiteral("update SYS_RPT set GModified = 1, TypeCode = 'MOJE' where ReportName = 'Tisk'"));
    // "Novy" collides with the script the next file ships, and "Novy_" occupies a name close to
    // it. The renamed row must avoid both, hence "Novy_2" below. GSystem 0 marks the rows as the
    // user's.
    for (const char *name : {"Novy", "Novy_"})
        conn->execute(QStringLiteral("insert into SYS_SCR (applicationID, ScriptCategoryName, ScriptName, GSystem, "
                                     "GComment) values ('KVORIX', 'Import', ?, 0, 'můj')"),
                      {QString::fromLatin1(name)});
    auto next = reportsFile(kReportsStamp + 1);
    next->setContext(QStringLiteral("Scripts\\Import\\Novy"), true)->currentSetString(QStringLiteral("Comment"),
                                                                                    QStringLiteral("dodaný"), true);
    next->setContext(QString(), false);
    const QStringList notes = restore(*next);
    // Asserted rather than expected, because the lines below index both notes. The form report's
    // note comes before the script's.
    ASSERT_EQ(notes.size(), 2);
    EXPECT_TRUE(notes[0].startsWith(QStringLiteral("Formulářová sestava \"Tisk\" formuláře \"TB_Osoba\": ponechána")));
    EXPECT_EQ(notes[1], QStringLiteral("Skript \"Novy\" v kategorii \"Import\": záznam uživatele se stejným názvem byl "
                                       "přejmenován na \"Novy_2\"."));
    EXPECT_EQ(rows(QStringLiteral("SYS_RPT"), QStringLiteral("ReportName"), {"TypeCode", "GModified"}),
              QStringList{"MOJE|1"});
    // The shipped script takes the name "Novy" with GSystem 1, while the user's row keeps its
    // comment and GSystem 0 under the new name.
    EXPECT_EQ(rows(QStringLiteral("SYS_SCR"), QStringLiteral("ScriptName"), {"ScriptName", "GSystem", "GComment"}),
              (QStringList{"Nacti|1|Načte osoby", "Novy|1|dodaný", "Novy_|0|můj", "Novy_2|0|můj"}));
    // The event log names both.
    QSqlQuery q(conn->database());
    q.exec(QStringLiteral("select GComment from SYS_LOG where GDecription = 'Obnova sestav/skriptů'"));
    QString comments;
    // Both restores left a log row under this description, so the comments are gathered from all
    // of them and the check doesn't depend on row order.
    while (q.next())
        comments += q.value(0).toString();
    EXPECT_TRUE(comments.contains(QStringLiteral("přejmenován na \"Novy_2\"")));

    // Again: the shipped script is replaced, the renamed ones stay as they are.
    restore(*next);
    // "Novy" is now a shipped row, so the name no longer collides with a user's; another rename
    // would show as a fifth row.
    EXPECT_EQ(rows(QStringLiteral("SYS_SCR"), QStringLiteral("ScriptName"), {"ScriptName", "GSystem", "GComment"}),
              (QStringList{"Nacti|1|Načte osoby", "Novy|1|dodaný", "Novy_|0|můj", "Novy_2|0|můj"}));
}

TEST_P(RestoreReports, RefusedAndMissingFiles)
{
    auto rdf = reportsFile(kReportsStamp);
    restore(*rdf);
    const QStringList before = all();
    auto older = reportsFile(kReportsStamp - 1);
    // Caught by hand instead of with EXPECT_THROW because the message is checked too;
    // ADD_FAILURE() reports a restore that didn't throw.
    try {
        restore(*older);
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Sestavy a skripty nelze obnovit.")));
    }
    EXPECT_EQ(all(), before);
    // The refusal leaves the restored rows alone but still writes its own log row.
    EXPECT_EQ(logRows(QStringLiteral("Chyba při obnově sestav/skriptů")), 1);

    // Nothing writes chybi.rdf. The calls below go to s directly, since restore() would only save
    // kvorix.rdf. With false the missing file gives an empty list and the error count stays at 1;
    // with true it throws and the count rises to 2.
    s->setDefinitionFiles(path(QStringLiteral("v1.sdf")), path(QStringLiteral("chybi.rdf")));
    EXPECT_TRUE(s->restoreReportsAndScripts(conn.get(), QStringLiteral("TESTER"), false).isEmpty());
    EXPECT_EQ(logRows(QStringLiteral("Chyba při obnově sestav/skriptů")), 1);
    EXPECT_THROW(s->restoreReportsAndScripts(conn.get(), QStringLiteral("TESTER"), true), TGException);
    EXPECT_EQ(logRows(QStringLiteral("Chyba při obnově sestav/skriptů")), 2);
}

// Runs each of the three tests once per backend, six runs in all.
INSTANTIATE_TEST_SUITE_P(Db, RestoreReports, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
