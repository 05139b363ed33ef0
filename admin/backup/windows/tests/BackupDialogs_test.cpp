// The backup, restore and replica dialogs offscreen: their settings, the
// medium switches, which result each button closes with, and a run of each
// dialog's work from its button.

#include "BackupTestSupport.h"
#include "DBBackup.h"
#include "DBCrRepl.h"
#include "DBRestor.h"
#include "DBSyRepl.h"
#include "QorArchivace.h"
#include "QorDeArchivace.h"
#include "SQLiteHandle.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own temporary database with one row in Osoba, a host that knows it as the
// firm "Firma", two made-up media and empty settings. The dialogs are built on these and driven by
// clicks on their buttons without being shown; questions are answered Yes unless a test puts its
// own recorder in place.
class BackupDialogsTest : public testing::Test {
protected:
    void SetUp() override
    {
        database = dir.filePath(QStringLiteral("data.db"));
        {
            // The block closes this handle before conn opens the same file.
            TSQLiteHandle db(database, TSQLiteHandle::TMode::Create);
            db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            db.exec(QStringLiteral("CREATE TABLE SYS_DDEF (applicationID varchar(15) primary key)"));
            db.exec(QStringLiteral("CREATE TABLE SYS_USR (applicationID varchar(15), UserName varchar(25), primary key "
                                   "(applicationID, UserName))"));
            db.exec(QStringLiteral("CREATE TABLE Osoba (RC varchar(10) primary key, Jmeno varchar(40))"));
            db.exec(QStringLiteral("INSERT INTO Osoba VALUES ('1', 'Jana')"));
        }
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + database);
        conn->open();
        host = std::make_unique<TestBackupHost>(*conn, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
        host->databases = {{QStringLiteral("Firma"), database, QString()}};
        // An ordinary folder stands in for the USB medium. It stays empty in the tests of the
        // firms' dialogs, where it also serves as a folder without archives.
        medium = dir.filePath(QStringLiteral("usb"));
        QDir().mkpath(medium);
        // The medium under test is the second item, so a dialog that always took the first one
        // would be found out.
        media.list = [this] { return QVector<TRemovableMedium>{{QStringLiteral("/media/jiny"), QStringLiteral("jiný")},
                                                               {medium, QStringLiteral("USB")}}; };
        // A fixed 64 MB of free space keeps the tests independent of the disk they run on.
        media.space = [](const QString &) {
            TMediumSpace s;
            s.readable = true;
            s.total = s.free = 64 * 1024 * 1024;
            return s;
        };
    }
    // Counts through a handle of its own, so the answer comes from the database file and not from
    // anything a dialog or conn holds.
    int rows()
    {
        TSQLiteHandle db(database, TSQLiteHandle::TMode::ReadOnly);
        return db.scalar(QStringLiteral("SELECT count(*) FROM Osoba")).toInt();
    }

    // Declared first so that it is destroyed last: the connection is gone before the folder with
    // its database is removed.
    QTemporaryDir dir;
    QString database, medium;
    std::unique_ptr<TConnection> conn;
    std::unique_ptr<TestBackupHost> host;
    TMediaAccess media;
    TGConfigurationContainer settings;
    MessageRecorder messages{[](const QString &) -> std::optional<bool> { return true; }};
};

} // namespace

