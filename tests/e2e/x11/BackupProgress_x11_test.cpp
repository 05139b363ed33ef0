// An administrator backs up the Firebird database from the database menu
// and restores it, answering the questions on the way with clicks on "Ano":
// each time the progress window comes over the dialog it blocks (not behind
// it), painted, with the keyboard, also right after a question box closed;
// the restore twice, since what comes first after a question box is a matter
// of the window manager's timing.

#include "ClerkAtTheKeyboard.h"

#include "ProgressWindows.h"
#include "ScreenPixels.h"
#include "TDatabaseArchiveForm.h"
#include "TMainWindow_SK.h"
#include "TMediumChoice.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

namespace {

using namespace kvorix::testkit;

class BackupProgress : public ClerkJourney {
protected:
    struct Seen {
        bool progress = false, overDialog = true, keyboard = false, painted = false;
        QStringList questions;
    };

    // Runs the menu's command on the archive, answering questions "Ano" and
    // other messages with Enter, until the dialog closes; what the progress
    // windows did meanwhile.
    Seen runDialog(const QString &command, const QString &archive)
    {
        Seen seen;
        QPointer<QWidget> dialog;
        QPointer<QWidget> progress;
        QPointer<QMessageBox> answered;
        QElapsedTimer boxShown;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (QWidget *shown = shownProgressWindow(); shown && dialog) {
                if (shown != progress) {
                    // Stacked with the dialog it blocks: a window of the dialog's own.
                    progress = shown;
                    seen.progress = true;
                    seen.overDialog = seen.overDialog && shown->windowHandle()
                                      && shown->windowHandle()->transientParent() == dialog->windowHandle();
                }
                seen.keyboard = seen.keyboard || shown->isActiveWindow();
                seen.painted = seen.painted || (shown->isActiveWindow() && paintedOnScreen(shown));
            }
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || box == answered || !box->isActiveWindow()) {
                boxShown.invalidate();
                return;
            }
            // A box is answered once it has stood still a moment (the window manager places it).
            if (!boxShown.isValid()) {
                boxShown.start();
                return;
            }
            if (boxShown.elapsed() < 300)
                return;
            answered = box;
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QStringLiteral("Ano")) {
                    seen.questions << box->text();
                    click(b);
                    return;
                }
            keys(QStringLiteral("Return"));
        });
        watcher.start(20);
        EXPECT_TRUE(throughModals([&] { ASSERT_TRUE(this->command(command)); },
                                  {{QString(), [&](QWidget *w) {
                                        // The open database's own dialog (of a class derived for Firebird).
                                        auto *form = qobject_cast<TDatabaseArchiveForm *>(w);
                                        ASSERT_TRUE(form) << w->metaObject()->className();
                                        dialog = form;
                                        ASSERT_TRUE(waitUntil([form] { return form->isActiveWindow(); }));
                                        form->Medium->RadioHardDisk->setChecked(true);
                                        form->Medium->EditFile->setText(archive);
                                        click(form->A_Run);
                                        EXPECT_TRUE(waitUntil([form] { return !form->isVisible(); }, 180000))
                                            << takeMessages().join(u'\n').toStdString();
                                        if (form->isVisible())
                                            form->reject();
                                    }}}));
        watcher.stop();
        return seen;
    }
};

TEST_P(BackupProgress, AfterAQuestionTheProgressWindowComesOverTheDialogWithTheKeyboard)
{
    QTemporaryDir archives;
    ASSERT_TRUE(archives.isValid());
    const QString archive = archives.filePath(QStringLiteral("zaloha.car"));
    {
        // An archive is there: the backup asks before it writes over it.
        QFile old(archive);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older archive");
    }
    const Seen backup = runDialog(QStringLiteral("A_ZalohovaniDatabaze"), archive);
    EXPECT_TRUE(backup.progress) << "no progress window showed";
    EXPECT_TRUE(backup.overDialog) << "the progress window is not a window of the backup dialog";
    EXPECT_TRUE(backup.keyboard) << "the progress window never took the keyboard";
    EXPECT_TRUE(backup.painted) << "the progress window was not shown on top";
    EXPECT_TRUE(messages.contains(QStringLiteral("Zálohování databáze proběhlo úspěšně.")))
        << messages.join(u'\n').toStdString();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        takeMessages();
        const Seen restore = runDialog(QStringLiteral("A_ObnovaDatabazeZeZalohy"), archive);
        EXPECT_FALSE(restore.questions.isEmpty()) << "the restore asked nothing before it began";
        EXPECT_TRUE(restore.progress) << "no progress window showed";
        EXPECT_TRUE(restore.overDialog) << "the progress window is not a window of the restore dialog";
        EXPECT_TRUE(restore.keyboard) << "the progress window never took the keyboard";
        EXPECT_TRUE(restore.painted) << "the progress window was not shown on top";
        EXPECT_TRUE(messages.contains(QStringLiteral("Obnova databáze proběhla úspěšně.")))
            << messages.join(u'\n').toStdString();
        ASSERT_TRUE(running());
    }
}

INSTANTIATE_TEST_SUITE_P(Db, BackupProgress, testing::Values(TestBackend::Firebird), testBackendName);

} // namespace
