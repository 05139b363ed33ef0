// A file dialog opened in the database's folder, then a second program
// reading the database: the program keeps its locks on the database file,
// so the second one neither check-points nor removes the journal under it,
// and every change the program saves afterwards stays visible and durable.

#include "ProgramRun.h"

#include "TMainDataModule.h"
#include "TMainWindow_SK.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QProcess>

namespace {

class DatabaseFileLocks : public ProgramRun {
protected:
    // What the second program reads of the database, or its error.
    QStringList secondProgram(const QString &database, const QString &query)
    {
        QProcess second;
        second.start(QStringLiteral(KVORIX_SECOND_PROGRAM), {database, query});
        EXPECT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
        return QString::fromUtf8(second.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList changes(const QString &database)
    {
        return secondProgram(database, QStringLiteral("select GDecription from SYS_LOG where GCategory = 'Zkouška' "
                                                      "order by GDecription"));
    }
};

TEST_P(DatabaseFileLocks, AFileDialogInTheDatabasesFolderLeavesTheProgramsLocks)
{
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    const QString database = programFolder() + QStringLiteral("/data.db");
    ASSERT_TRUE(module->connection().connected());
    module->addRecordToLog(QStringLiteral("Změna 1"), QStringLiteral("Zkouška"));

    // "Nastavení cesty k databázi..." opens a dialog in the database's folder;
    // it lists the folder and is closed again.
    bool listed = false;
    onNextModal(QString(), [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        ASSERT_TRUE(dialog);
        auto *model = dialog->findChild<QFileSystemModel *>();
        ASSERT_TRUE(model);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000 && !(model->index(database).isValid() && !model->type(model->index(database)).isEmpty()))
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        listed = model->index(database).isValid();
        dialog->reject();
    });
    ASSERT_TRUE(command(QStringLiteral("A_NastaveniCestyKDatabazi")));
    ASSERT_TRUE(listed) << "the dialog listed the database's folder";

    // The second program reads and ends; the program's journal stays.
    EXPECT_EQ(changes(database), QStringList{QStringLiteral("Změna 1")});
    EXPECT_TRUE(QFileInfo::exists(database + QStringLiteral("-wal"))) << "the second program took the journal away";

    // What the program saves afterwards reaches the others.
    module->addRecordToLog(QStringLiteral("Změna 2"), QStringLiteral("Zkouška"));
    EXPECT_EQ(changes(database), (QStringList{QStringLiteral("Změna 1"), QStringLiteral("Změna 2")}));
    stop();
    EXPECT_EQ(changes(database), (QStringList{QStringLiteral("Změna 1"), QStringLiteral("Změna 2")}));
}

INSTANTIATE_TEST_SUITE_P(Db, DatabaseFileLocks, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
