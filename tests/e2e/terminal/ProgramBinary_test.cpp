// The real kvorix binary, started as a user starts it on the test's X server
// under its window manager, from a program folder of its own (the shipped
// definitions beside the executable) with a home of its own, and watched from
// outside: its windows by their titles (xdotool), its database through SQLite.
// The first start on the empty folder asks, makes data.db readable by its owner
// only and shows the main window; the lists opened with the keys of the menus
// are saved when the window manager closes the main window, and the next start
// opens them again before anything else is done (the second run's closing
// saves them with the list opened then).

#include "ProgramProcess.h"
#include "XInput.h"
#include "XcbAtoms.h"

#include "FirebirdDatabase.h"
#include "GStrUtil.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

using kvorix::testkit::waitUntil;
using kvorix::testkit::xdotool;

class ProgramBinary : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xcbConnection()) << "the X server of the test";
        ASSERT_TRUE(program.valid());
    }

    QString dataDb() const { return program.dataDb(); }
    void startProgram() { ASSERT_TRUE(program.start()); }
    QStringList windows(const QString &title) { return program.windows(title); }
    QString waitForWindow(const QString &title) { return program.waitForWindow(title); }
    bool keysTo(const QString &window, const QString &keys, const QString &title)
    {
        return program.keysTo(window, keys, title);
    }
    void closeProgram(const QString &mainWindow) { ASSERT_TRUE(program.close(mainWindow)); }

    // The classes of the windows saved as open, the front one first; with
    // `width` the main window's saved width too (0 when none was saved).
    QStringList savedWindows(const QString &connectionString = QString(), int *width = nullptr, int *logouts = nullptr)
    {
        QStringList classes;
        TConnection db(connectionString.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=") + dataDb()
                                                  : connectionString);
        db.open();
        {
            QSqlQuery q(db.database());
            if (logouts) {
                EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from SYS_LOG where GDecription like 'Odhlášení uživatele:%'")));
                *logouts = q.next() ? q.value(0).toInt() : -1;
            }
            EXPECT_TRUE(q.exec(QStringLiteral("select UserSettingCCF from SYS_USR where UserSettingCCF is not null")));
            while (q.next()) {
                TGConfigurationContainer settings;
                settings.loadFromBytes(q.value(0).toByteArray());
                if (width)
                    if (TGConfigurationContainer *state = settings.setContext(QStringLiteral("\\MainAppWindow\\WindowState"), false))
                        *width = state->currentGetIntegerDefault(QStringLiteral("Width"), 0);
                TGConfigurationContainer *list =
                    settings.setContext(QStringLiteral("\\MainAppWindow\\LastOpenedChildWindows"), false);
                for (int i = 0; list && i < list->currentGetCountOfElements(); ++i)
                    classes << list->currentGetElement(i)->currentGetStringDefault(QStringLiteral("ClassName"), QString());
            }
        }
        db.close();
        return classes;
    }

    // The program's configuration beside it: its database on the Firebird server.
    void useFirebird(const QString &connectionString)
    {
        program.useDatabase(QStringLiteral("Firebird"), connectionString);
    }

    TProgramProcess program;
};