TEST_F(BackupDialogsTest, BackupDialogKeepsItsSettingsAndRunsFromItsButton)
{
    settings.currentSetInteger(QStringLiteral("Medium"), 0, true);
    // Index 1 is the second of the fixture's media, "USB".
    settings.currentSetInteger(QStringLiteral("Drive"), 1, true);
    // Neither the folder "zalohy" nor the extension is given ready: the backup has to make the
    // folder and end up with "kopie.CAR".
    settings.currentSetString(QStringLiteral("DestinationFile"), dir.filePath(QStringLiteral("zalohy/kopie")), true);
    TBackupDatabaseForm form(nullptr, &settings, *host, media);
    EXPECT_TRUE(form.Medium->RadioDiskette->isChecked());
    EXPECT_EQ(form.Medium->ComboBoxDrive->currentText(), QStringLiteral("USB"));
    EXPECT_EQ(form.Medium->LabelDestination->text(), QStringLiteral("Mechanika"));
    // The form is never shown, so isVisible() would be false for each of its widgets; isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_TRUE(form.Medium->EditFile->isHidden());
    EXPECT_EQ(form.Medium->medium().mediumPath, medium) << "the item chosen is the medium used";

    // click() goes through the button group's signal as a user's click does; setChecked() would
    // leave the label and the combo box unchanged.
    form.Medium->RadioHardDisk->click();
    EXPECT_EQ(form.Medium->LabelDestination->text(), QStringLiteral("Cílový soubor"));
    EXPECT_TRUE(form.Medium->ComboBoxDrive->isHidden());
    form.A_Run->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("zalohy/kopie.CAR"))));
    // The test stored 0 and the run stores 1, which is the default. Reading with -1 as the
    // fallback gives -1, so the old 0 was removed and no 1 was written in its place.
    EXPECT_EQ(settings.currentGetIntegerDefault(QStringLiteral("Medium"), -1), -1) << "the default is not stored";
    // The drive is stored even though the hard disk was used, since the hidden combo box keeps its
    // index.
    EXPECT_EQ(settings.currentGetIntegerDefault(QStringLiteral("Drive"), 0), 1);

    TBackupDatabaseForm cancelled(nullptr, &settings, *host, media);
    cancelled.A_Cancel->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
}

TEST_F(BackupDialogsTest, RestoreDialogStornoAnswersCancel)
{
    settings.currentSetString(QStringLiteral("SourceFile"), dir.filePath(QStringLiteral("zaloha.CAR")), true);
    {
        // This dialog gets no settings, so its file is typed in. The name has no extension, while
        // the stored "SourceFile" names the finished archive with ".CAR".
        TBackupDatabaseForm backup(nullptr, nullptr, *host, media);
        backup.Medium->EditFile->setText(dir.filePath(QStringLiteral("zaloha")));
        backup.A_Run->click();
    }
    // From here the row exists only in the archive: rows() stays 0 as long as nothing is restored
    // and becomes 1 after a restore. The temporary handle closes at the end of the statement,
    // before a dialog needs the file.
    TSQLiteHandle(database, TSQLiteHandle::TMode::ReadWrite).exec(QStringLiteral("DELETE FROM Osoba"));

    TRestoreDatabaseForm storno(nullptr, &settings, *host, media);
    storno.A_Cancel->click();
    EXPECT_EQ(storno.result(), QDialog::Rejected);
    EXPECT_EQ(rows(), 0);

    // A recorder made later takes the questions over from the earlier ones, so this No replaces
    // the fixture's Yes.
    MessageRecorder no([](const QString &) -> std::optional<bool> { return false; });
    TRestoreDatabaseForm declined(nullptr, &settings, *host, media);
    declined.A_Run->click();
    EXPECT_NE(declined.result(), QDialog::Accepted);
    EXPECT_EQ(no.texts.size(), 1) << "the first No ends it";
    EXPECT_EQ(rows(), 0);

    // Yes to the first question, No to the warning the archive's check is
    // followed by: nothing changes.
    int answered = 0;
    // The counter is 1 at the first question, which gives Yes, and 2 at the second, which gives
    // No.
    MessageRecorder warned([&](const QString &) -> std::optional<bool> { return ++answered == 1; });
    TRestoreDatabaseForm atTheWarning(nullptr, &settings, *host, media);
    atTheWarning.A_Run->click();
    EXPECT_NE(atTheWarning.result(), QDialog::Accepted);
    // An assertion that ends the test, because last() must not be called on an empty list.
    ASSERT_EQ(warned.texts.size(), 2) << warned.texts.join(u'|').toStdString();
    EXPECT_TRUE(warned.texts.last().startsWith(QStringLiteral("Současná data budou ztracena."))) << warned.texts.last().toStdString();
    EXPECT_EQ(rows(), 0);

    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    TRestoreDatabaseForm form(nullptr, &settings, *host, media);
    EXPECT_EQ(form.Medium->RadioGroupMedium->title(), QStringLiteral(" Zdrojové médium "));
    EXPECT_EQ(form.Medium->LabelDestination->text(), QStringLiteral("Zdrojový soubor"));
    form.A_Run->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(rows(), 1);
}

