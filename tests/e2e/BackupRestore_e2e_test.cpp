// Backup and restore from the database menu, as an administrator does them:
// on SQLite the firms' dialogs (the open database of a first start among the
// firms), on Firebird the dialogs of the open database; a report has run
// before the restore (its read-only connection is open), a second program
// connected refuses the restore, a stale connection row is ended from the
// roster, and the restored database keeps no connection rows of the moment
// of its backup.

#include "ProgramRun.h"

#include "ConnectionRows.h"
#include "DatabaseListFile.h"
#include "QorArchivace.h"
#include "QorDeArchivace.h"
#include "PublicVariables.h"
#include "TComputerRosterDialogForm.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDatabaseArchiveForm.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TMediumChoice.h"
#include "TReportSession.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

class BackupRestore : public ProgramRun {
protected:
    void SetUp() override
    {
        ProgramRun::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(m_archives.isValid());
        ASSERT_TRUE(startOnTestDatabase());
        takeMessages();
    }

    QString archives() const { return m_archives.path(); }

    void change(const QString &text) { module->addRecordToLog(text, QStringLiteral("Zkouška")); }
    QStringList changes()
    {
        QStringList out;
        TDataSet q(&module->connection());
        q.setSQL(QStringLiteral("select GDecription from SYS_LOG where GCategory = 'Zkouška' order by GDecription"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << q.field(0)->asString().trimmed();
        return out;
    }
    QStringList connectionRows()
    {
        QStringList out;
        for (const ConnectionRows::TRow &row : ConnectionRows::list(module->connection(), QString()))
            out << row.name;
        return out;
    }

    // A report's query on the report session's read-only connection, left
    // open as the report manager leaves its category's rows.
    std::unique_ptr<TDataSet> runReport()
    {
        auto report = std::make_unique<TDataSet>(&TReportSession::current().readOnlyConnection());
        report->setSQL(QStringLiteral("select GDecription from SYS_LOG"));
        report->open();
        report->first();
        return report;
    }

    // The menu's backup: the firms' dialog on SQLite, the open database's on Firebird.
    void backUp()
    {
        onNextModal(QString(), [this](QWidget *modal) {
            if (auto *firms = qobject_cast<TArchivaceForm *>(modal)) {
                firms->setMediumIndex(1);
                firms->EditCesta->setText(archives());
                firms->A_SelectAllExecute();
                firmsOffered.clear();
                for (int i = 0; i < firms->ChLtBFirmy->count(); ++i)
                    firmsOffered << firms->ChLtBFirmy->item(i)->text();
                firms->A_Backup->click();
            } else if (auto *open = qobject_cast<TDatabaseArchiveForm *>(modal)) {
                open->Medium->RadioHardDisk->setChecked(true);
                open->Medium->EditFile->setText(archives() + QStringLiteral("/zaloha.car"));
                open->A_Run->click();
            }
            if (modal->isVisible())
                qobject_cast<QDialog *>(modal)->reject();
        });
        ASSERT_TRUE(command(QStringLiteral("A_ZalohovaniDatabaze")));
    }

    // The menu's restore with both questions answered Yes; false when the
    // dialog stayed open (refused), which is then closed.
    bool restore()
    {
        bool restored = false;
        answers = {TMsgButton::Yes, TMsgButton::Yes};
        onNextModal(QString(), [&](QWidget *modal) {
            if (auto *firms = qobject_cast<TDearchivaceForm *>(modal)) {
                firms->setMediumIndex(1);
                firms->EditCesta->setText(archives());
                firms->A_RefreshExecute();
                for (int i = 0; i < firms->CLSeznamArchivu->count(); ++i)
                    if (firms->CLSeznamArchivu->item(i)->text() == restoredFirm)
                        firms->CLSeznamArchivu->item(i)->setCheckState(Qt::Checked);
                firms->A_Start->click();
            } else if (auto *open = qobject_cast<TDatabaseArchiveForm *>(modal)) {
                open->Medium->RadioHardDisk->setChecked(true);
                open->Medium->EditFile->setText(archives() + QStringLiteral("/zaloha.car"));
                open->A_Run->click();
            }
            restored = !modal->isVisible();
            if (!restored)
                qobject_cast<QDialog *>(modal)->reject();
        });
        EXPECT_TRUE(command(QStringLiteral("A_ObnovaDatabazeZeZalohy")));
        answers.clear();
        return restored;
    }

    // Ends a connection in the roster of connected computers.
    void endInRoster(const QString &pid)
    {
        onNextModal(QStringLiteral("ComputerRosterDialogForm"), [pid](QWidget *modal) {
            auto *roster = qobject_cast<TComputerRosterDialogForm *>(modal);
            const QList<QTreeWidgetItem *> rows = roster->LV_Computers->findItems(pid, Qt::MatchExactly, 2);
            if (rows.size() == 1) {
                roster->LV_Computers->setCurrentItem(rows.first());
                roster->A_Disconnect->trigger();
            }
            roster->A_Close->trigger();
        });
        ASSERT_TRUE(command(QStringLiteral("A_SeznamPripojenychPocitacu")));
    }

    QStringList firmsOffered;
    QString restoredFirm = QStringLiteral("data");

private:
    QTemporaryDir m_archives;
};

TEST_P(BackupRestore, TheOpenDatabaseAfterAReportWithAnotherComputerFirstRefused)
{
    change(QStringLiteral("1 před zálohou"));
    // A computer that was connected when the backup was made.
    SetPublicContextVarValue(&module->connection(), QStringLiteral("KVORIX"), ConnectionRows::kContext,
                             QStringLiteral("PC-STARY:99"), QStringLiteral("1.1.2027 8:00:00"), QStringLiteral("eva"));
    backUp();
    if (!firebird()) {
        EXPECT_EQ(firmsOffered, QStringList{QStringLiteral("data")}) << "the database of the first start";
        EXPECT_TRUE(QFileInfo::exists(archives() + QStringLiteral("/data.CAR")));
    } else {
        EXPECT_TRUE(QFileInfo::exists(archives() + QStringLiteral("/zaloha.car")));
    }
    EXPECT_TRUE(messages.contains(QStringLiteral("Zálohování databáze proběhlo úspěšně."))) << takeMessages().join(u'\n').toStdString();
    // It has long gone: on SQLite an administrator ends the row it left.
    endInRoster(QStringLiteral("99"));
    change(QStringLiteral("2 po záloze"));
    const std::unique_ptr<TDataSet> report = runReport();

    // Another program on the database: the restore is refused, nothing changes.
    std::unique_ptr<QProcess> other;
    if (firebird()) {
        other = attachAnotherProgram();
        ASSERT_TRUE(other);
    } else {
        SetPublicContextVarValue(&module->connection(), QStringLiteral("KVORIX"), ConnectionRows::kContext,
                                 QStringLiteral("PC-SKLAD:4711"), QStringLiteral("1.1.2027 9:00:00"), QStringLiteral("petr"));
    }
    takeMessages();
    EXPECT_FALSE(restore());
    const QStringList refused = takeMessages();
    EXPECT_TRUE(refused.filter(QStringLiteral("K databázi jsou připojeny další počítače")).size() == 1)
        << refused.join(u'\n').toStdString();
    EXPECT_EQ(changes(), (QStringList{QStringLiteral("1 před zálohou"), QStringLiteral("2 po záloze")}));

    // It is gone (on SQLite an administrator ends the row it left): the
    // restore goes through although a report has run, and nobody but this
    // program is listed afterwards.
    if (other) {
        other->kill();
        other->waitForFinished();
    } else {
        endInRoster(QStringLiteral("4711"));
    }
    EXPECT_TRUE(restore()) << takeMessages().join(u'\n').toStdString();
    EXPECT_TRUE(messages.contains(QStringLiteral("Obnova databáze proběhla úspěšně."))) << messages.join(u'\n').toStdString();
    ASSERT_TRUE(running());
    ASSERT_TRUE(module->connection().connected());
    EXPECT_EQ(changes(), QStringList{QStringLiteral("1 před zálohou")});
    EXPECT_EQ(connectionRows(), QStringList{ConnectionRows::ownRowName()});
    // The report's connection serves the next report.
    EXPECT_NO_THROW(runReport());
}

// A restore takes back the punches read since its backup, which no terminal
// gives again: its warning counts exactly the rows it drops, punches made
// before the backup and read after it too (a daily read brings most of them
// so), but not those the backup holds or those entered by hand; the first
// question, asked before the archive is read, names none.
TEST_P(BackupRestore, TheWarningCountsTheAttendanceTheRestoreDrops)
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto punch = [&](const QString &person, const QDateTime &when, int byHand) {
        module->connection().execute(
            QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, DatumCasOperace, KodOperace, "
                           "VlozenoManualne) values (?, ?, ?, ?, '1', ?)"),
            {person, person, QDateTime(QDate(2024, 1, 1), QTime(0, 0)), when, byHand});
    };
    const auto readRows = [&] {
        TDataSet q(&module->connection());
        q.setSQL(QStringLiteral("select count(*) from PuvodniDochazka where VlozenoManualne = 0"));
        q.open();
        return q.field(0)->asInteger();
    };
    punch(QStringLiteral("0"), now.addDays(-10), 0); // in the backup
    backUp();
    ASSERT_TRUE(messages.contains(QStringLiteral("Zálohování databáze proběhlo úspěšně."))) << messages.join(u'\n').toStdString();
    const QDateTime first = now.addDays(-3);
    const QDateTime last = QDateTime(now.date().addDays(2), QTime(16, 31));
    punch(QStringLiteral("1"), first, 0); // punched before the backup, read after it
    punch(QStringLiteral("2"), now.addSecs(-7200), 0);
    punch(QStringLiteral("3"), last, 0);
    punch(QStringLiteral("4"), last.addSecs(3600), 1); // by hand
    const int before = readRows();
    takeMessages();
    ASSERT_TRUE(restore()) << messages.join(u'\n').toStdString();
    const int dropped = before - readRows();
    EXPECT_EQ(dropped, 3);
    const QStringList asked = messages.filter(QStringLiteral("Opravdu si přejete obnovit databázi"));
    ASSERT_EQ(asked.size(), 2) << messages.join(u'\n').toStdString();
    EXPECT_FALSE(asked.first().contains(QStringLiteral("Ztraceny budou"))) << asked.first().toStdString();
    const QLocale locale;
    EXPECT_TRUE(asked.last().startsWith(QStringLiteral("Současná data"))) << asked.last().toStdString();
    EXPECT_TRUE(asked.last().contains(QStringLiteral(": %1, z doby od %2 do %3.")
                                          .arg(dropped)
                                          .arg(locale.toString(first, QLocale::ShortFormat),
                                               locale.toString(last, QLocale::ShortFormat))))
        << asked.last().toStdString();
}