TEST_F(ProgramBinary, FirstStartMakesItsDatabaseAndTheNextStartReopensTheWindowsOfTheLastRun)
{
    // The first start asks before it makes the database beside the program.
    startProgram();
    const QString firstStart = waitForWindow(QStringLiteral("Dotaz"));
    ASSERT_FALSE(firstStart.isEmpty()) << "the first start's question";
    EXPECT_FALSE(QFile::exists(dataDb()));
    ASSERT_TRUE(keysTo(firstStart, QStringLiteral("Return"), QStringLiteral("Dotaz")));
    QString main = waitForWindow(QStringLiteral("^Kvorix"));
    ASSERT_FALSE(main.isEmpty()) << "the main window";
    ASSERT_TRUE(QFile::exists(dataDb()));
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(dataDb()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // "Seznamy" > "Osoby" with the keys of the menu, then the window manager closes it all.
    ASSERT_TRUE(keysTo(main, QStringLiteral("alt+e Return"), QStringLiteral("Kvorix")));
    closeProgram(main);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(savedWindows(), QStringList{QStringLiteral("TCSB_Osoba")});
    const ino_t database = status.st_ino;

    // The second start asks nothing and opens the persons list again; the
    // attendance list opened now comes in front of it.
    startProgram();
    main = waitForWindow(QStringLiteral("^Kvorix"));
    ASSERT_FALSE(main.isEmpty()) << "the main window";
    EXPECT_TRUE(windows(QStringLiteral("Dotaz")).isEmpty());
    ASSERT_TRUE(keysTo(main, QStringLiteral("alt+d Return"), QStringLiteral("Kvorix")));
    closeProgram(main);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(savedWindows(), (QStringList{QStringLiteral("TCSB_PuvDochazka"), QStringLiteral("TCSB_Osoba")}));
    ASSERT_EQ(::stat(QFile::encodeName(dataDb()).constData(), &status), 0);
    EXPECT_EQ(status.st_ino, database) << "the database of the first start, opened again";
}

// SIGTERM, as a logout sends it, ends the program as its close does: the
// windows open and the main window's place are saved, the logout is in the
// event log, and the program ends by itself, on SQLite and after it has used
// Firebird (whose client library takes SIGTERM and SIGINT for itself at the
// first attachment). SIGHUP (the terminal it was started from closed) and
// SIGINT (Ctrl+C there) end it alike.
TEST_F(ProgramBinary, SigtermSavesWhatACloseSavesAndEndsThePrograms)
{
    const struct {
        bool firebird;
        int signal;
    } runs[] = {{false, SIGTERM}, {false, SIGHUP}, {false, SIGINT}, {true, SIGTERM}, {true, SIGHUP}, {true, SIGINT}};
    for (const auto &[firebird, signal] : runs) {
        SCOPED_TRACE(firebird ? "Firebird" : "SQLite");
        SCOPED_TRACE(sigabbrev_np(signal));
        QString connectionString;
        if (firebird) {
            const QString host = qEnvironmentVariable("KVORIX_FB_HOST");
            if (host.isEmpty()) {
                if (qEnvironmentVariable("CI") == QLatin1String("true"))
                    ADD_FAILURE() << "The Firebird server of the CI run is not in the environment";
                continue;
            }
            const QString name = QStringLiteral("%1/%2:%3/%4.fdb")
                                     .arg(host, qEnvironmentVariable("KVORIX_FB_PORT"), qEnvironmentVariable("KVORIX_FB_DATA"),
                                          QUuid::createUuid().toString(QUuid::Id128));
            createFirebirdDatabase(name, qEnvironmentVariable("KVORIX_FB_USER"), qEnvironmentVariable("KVORIX_FB_PASSWORD"));
            connectionString = QStringLiteral("Provider=Firebird;Data Source=%1;User ID=%2;Password=%3")
                                   .arg(name, qEnvironmentVariable("KVORIX_FB_USER"), qEnvironmentVariable("KVORIX_FB_PASSWORD"));
            useFirebird(connectionString);
        }
        startProgram();
        if (!firebird && !QFileInfo::exists(dataDb())) {
            const QString firstStart = waitForWindow(QStringLiteral("Dotaz"));
            ASSERT_FALSE(firstStart.isEmpty()) << "the first start's question";
            ASSERT_TRUE(keysTo(firstStart, QStringLiteral("Return"), QStringLiteral("Dotaz")));
        }
        const QString main = waitForWindow(QStringLiteral("^Kvorix"));
        ASSERT_FALSE(main.isEmpty()) << "the main window";
        ASSERT_TRUE(xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), main, QStringLiteral("900"),
                             QStringLiteral("700")}));
        ASSERT_TRUE(keysTo(main, QStringLiteral("alt+e Return"), QStringLiteral("Kvorix")));
        // The keys and the new size reach the program's windows before the signal.
        ASSERT_TRUE(programTookItsEvents(main.toUInt())) << "the program did not answer the window manager's pings";
        int shownWidth = 0;
        for (const QString &line : xdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), main}).split(u'\n'))
            if (line.startsWith(QLatin1String("WIDTH=")))
                shownWidth = line.mid(6).toInt();
        ASSERT_GT(shownWidth, 0);
        int logoutsBefore = 0;
        savedWindows(connectionString, nullptr, &logoutsBefore);
        ::kill(pid_t(program.process().processId()), signal);
        ASSERT_TRUE(waitUntil([&] { return program.process().state() == QProcess::NotRunning; }, 60000))
            << "the program did not end";
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
        int width = 0;
        int logouts = 0;
        EXPECT_EQ(savedWindows(connectionString, &width, &logouts), QStringList{QStringLiteral("TCSB_Osoba")});
        EXPECT_EQ(width, shownWidth) << "the main window's place";
        EXPECT_EQ(logouts, logoutsBefore + 1);
        // The next start on SQLite opens the same database; one on Firebird
        // gets a configuration of its own.
        if (firebird)
            QFile::remove(program.filePath(QStringLiteral("kvorix.CCF")));
    }
}

} // namespace