TEST_F(BackupDialogsTest, AFailureLeavesTheDialogOpenWithTheError)
{
    TRestoreDatabaseForm form(nullptr, nullptr, *host, media);
    // No such file is made in the temporary folder. The fixture answers Yes, so it is the missing
    // file and not a refused question that keeps the dialog from being accepted.
    form.Medium->EditFile->setText(dir.filePath(QStringLiteral("chybi.CAR")));
    form.A_Run->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    EXPECT_TRUE(messages.saw(QStringLiteral("Chyba při otevření souboru: \"%1\" !").arg(dir.filePath(QStringLiteral("chybi.CAR")))));
}

TEST_F(BackupDialogsTest, ServerDatabasesBackUpOnTheServer)
{
    // The connection is never opened; the dialog has to recognise a server database without that.
    TConnection server(QStringLiteral("Provider=SQLOLEDB;Data Source=srv;Initial Catalog=Dochazka"));
    TestBackupHost serverHost(server, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
    // The stored settings ask for the removable medium, so the checks below show that a server
    // database overrides them with the hard disk and locks the choice.
    settings.currentSetInteger(QStringLiteral("Medium"), 0, true);
    TBackupDatabaseForm form(nullptr, &settings, serverHost, media);
    EXPECT_TRUE(form.Medium->RadioHardDisk->isChecked());
    EXPECT_FALSE(form.Medium->RadioGroupMedium->isEnabled());
    // With the hard disk chosen, RadioGroupMediumClick() hides this button only when the file
    // choice is not allowed. The edit stays, so a path can still be typed.
    EXPECT_TRUE(form.Medium->A_Select->isHidden());
    EXPECT_FALSE(form.Medium->EditFile->isHidden());
}

TEST_F(BackupDialogsTest, DataBackupDialogOfTheFirms)
{
    settings.currentSetString(QStringLiteral("directoryOfArchive"), dir.path() + QLatin1Char('/'), true);
    settings.currentSetBoolean(QStringLiteral("automaticaly_owerwrite"), true, true);
    TArchivaceForm form(nullptr, &settings, *host, media);
    // Has to end the test on failure, since item(0) of an empty list is null.
    ASSERT_EQ(form.ChLtBFirmy->count(), 1);
    EXPECT_EQ(form.ChLtBFirmy->item(0)->text(), QStringLiteral("Firma"));
    EXPECT_TRUE(form.ChBPrepisovatAutomaticky->isChecked());
    EXPECT_EQ(form.ChBPrepisovatAutomaticky->text(), QStringLiteral("Existující zálohy přepisovat automaticky bez dotazu"));
    EXPECT_TRUE(form.EditCesta->isEnabled());
    EXPECT_FALSE(form.CBMechanika->isEnabled());
    // Switching to the removable medium changes the wording of the overwrite box and disables the
    // path. The click back to the hard disk below matters for the rest: the archive is expected in
    // the folder from the settings.
    form.RadioDiskettes->click();
    EXPECT_EQ(form.ChBPrepisovatAutomaticky->text(),
              QStringLiteral("Existující data na výměnném médiu přepisovat automaticky bez dotazu"));
    EXPECT_FALSE(form.EditCesta->isEnabled());
    form.RadioHardDisk->click();

    form.A_Backup->click(); // nothing ticked: nothing done, the dialog stays
    EXPECT_NE(form.result(), QDialog::Accepted);
    form.A_SelectAll->click();
    EXPECT_EQ(form.tickedFirms(), QStringList{QStringLiteral("Firma")});
    form.A_Backup->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("Firma.CAR"))));

    // Reads the same settings, so it looks into the folder the backup has just written to and
    // lists "Firma.CAR" by the firm's name, without the extension.
    TDearchivaceForm restore(nullptr, &settings, *host, media);
    ASSERT_EQ(restore.CLSeznamArchivu->count(), 1);
    EXPECT_EQ(restore.CLSeznamArchivu->item(0)->text(), QStringLiteral("Firma"));
    EXPECT_TRUE(restore.A_Start->isEnabled());
    // This folder exists but holds no archive, so the list has to become empty and the start
    // button disabled. The test calls the handler itself after setting the text from code.
    restore.EditCesta->setText(dir.filePath(QStringLiteral("usb")));
    restore.ZmnenaNastaveniCest();
    EXPECT_EQ(restore.CLSeznamArchivu->count(), 0);
    EXPECT_FALSE(restore.A_Start->isEnabled());
    restore.A_Cancel->click();
    EXPECT_EQ(restore.result(), QDialog::Rejected);
}

