// The backup dialog on a real X server (Xvfb, xcb): while a large
// database is packed, its progress window is painted and its Storno takes a
// real click (through the X server, not a call on the widget); the questions
// on the way are answered with real clicks and keys too. The backup stops,
// the previous archive stays as it was and nothing is left beside it.

#include "BackupTestSupport.h"
#include "DBBackup.h"
#include "SQLiteHandle.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"
#include "ProgressWindows.h"
#include "ScreenPixels.h"
#include "X11Keys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A real click in the middle of the widget.
void click(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    runXdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("1")});
}

QMessageBox *visibleBox(const QString &text)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible() && box->text().contains(text))
            return box;
    return nullptr;
}

QAbstractButton *buttonOf(QMessageBox *box, const QString &text)
{
    for (QAbstractButton *b : box->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The dialog packing on one thread: however many cores the machine has, the
// packing lasts long enough for the user's clicks to reach it.
class TOneThreadBackupForm : public TBackupDatabaseForm {
public:
    using TBackupDatabaseForm::TBackupDatabaseForm;
    void packOnOneThread() { m_manager.PackingThreads = 1; }
};

} // namespace

TEST(BackupProgressOnX11, TheProgressWindowIsPaintedAndItsStornoTakesARealClick)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("data.db"));
    {
        // 48 MB that zlib cannot shrink: packing them on one thread takes seconds.
        TSQLiteHandle db(database, TSQLiteHandle::TMode::Create);
        db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.exec(QStringLiteral("CREATE TABLE SYS_DDEF (applicationID varchar(15) primary key)"));
        db.exec(QStringLiteral("CREATE TABLE SYS_USR (applicationID varchar(15), UserName varchar(25), primary key "
                               "(applicationID, UserName))"));
        db.exec(QStringLiteral("CREATE TABLE Data (id integer primary key, b blob)"));
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 768) "
                               "INSERT INTO Data SELECT i, randomblob(65536) FROM n"));
    }
    TConnection conn(QStringLiteral("Provider=SQLite;Data Source=") + database);
    conn.open();
    TestBackupHost host(conn, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
    const QString archive = dir.filePath(QStringLiteral("zalohy/zaloha.CAR"));
    QDir().mkpath(dir.filePath(QStringLiteral("zalohy")));
    const QByteArray previous = "the previous archive";
    writeBytes(archive, previous);

    QWidget main;
    main.setWindowTitle(QStringLiteral("Kvorix"));
    main.resize(800, 600);
    main.show();
    TGConfigurationContainer settings;
    settings.currentSetInteger(QStringLiteral("Medium"), 1, true);
    settings.currentSetString(QStringLiteral("DestinationFile"), archive, true);
    TOneThreadBackupForm form(&main, &settings, host);
    form.packOnOneThread();

    // The user's steps, each taken when the screen shows what it waits for.
    enum class Step { Start, Overwrite, Storno, Confirm, Error, Close, Done } step = Step::Start;
    bool painted = false;
    QElapsedTimer clock;
    clock.start();
    // A window is clicked once it has stood still a moment (a window manager
    // places it after it is shown), and again when the click found nothing.
    QElapsedTimer seen;
    QWidget *seenWindow = nullptr;
    const auto settled = [&](QWidget *window) {
        if (window != seenWindow) {
            seenWindow = window;
            seen.start();
            return false;
        }
        if (seen.elapsed() < 300)
            return false;
        seen.start();
        return true;
    };
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (clock.elapsed() > 90000) {
            ADD_FAILURE() << "stuck at step " << int(step);
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    box->reject();
            form.reject();
            driver.stop();
            return;
        }
        switch (step) {
        case Step::Start:
            if (form.isVisible() && settled(&form))
                click(form.A_Run);
            if (visibleBox(QStringLiteral("již existuje")))
                step = Step::Overwrite;
            break;
        case Step::Overwrite:
            if (QMessageBox *box = visibleBox(QStringLiteral("již existuje")); box && settled(box))
                click(buttonOf(box, QStringLiteral("Ano")));
            if (!visibleBox(QStringLiteral("již existuje")))
                step = Step::Storno;
            break;
        case Step::Storno:
            if (QWidget *window = shownProgressWindow()) {
                auto *bar = window->findChild<QProgressBar *>(QStringLiteral("ProgressBar0"));
                QPushButton *storno = progressStorno(window);
                if (bar && storno && bar->value() > 0 && settled(window)) {
                    painted = painted || paintedOnScreen(window);
                    click(storno);
                }
            }
            if (visibleBox(QStringLiteral("Opravdu si přejete přerušit zálohování?")))
                step = Step::Confirm;
            break;
        case Step::Confirm:
            if (QMessageBox *box = visibleBox(QStringLiteral("Opravdu si přejete přerušit zálohování?")); box && settled(box))
                click(buttonOf(box, QStringLiteral("Ano")));
            if (visibleBox(QStringLiteral("Komprimace přerušena!")))
                step = Step::Error;
            break;
        case Step::Error:
            if (QMessageBox *box = visibleBox(QStringLiteral("Komprimace přerušena!")); box && settled(box)) {
                EXPECT_TRUE(box->text().contains(QStringLiteral("předchozí archív"))) << box->text().toStdString();
                // The error box has the keyboard: Enter closes it.
                runXdotool({QStringLiteral("key"), QStringLiteral("Return")});
            }
            if (!visibleBox(QStringLiteral("Komprimace přerušena!")))
                step = Step::Close;
            break;
        case Step::Close:
            if (form.isVisible()) {
                form.reject();
                step = Step::Done;
            }
            break;
        case Step::Done: break;
        }
    });
    driver.start(20);
    form.exec();
    driver.stop();

    EXPECT_EQ(int(step), int(Step::Done));
    EXPECT_TRUE(painted) << "the progress window was not painted while the archive was packed";
    // The previous archive is as it was; no temporary is left beside it.
    QFile kept(archive);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), previous);
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("zalohy"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("zaloha.CAR")});
}