// The firms' backup is that of database files.
class ListedFirmsRestore : public BackupRestore {};

TEST_P(ListedFirmsRestore, AFirmOtherThanTheOpenOneLooksAtItsConnectedComputers)
{
    // A second firm of the list: a database of the program, not the open one.
    const QString second = archives() + QStringLiteral("/druha.db");
    stop();
    ASSERT_TRUE(QFile::copy(programFolder() + QStringLiteral("/data.db"), second));
    {
        TGConfigurationContainer list;
        list.setContext(QStringLiteral("\\ListOfDatabases\\Druhá"), true)
            ->currentSetString(QStringLiteral("MDBDatabasePath"), second, true);
        list.setContext(QString(), false);
        DatabaseListFile::save(list);
    }
    ASSERT_TRUE(start());
    ASSERT_TRUE(module->connection().connected());
    restoredFirm = QStringLiteral("Druhá");
    backUp();
    EXPECT_EQ(firmsOffered, (QStringList{QStringLiteral("Druhá"), QStringLiteral("data")}));
    EXPECT_TRUE(QFileInfo::exists(archives() + QStringLiteral("/Druhá.CAR")));

    // Somebody works with the second firm: its restore is refused.
    auto other = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + second);
    other->open();
    SetPublicContextVarValue(other.get(), QStringLiteral("KVORIX"), ConnectionRows::kContext,
                             QStringLiteral("PC-SKLAD:4711"), QStringLiteral("1.1.2027 9:00:00"), QStringLiteral("petr"));
    other->execute(QStringLiteral("insert into SYS_LOG (applicationID, GTimeStamp, GTimeStampAddValue, UserName, "
                                  "GCategory, GDecription) values ('KVORIX', '2027-01-01 10:00:00.000', 0, 'X', "
                                  "'Zkouška', 'po záloze druhé')"));
    other->close();
    takeMessages();
    EXPECT_FALSE(restore());
    EXPECT_EQ(takeMessages().filter(QStringLiteral("PC-SKLAD (PID 4711)")).size(), 1);

    // Gone, the firm is restored; the open database is left as it was.
    other->open();
    other->execute(QStringLiteral("delete from SYS_VAR_CONTEXT where Name = 'PC-SKLAD:4711'"));
    other->close();
    EXPECT_TRUE(restore()) << takeMessages().join(u'\n').toStdString();
    EXPECT_TRUE(module->connection().connected());
    other->open();
    TDataSet rows(other.get());
    rows.setSQL(QStringLiteral("select count(*) from SYS_LOG where GDecription = 'po záloze druhé'"));
    rows.open();
    EXPECT_EQ(rows.field(0)->asInteger(), 0);
    rows.close();
    other->close();
}

INSTANTIATE_TEST_SUITE_P(Db, BackupRestore, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

INSTANTIATE_TEST_SUITE_P(Db, ListedFirmsRestore, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
