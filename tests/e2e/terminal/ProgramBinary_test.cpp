// The real kvorix binary, started as a user starts it on the test's X server
// under its window manager, from a program folder of its own (the shipped
// definitions beside the executable) with a home of its own, and watched from
// outside: its windows by their titles (xdotool), its database through SQLite.
// The first start on the empty folder asks, makes data.db readable by its owner
// only and shows the main window; the lists opened with the keys of the menus
// are saved when the window manager closes the main window, and the next start
// opens them again before anything else is done (the second run's closing
// saves them with the list opened then).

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

// Asks the window manager to close the window, as its close button or a
// pager does (_NET_CLOSE_WINDOW, what wmctrl -c sends).
void closeByWindowManager(xcb_window_t window)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = xcbAtom("_NET_CLOSE_WINDOW");
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = 2; // from a pager, on the user's behalf
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(xcbConnection())).data->root;
    xcb_send_event(xcbConnection(), 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&event));
    xcb_flush(xcbConnection());
}

// Whether the program has taken everything the X server gave it before this
// call. A window answers the window manager's ping (_NET_WM_PING) when its
// event loop meets the ping, after the events that came before it; these are
// handed to the windows in the same turn of the loop, so the answer to a
// second ping, sent once the first was answered, comes when that turn has
// ended. The pings go over a connection of their own, which watches the root
// window for the answers.
bool programTookItsEvents(xcb_window_t window)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const auto disconnect = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return false;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Qt sends the answer to the root window for those watching its structure.
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    auto atom = [c](const char *name) {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(reply);
        return a;
    };
    const xcb_atom_t protocols = atom("WM_PROTOCOLS"), ping = atom("_NET_WM_PING");
    for (uint32_t stamp : {1u, 2u}) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = protocols;
        event.data.data32[0] = ping;
        event.data.data32[1] = stamp;
        event.data.data32[2] = window;
        xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&event));
        xcb_flush(c);
        bool answered = false;
        const bool inTime = waitUntil([&] {
            while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(e);
                    answered = answered
                               || (reply->type == protocols && reply->data.data32[0] == ping
                                   && reply->data.data32[1] == stamp && reply->data.data32[2] == window);
                }
                std::free(e);
            }
            if (!answered)
                QThread::msleep(10);
            return answered || xcb_connection_has_error(c);
        }, 60000);
        if (!inTime || !answered)
            return false;
    }
    return true;
}

