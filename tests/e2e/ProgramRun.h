#pragma once
// The program in this test process, built as main() builds it: the data
// module that connects and logs in (or makes the database at the first
// start), the services the running program installs, and the Slovak main
// window, each the real one. The program's folder is a folder of the test
// with the shipped definitions beside a made-up program, the user's own
// configuration (the database list) another. Message boxes are answered by
// a script of answers, or with their default buttons, or shown to be answered
// by the user's keys; every text is kept.

#include "DbTestDatabase.h"
#include "GMessags.h"
#include "QtPrinters.h"

#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

class TMainDataModule;
class TMainWindow_SK;
class TProgramServices;
class QAction;
class QWidget;

class ProgramRun : public DbFrameworkTest {
protected:
    ProgramRun();
    ~ProgramRun() override;
    void SetUp() override;
    void TearDown() override;

    // Starts the program with the command line given; false when its start
    // ended it (the main window is then not made).
    bool start(const QStringList &arguments = {});
    // Closes the main window and ends the program as its main block does.
    void stop();
    bool running() const { return window != nullptr; }
    // Starts the program on the test's database: on Firebird the server
    // database named in the program's configuration, on SQLite the file of a
    // first start beside the program (its question answered Yes). False, with
    // the messages, when it does not run connected.
    ::testing::AssertionResult startOnTestDatabase(const QStringList &arguments = {});

    // Triggers a command of the main window by its action's name, as a click
    // on its menu item does (only a visible, enabled command runs).
    bool command(const QString &name);
    bool commandOffered(const QString &name);

    // The next answers to questions (Yes/No/OK/Cancel), in order; a question
    // beyond them gets its default button, or, with showMessageBoxes, its box.
    std::deque<TMsgButton> answers;
    bool showMessageBoxes = false;
    // Every message box's text, in order.
    QStringList messages;
    // The messages since the last call.
    QStringList takeMessages();

    // The folder of the made-up program (data.db of a first start goes there).
    QString programFolder() const { return m_program.path(); }
    QString databaseListFile() const;
    // A fresh, empty Firebird database on the test server; an empty string
    // without a server (the test is then skipped).
    QString newFirebirdDatabase();

    std::unique_ptr<TMainDataModule> module;
    std::unique_ptr<TProgramServices> services;
    std::unique_ptr<TMainWindow_SK> window;

private:
    QTemporaryDir m_program;
    QTemporaryDir m_home;
    QByteArray m_previousHome;
    TMessageHandler m_previousHandler;
};

// Runs the action on the next modal window of that object or class name, and
// waits (handling events) until the work given has returned.
void onNextModal(const QString &name, std::function<void(QWidget *)> action);