TEST_F(BackupDialogsTest, ReplicaDialogs)
{
    // Nothing is stored yet, so "CreateAsMDB" falls back to true and the dialog begins with the
    // replica file.
    TCreateReplicaDialogtForm create(nullptr, &settings, *host, media);
    EXPECT_TRUE(create.RadioButtonMDBFile->isChecked());
    EXPECT_FALSE(create.Medium->isEnabled());
    // The click runs applyChoice(), which swaps the enabled halves; clicking back below restores
    // the replica file for the run.
    create.RadioButtonBakupFile->click();
    EXPECT_TRUE(create.Medium->isEnabled());
    EXPECT_FALSE(create.EditMDBFile->isEnabled());
    create.RadioButtonMDBFile->click();
    create.EditMDBFile->setText(dir.filePath(QStringLiteral("replika.mdb")));
    create.A_CreateReplica->click();
    EXPECT_EQ(create.result(), QDialog::Accepted);
    // The replica is written as "replika.db" although "replika.mdb" was entered, while the
    // settings keep the name as it was typed.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("replika.db"))));
    EXPECT_EQ(settings.currentGetStringDefault(QStringLiteral("MDBFilePath"), QString()),
              dir.filePath(QStringLiteral("replika.mdb")));

    TSynchronizeDatabaseWithReplicaDialogForm sync(nullptr, nullptr, *host, media);
    sync.ComboBoxSynchronizationType->setCurrentIndex(2);
    // Choosing the archive sets the synchronization type to "Import" and locks it; going back to
    // the replica file unlocks it again.
    sync.RadioButtonBakupFile->click();
    EXPECT_EQ(sync.ComboBoxSynchronizationType->currentText(), QStringLiteral("Import"));
    EXPECT_FALSE(sync.ComboBoxSynchronizationType->isEnabled());
    sync.RadioButtonMDBFile->click();
    EXPECT_TRUE(sync.ComboBoxSynchronizationType->isEnabled());
    sync.EditMDBFile->setText(dir.filePath(QStringLiteral("replika.db")));
    // The new row is put into the replica alone. The main database has one row, so a count of 2
    // after the run means that the row came across. The temporary handle is closed before the
    // synchronization starts.
    TSQLiteHandle(dir.filePath(QStringLiteral("replika.db")), TSQLiteHandle::TMode::ReadWrite)
        .exec(QStringLiteral("INSERT INTO Osoba VALUES ('2', 'Z repliky')"));
    sync.A_Synchronize->click();
    EXPECT_EQ(sync.result(), QDialog::Accepted);
    EXPECT_EQ(rows(), 2);
    EXPECT_TRUE(messages.saw(QStringLiteral("Synchronizace databáze proběhla v pořádku.")));
}
