// The editor dialogs under a real window manager (openbox on the virtual X
// server). Each asks for a border with its title, moved but neither resized,
// maximised, minimised nor closed by the window manager (the Motif hints,
// which most window managers follow to the letter). Openbox follows them for
// resizing and maximising but keeps minimise and close on every dialog by its
// own rule, so only those two are checked against what it allows. With
// KVORIX_EDITOR_SCREENSHOTS naming a folder, each dialog with its frame is
// saved there.

#include "TGConfigurationContainer.h"
#include "XcbAtoms.h"
#include "WindowTestApplication.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QWindow>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <vector>

// Under the leak checker of the sanitized build: D-Bus, which Qt's X11
// platform opens, keeps a buffer for the life of the process.
extern "C" const char *__lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

using kvorix::testkit::pressButton;
using kvorix::testkit::whenModal;

namespace {

using EditParams = std::int32_t (*)(const void *, std::int32_t, char16_t *);

std::string atomName(xcb_atom_t a)
{
    xcb_get_atom_name_reply_t *reply = xcb_get_atom_name_reply(xcbConnection(), xcb_get_atom_name(xcbConnection(), a), nullptr);
    std::string name = reply ? std::string(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply)) : "?";
    std::free(reply);
    return name;
}

// The 32-bit items of a window's property; empty when it has none.
std::vector<std::uint32_t> property(xcb_window_t window, const char *name)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        xcbConnection(), xcb_get_property(xcbConnection(), 0, window, xcbAtom(name), XCB_ATOM_ANY, 0, 1024), nullptr);
    std::vector<std::uint32_t> items;
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        items.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return items;
}

xcb_window_t rootWindow() { return xcb_setup_roots_iterator(xcb_get_setup(xcbConnection())).data->root; }

// Waits for the condition while the events go on; the limit is for a machine
// so busy that the window manager waits long for its turn.
bool waitFor(const std::function<bool()> &condition, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

// The window manager has put its frame around the window and told what it allows.
bool managed(WId window)
{
    const auto id = static_cast<xcb_window_t>(window);
    return !property(id, "_NET_FRAME_EXTENTS").empty() && !property(id, "_NET_WM_ALLOWED_ACTIONS").empty();
}

class UnderWindowManager : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (openbox.isEmpty() || !xcbConnection())
            return;
        manager = new QProcess;
        manager->start(openbox, {QStringLiteral("--sm-disable")});
        manager->waitForStarted();
        if (!waitFor([] { return !property(rootWindow(), "_NET_SUPPORTING_WM_CHECK").empty(); }))
            return;
        // Openbox announces itself before it takes windows: one shown in
        // between is never mapped. A window of our own, shown again until it
        // is framed, tells when it takes them.
        QWidget probe;
        probe.resize(100, 50);
        for (int attempt = 0; attempt < 120 && !managed(probe.winId()); ++attempt) {
            probe.hide();
            probe.show();
            waitFor([&] { return managed(probe.winId()); }, 250);
        }
    }
    static void TearDownTestSuite()
    {
        if (!manager)
            return;
        manager->terminate();
        manager->waitForFinished(5000);
        delete manager;
        manager = nullptr;
    }
    void SetUp() override
    {
        if (!manager || property(rootWindow(), "_NET_SUPPORTING_WM_CHECK").empty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "openbox is needed on the X server (setup.sh installs it)";
            GTEST_SKIP() << "no openbox or no X server";
        }
    }
    static QProcess *manager;
};
QProcess *UnderWindowManager::manager = nullptr;

struct Family {
    const char *name;
    const char *path;
    const char *type;
};

// Functions: move alone; decorations: border and title; a title bar in the
// frame, and no resizing or maximising among the allowed actions.
void checkFrame(QWidget *window, xcb_window_t id)
{
    const std::vector<std::uint32_t> motif = property(id, "_MOTIF_WM_HINTS");
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[0], 3u);
    EXPECT_EQ(motif[1], 4u);
    EXPECT_EQ(motif[2], 10u);
    const std::vector<std::uint32_t> frame = property(id, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(frame.size(), 4u);
    EXPECT_GT(frame[2], 0u) << "a title bar";
    EXPECT_EQ(window->windowTitle().left(25), QStringLiteral("Editor parametrů terminál"));
    const std::vector<std::uint32_t> forbidden = {xcbAtom("_NET_WM_ACTION_MAXIMIZE_HORZ"),
                                                  xcbAtom("_NET_WM_ACTION_MAXIMIZE_VERT"), xcbAtom("_NET_WM_ACTION_RESIZE")};
    for (const std::uint32_t action : property(id, "_NET_WM_ALLOWED_ACTIONS"))
        EXPECT_TRUE(std::find(forbidden.begin(), forbidden.end(), action) == forbidden.end()) << atomName(action);
}

// With KVORIX_EDITOR_SCREENSHOTS naming a folder, the dialog with its frame is saved there.
void saveScreenshot(QWidget *window, const char *name)
{
    const QString folder = qEnvironmentVariable("KVORIX_EDITOR_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    waitFor([&] { return window->windowHandle()->isExposed(); });
    waitFor([] { return false; }, 300); // painted
    QDir().mkpath(folder);
    const QRect outer = window->frameGeometry().adjusted(-4, -4, 4, 4);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, outer.x(), outer.y(), outer.width(), outer.height())
        .save(folder + QStringLiteral("/%1-framed.png").arg(QLatin1String(name)));
}

TEST_F(UnderWindowManager, EditorDialogsHaveABorderWithoutButtons)
{
    const Family families[] = {
        {"Tarnik", TEST_TARNIK_EDITOR, "TR500"},
        {"Orvel", TEST_ORVEL_EDITOR, "ORVEL_T"},
        {"Ombrel", TEST_OMBREL_EDITOR, ""},
    };
    for (const Family &family : families) {
        SCOPED_TRACE(family.name);
        void *library = dlopen(family.path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(library) << dlerror();
        auto editParams = reinterpret_cast<EditParams>(dlsym(library, "editParams"));
        TGConfigurationContainer c;
        c.setString(QStringLiteral("ID"), QStringLiteral("T1"), true);
        c.setString(QStringLiteral("Name"), QStringLiteral("Vrátnice"), true);
        c.setString(QStringLiteral("Type"), QString::fromLatin1(family.type), true);
        c.setInteger(QStringLiteral("CommType"), 1, true);
        c.setString(QStringLiteral("CTCode"), QString(), true);
        c.setBoolean(QStringLiteral("ServiceCommands"), true, true);
        const QByteArray settings = c.saveToByteArray();
        std::vector<char16_t> params(2049, u'\0');
        bool seen = false;
        whenModal([&](QWidget *window) {
            seen = true;
            if (waitFor([&] { return managed(window->winId()); })) {
                checkFrame(window, static_cast<xcb_window_t>(window->winId()));
                saveScreenshot(window, family.name);
            } else {
                ADD_FAILURE() << "the window manager did not take the dialog; openbox "
                              << (manager->state() == QProcess::Running ? "runs" : "ended") << ": "
                              << manager->readAllStandardError().toStdString();
            }
            // Closed whatever was found, so that a failure never leaves it waiting.
            EXPECT_TRUE(pressButton(window, QStringLiteral("B_Storno")));
        });
        EXPECT_EQ(editParams(settings.constData(), static_cast<std::int32_t>(settings.size()), params.data()), 0);
        EXPECT_TRUE(seen);
        dlclose(library);
    }
}

} // namespace
