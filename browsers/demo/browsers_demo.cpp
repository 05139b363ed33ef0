// The list machinery on its own: a main window with the event-log list of a
// small SQLite database, to try the list windows and record forms before the
// program's own forms exist, and to take a picture of them.
//
//   browsers_demo [--screenshot file.png]
//
// With --screenshot the list and a record form open by themselves, the screen
// is saved to the file and the program ends.

#include "EventLog.h"
#include "GSysUtil.h"
#include "SampleEventLogWindows.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDBGrid.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"
#include "TScriptFormatSettings.h"
#include "TSystemTables.h"

#include <QApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Answers the lists with fixed values: one user name and the structure of the system tables,
// filled in the constructor. The connection is borrowed and stays null until main() sets conn.
class DemoServices : public TBrowserServices {
public:
    DemoServices() : m_structure(nullptr, QStringLiteral("KVORIX"))
    {
        TGConfigurationContainer tables;
        TSystemTables::addSystemTablesDefinition(tables);
        m_structure.setDefinition(tables);
    }
    TConnection *conn = nullptr;
    TConnection *connection() const override { return conn; }
    QString userName() const override { return QStringLiteral("SPRÁVCE"); }
    const TDBStructure *structure() const override { return &m_structure; }

private:
    TDBStructure m_structure;
};

// Creates the log and filter tables but fills only the log. By SYS_LOG's key, two rows of one
// application and user with the same time must differ in GTimeStampAddValue.
void createDatabase(TConnection &conn)
{
    conn.execute(QStringLiteral(
        "create table SYS_LOG (applicationID char(15) not null, GTimeStamp timestamp not null, GTimeStampAddValue "
        "smallint not null, UserName char(25) not null, GComputerName char(25), GNetUser char(25), GCategory "
        "char(25), GDecription char(120), GComment blob, primary key (applicationID, GTimeStamp, GTimeStampAddValue, "
        "UserName))"));
    conn.execute(QStringLiteral(
        "create table SYS_FLT (applicationID char(15) not null, UserName char(25) not null, TypeNumber smallint not "
        "null, BrowserClassName char(40) not null, FilterName char(40) not null, FilterCCF blob, GPublic smallint, "
        "primary key (applicationID, UserName, TypeNumber, BrowserClassName, FilterName))"));
    const char *events[][2] = {
        {"Přihlášení", "Uživatel se přihlásil do aplikace"},
        {"Terminál", "Načtení historie z terminálu 1 (124 záznamů)"},
        {"Terminál", "Nastavení data a času terminálu 2"},
        {"Zálohování", "Záloha databáze do souboru zaloha.CAR"},
        {"Terminál", "Terminál 3 neodpovídá"},
        {"Přihlášení", "Uživatel se odhlásil z aplikace"},
    };
    // Forty rows cycle through the six events, every third one by EVA. As 6 is a multiple of 3,
    // EVA gets only events 0 and 3: i = 9 gives 9 % 3 = 0 and 9 % 6 = 3.
    for (int i = 0; i < 40; ++i) {
        const auto &e = events[i % 6];
        DB_AddRecordToLog(&conn, QStringLiteral("KVORIX"), i % 3 ? QStringLiteral("SPRÁVCE") : QStringLiteral("EVA"),
                          QString::fromUtf8(e[1]), QString::fromUtf8(e[0]), QString());
    }
}

class DemoWindow : public TAbstractAppWindow {
public:
    DemoWindow()
    {
        setWindowTitle(QStringLiteral("Kvorix – ukázka seznamů"));
        QMenu *menu = new QMenu(QStringLiteral("&Ukázky"), this);
        menuBar()->insertMenu(windowMenu()->menuAction(), menu);
        menu->addAction(QStringLiteral("&Události"), this, [this] {
            runGuarded([this] { ShowChildWindow(QStringLiteral("TSampleEventLogBrowser"), QString(), {}); });
        });
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The program's Czech formats.
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    // QLocale() gives the default set just above, so the two lines cannot change places.
    TScriptFormatSettings::defaults() = TScriptFormatSettings::fromLocale(QLocale());
    const QStringList args = QCoreApplication::arguments();
    const int shot = int(args.indexOf(QStringLiteral("--screenshot")));
    // Index 0 is the program itself and -1 means not given. With "--screenshot a.png" shot is 1
    // and 2 < 3, so the file is a.png; with no name after the option it stays empty and the demo
    // runs interactively.
    const QString file = shot > 0 && shot + 1 < args.size() ? args.at(shot + 1) : QString();

    // Locals are destroyed in reverse order, so the window goes before the services and the
    // connection, and the connection before the folder holding its database file.
    QTemporaryDir dir;
    TConnection conn(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(QStringLiteral("demo.db")));
    createDatabase(conn);
    DemoServices services;
    services.conn = &conn;
    TBrowserServices::install(&services);
    // ShowChildWindow() is given the class as text, so the classes are registered before a window
    // is asked for.
    TSampleEventLogBrowser::registerClasses();

    DemoWindow window;
    window.resize(1200, 800);
    window.move(20, 20);
    window.show();
    if (file.isEmpty())
        return app.exec();

    auto *list = qobject_cast<TSampleEventLogBrowser *>(
        window.ShowChildWindow(QStringLiteral("TSampleEventLogBrowser"), QString(), {}));
    list->parentWidget()->resize(900, 520);
    list->StartQuickSearch();
    list->grid()->selectRow(2);
    // The lambdas capture main()'s locals by reference, which is sound because they run inside
    // app.exec() below, while those locals still live.
    QTimer::singleShot(300, [&] {
        // Armed before the trigger below: a modal form with its own event loop holds trigger()
        // until it closes, while this timer still fires inside that loop, takes the picture and
        // closes the form.
        QTimer::singleShot(500, [&] {
            QApplication::primaryScreen()->grabWindow(0).save(file);
            if (QWidget *form = QApplication::activeModalWidget())
                form->close();
            QTimer::singleShot(0, [&] {
                TBrowserServices::install(nullptr);
                QApplication::exit(0);
            });
        });
        list->A_EditRecord->trigger();
    });
    const int rc = app.exec();
    return rc;
}
