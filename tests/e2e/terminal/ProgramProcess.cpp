#include "ProgramProcess.h"

#include "XInput.h"
#include "XcbAtoms.h"

#include "GStrUtil.h"
#include "TGConfigurationContainer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QThread>

#include <cstdlib>
#include <cstring>
#include <unistd.h>

using kvorix::testkit::waitUntil;
using kvorix::testkit::xdotool;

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

// A window answers the window manager's ping (_NET_WM_PING) when its event
// loop meets the ping, after the events that came before it; these are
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

QString xdotoolOutput(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(30000);
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

TProgramProcess::TProgramProcess()
{
    // Beside the build's program, so that a hard link can place it.
    m_folder = std::make_unique<QTemporaryDir>(QFileInfo(QStringLiteral(KVORIX_PROGRAM)).absolutePath()
                                               + QStringLiteral("/../tests/kvorix-run-XXXXXX"));
    if (!m_folder->isValid() || !m_home.isValid())
        return;
    const QString program = m_folder->filePath(QStringLiteral("kvorix"));
    // The executable itself in the folder (it finds its files beside it, as the kernel names it).
    if (::link(QFile::encodeName(QStringLiteral(KVORIX_PROGRAM)).constData(), QFile::encodeName(program).constData()) != 0
        && !QFile::copy(QStringLiteral(KVORIX_PROGRAM), program))
        return;
    const QDir build = QFileInfo(QStringLiteral(KVORIX_PROGRAM)).absoluteDir();
    for (const char *name : {"kvorix.sdf", "kvorix.rdf", "locale", "drivers"})
        if (build.exists(QLatin1String(name))
            && !QFile::link(build.filePath(QLatin1String(name)), m_folder->filePath(QLatin1String(name))))
            return;
    m_valid = true;
}

TProgramProcess::~TProgramProcess()
{
    if (running()) {
        m_process->kill();
        m_process->waitForFinished(30000);
    }
}

void TProgramProcess::useDatabase(const QString &provider, const QString &connectionString, const QString &file)
{
    TGConfigurationContainer configuration;
    TGConfigurationContainer *database = configuration.currentChildContainer(QStringLiteral("Database"), true);
    database->currentSetString(QStringLiteral("Provider"), provider, true);
    if (!connectionString.isEmpty())
        database->currentSetBinaryObject(QStringLiteral("ConnectionStr"), ScrambleStr(connectionString), true);
    if (!file.isEmpty())
        database->currentSetString(QStringLiteral("MDBDatabasePath"), file, true);
    configuration.saveToFile(m_folder->filePath(QStringLiteral("kvorix.CCF")));
}

bool TProgramProcess::start(const QStringList &arguments)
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
    m_process->start(m_folder->filePath(QStringLiteral("kvorix")), arguments);
    return m_process->waitForStarted(30000);
}

QStringList TProgramProcess::windows(const QString &title) const
{
    QStringList found;
    const QStringList ids = xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                                           QStringLiteral("--pid"), QString::number(m_process->processId()),
                                           QStringLiteral("--name"), title})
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

QString TProgramProcess::waitForWindow(const QString &title) const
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

bool TProgramProcess::activate(const QString &window, const QString &title) const
{
    if (!xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}))
        return false;
    // Active, and the program took the activation before the first key.
    if (waitUntil([&] {
            QThread::msleep(100);
            return xdotoolOutput({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}).contains(title);
        }))
        return programTookItsEvents(window.toUInt());
    ADD_FAILURE() << "the window " << window.toStdString() << " did not get the focus; active: "
                  << xdotoolOutput({QStringLiteral("getactivewindow")}).toStdString() << " \""
                  << xdotoolOutput({QStringLiteral("getactivewindow"), QStringLiteral("getwindowname")}).toStdString()
                  << "\", of the program: "
                  << xdotoolOutput({QStringLiteral("search"), QStringLiteral("--pid"),
                                    QString::number(m_process->processId()), QStringLiteral("--name"), QStringLiteral(".")})
                         .toStdString();
    return false;
}

bool TProgramProcess::keysTo(const QString &window, const QString &keys, const QString &title) const
{
    // getdisplaygeometry asks the server back about the root window: the
    // keys are taken when it answers. (getmouselocation asked about the
    // window under the pointer, which the keys may just have closed.)
    return activate(window, title)
        && xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100")}
                   + keys.split(u' ') + QStringList{QStringLiteral("getdisplaygeometry")});
}

bool TProgramProcess::typeTo(const QString &window, const QString &text, const QString &title) const
{
    // Key by key (xdotool's typing loses the first of them in a window of
    // another program it has just activated).
    QStringList names;
    for (const QChar c : text)
        names << (c == u' ' ? QStringLiteral("space") : QString(c));
    return keysTo(window, names.join(u' '), title);
}

bool TProgramProcess::clickIn(const QString &window, const QPoint &at, const QString &title) const
{
    // What the click gives the focus to has it before anything typed next.
    return activate(window, title)
        && xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(at.x()),
                    QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1"),
                    QStringLiteral("getdisplaygeometry")})
        && programTookItsEvents(window.toUInt());
}

::testing::AssertionResult TProgramProcess::close(const QString &mainWindow)
{
    closeByWindowManager(mainWindow.toUInt());
    const QString question = waitForWindow(QStringLiteral("Dotaz"));
    if (question.isEmpty())
        return ::testing::AssertionFailure() << "no question \"Ukončit aplikaci?\"";
    if (!keysTo(question, QStringLiteral("Return"), QStringLiteral("Dotaz")))
        return ::testing::AssertionFailure() << "the question was not answered";
    if (!waitUntil([&] { return m_process->state() == QProcess::NotRunning; }, 60000))
        return ::testing::AssertionFailure() << "the program did not end";
    if (m_process->exitStatus() != QProcess::NormalExit || m_process->exitCode() != 0)
        return ::testing::AssertionFailure() << "the program ended with " << m_process->exitCode();
    return ::testing::AssertionSuccess();
}