QString output(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

class ProgramBinary : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xcbConnection()) << "the X server of the test";
        // Beside the build's program, so that a hard link can place it.
        m_folder = std::make_unique<QTemporaryDir>(QFileInfo(QStringLiteral(KVORIX_PROGRAM)).absolutePath()
                                                   + QStringLiteral("/../tests/kvorix-run-XXXXXX"));
        ASSERT_TRUE(m_folder->isValid() && m_home.isValid());
        const QString program = m_folder->filePath(QStringLiteral("kvorix"));
        // The executable itself in the folder (it finds its files beside it, as the kernel names it).
        if (::link(QFile::encodeName(QStringLiteral(KVORIX_PROGRAM)).constData(), QFile::encodeName(program).constData()) != 0) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(KVORIX_PROGRAM), program));
        }
        const QDir build = QFileInfo(QStringLiteral(KVORIX_PROGRAM)).absoluteDir();
        for (const char *name : {"kvorix.sdf", "kvorix.rdf", "locale"})
            if (build.exists(QLatin1String(name))) {
                ASSERT_TRUE(QFile::link(build.filePath(QLatin1String(name)), m_folder->filePath(QLatin1String(name))));
            }
    }
    void TearDown() override
    {
        if (m_process && m_process->state() != QProcess::NotRunning) {
            m_process->kill();
            m_process->waitForFinished(30000);
        }
    }

    QString dataDb() const { return m_folder->filePath(QStringLiteral("data.db")); }

    void startProgram()
    {
        m_process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home.path());
        for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
            environment.insert(QLatin1String(name), m_home.path() + u'/' + QLatin1String(name));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        m_process->setProcessEnvironment(environment);
        m_process->setProcessChannelMode(QProcess::ForwardedChannels);
        m_process->setStandardInputFile(QProcess::nullDevice());
        m_process->start(m_folder->filePath(QStringLiteral("kvorix")), {});
        ASSERT_TRUE(m_process->waitForStarted(30000));
    }

    // The visible windows of the program whose title matches, and of the
    // normal type (not the start logo); empty when there is none yet.
    QStringList windows(const QString &title)
    {
        QStringList found;
        const QStringList ids = output({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                        QString::number(m_process->processId()), QStringLiteral("--name"), title})
                                    .split(u'\n', Qt::SkipEmptyParts);
        for (const QString &id : ids) {
            QProcess xprop;
            xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_WINDOW_TYPE")});
            xprop.waitForFinished(30000);
            const QByteArray type = xprop.readAllStandardOutput();
            // The start logo is a splash screen (with "normal" as the fallback type).
            if (!type.contains("_NET_WM_WINDOW_TYPE_SPLASH"))
                found << id;
        }
        return found;
    }
    QString waitForWindow(const QString &title)
    {
        QStringList found;
        // Looked for ten times a second: each look starts two programs.
        waitUntil(
            [&] {
                QThread::msleep(100);
                return m_process->state() == QProcess::NotRunning || !(found = windows(title)).isEmpty();
            },
            60000);
        return found.value(0);
    }

    // Keys to the window after the window manager gave the focus to a window
    // of the program with its title (a dialog's frame may be another window).
    bool keysTo(const QString &window, const QString &keys, const QString &title)
    {
        if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}))
            return false;
        if (!waitUntil([&] {
                QThread::msleep(100);
                return output({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}).contains(title);
            })) {
            ADD_FAILURE() << "the window " << window.toStdString() << " did not get the focus; active: "
                          << output({QStringLiteral("getactivewindow")}).toStdString() << " \""
                          << output({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}).toStdString()
                          << "\", of the program: "
                          << output({QStringLiteral("search"), QStringLiteral("--pid"),
                                     QString::number(m_process->processId()), QStringLiteral("--name"), QStringLiteral(".")})
                                 .toStdString();
            return false;
        }
        // getdisplaygeometry asks the server back about the root window: the
        // keys are taken when it answers. (getmouselocation asked about the
        // window under the pointer, which the keys may just have closed.)
        return xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")}
                       + keys.split(u' ') + QStringList{QStringLiteral("getdisplaygeometry")});
    }

    // The window manager closes the main window, the question is answered Yes
    // with Enter, and the program ends.
    void closeProgram(const QString &mainWindow)
    {
        closeByWindowManager(mainWindow.toUInt());
        const QString question = waitForWindow(QStringLiteral("Dotaz"));
        ASSERT_FALSE(question.isEmpty()) << "\"Ukončit aplikaci?\"";
        ASSERT_TRUE(keysTo(question, QStringLiteral("Return"), QStringLiteral("Dotaz")));
        ASSERT_TRUE(waitUntil([&] { return m_process->state() == QProcess::NotRunning; }, 60000));
        EXPECT_EQ(m_process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process->exitCode(), 0);
    }

    // The classes of the windows saved as open, the front one first; with
    // `width` the main window's saved width too (0 when none was saved).
    QStringList savedWindows(const QString &connectionString = QString(), int *width = nullptr)
    {
        QStringList classes;
        TConnection db(connectionString.isEmpty() ? QStringLiteral("Provider=SQLite;Data Source=") + dataDb()
                                                  : connectionString);
        db.open();
        {
            QSqlQuery q(db.database());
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
        TGConfigurationContainer configuration;
        TGConfigurationContainer *database = configuration.currentChildContainer(QStringLiteral("Database"), true);
        database->currentSetString(QStringLiteral("Provider"), QStringLiteral("Firebird"), true);
        database->currentSetBinaryObject(QStringLiteral("ConnectionStr"), ScrambleStr(connectionString), true);
        configuration.saveToFile(m_folder->filePath(QStringLiteral("kvorix.CCF")));
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_process;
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
// windows open and the main window's place are saved, and the program ends by
// itself, on SQLite and after it has used Firebird (whose client library takes
// SIGTERM for itself at the first attachment).
TEST_F(ProgramBinary, SigtermSavesWhatACloseSavesAndEndsThePrograms)
{
    for (const bool firebird : {false, true}) {
        SCOPED_TRACE(firebird ? "Firebird" : "SQLite");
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
        if (!firebird) {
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
        for (const QString &line : output({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), main}).split(u'\n'))
            if (line.startsWith(QLatin1String("WIDTH=")))
                shownWidth = line.mid(6).toInt();
        ASSERT_GT(shownWidth, 0);
        ::kill(pid_t(m_process->processId()), SIGTERM);
        ASSERT_TRUE(waitUntil([&] { return m_process->state() == QProcess::NotRunning; }, 60000))
            << "the program did not end";
        EXPECT_EQ(m_process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process->exitCode(), 0);
        int width = 0;
        EXPECT_EQ(savedWindows(connectionString, &width), QStringList{QStringLiteral("TCSB_Osoba")});
        EXPECT_EQ(width, shownWidth) << "the main window's place";
        QFile::remove(m_folder->filePath(QStringLiteral("kvorix.CCF")));
    }
}

} // namespace
