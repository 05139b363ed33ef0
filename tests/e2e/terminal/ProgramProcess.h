#pragma once
// The real kvorix binary, started as a user starts it on the test's X server
// under its window manager, from a program folder of its own (the shipped
// definitions and the driver libraries beside the executable) with a home of
// its own, and watched from outside: its windows by their titles (xdotool),
// keys sent to them once the window manager gave them the focus.

#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <memory>

// Asks the window manager to close the window, as its close button or a
// pager does (_NET_CLOSE_WINDOW, what wmctrl -c sends).
void closeByWindowManager(xcb_window_t window);
// Whether the program has taken everything the X server gave it before this
// call (two pings of the window manager's protocol answered in turn).
bool programTookItsEvents(xcb_window_t window);
// What xdotool prints for the arguments.
QString xdotoolOutput(const QStringList &arguments);

class TProgramProcess {
public:
    TProgramProcess();
    // A program still running is killed.
    ~TProgramProcess();

    // The folder was made with the program and its files.
    bool valid() const { return m_valid; }
    QString folder() const { return m_folder->path(); }
    QString filePath(const QString &name) const { return m_folder->filePath(name); }
    QString dataDb() const { return filePath(QStringLiteral("data.db")); }
    // The program's configuration beside it: its database on a server
    // (a connection string) or in a SQLite file.
    void useDatabase(const QString &provider, const QString &connectionString, const QString &file = QString());

    bool start(const QStringList &arguments = {});
    QProcess &process() { return *m_process; }
    bool running() const { return m_process && m_process->state() != QProcess::NotRunning; }

    // The visible windows of the program whose title matches, and of the
    // normal type (not the start logo); empty when there is none yet.
    QStringList windows(const QString &title) const;
    QString waitForWindow(const QString &title) const;
    // Keys to the window after the window manager gave the focus to a window
    // of the program with its title (a dialog's frame may be another window).
    bool keysTo(const QString &window, const QString &keys, const QString &title) const;
    // Text of small ASCII letters, digits and blanks typed into the window, as keysTo() gives it.
    bool typeTo(const QString &window, const QString &text, const QString &title) const;
    // A click at the point of the window (its own coordinates), as keysTo()
    // gives it the focus, taken by the program before this returns.
    bool clickIn(const QString &window, const QPoint &at, const QString &title) const;
    // The window manager closes the main window, the question is answered Yes
    // with Enter, and the program ends by itself.
    ::testing::AssertionResult close(const QString &mainWindow);

private:
    bool activate(const QString &window, const QString &title) const;

    std::unique_ptr<QTemporaryDir> m_folder;
    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_process;
    bool m_valid = false;
};
