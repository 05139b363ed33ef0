// The start-up benchmark's fair peer: what a plain Qt program shows that
// does what the program's main window does at its start, written the
// shortest way. A QMainWindow with seven menus, a tool bar, text in its
// status bar and an MDI area holding a QTableView over QSqlQueryModel of a
// table of 50 rows in a SQLite file (the path given). Prints "shown" when it
// is on the screen and its resident memory after a second of idling.
//
//   fair_main_window <database file> [-geometry WxH]

#include "WindowMapped.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSqlDatabase>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>

int main(int argc, char **argv)
{
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QMainWindow window;
    window.resize(1024, 700);
    const char *menus[] = {"&Systém", "&Seznamy", "&Terminál", "&Docházka", "&Výstupy", "&Okna", "&Nápověda"};
    for (const char *title : menus) {
        QMenu *menu = window.menuBar()->addMenu(QString::fromUtf8(title));
        for (int i = 1; i <= 6; ++i)
            menu->addAction(QStringLiteral("Položka %1...").arg(i));
    }
    QToolBar *tools = window.addToolBar(QStringLiteral("Nástroje"));
    const QStyle::StandardPixmap icons[] = {QStyle::SP_FileIcon, QStyle::SP_DirOpenIcon, QStyle::SP_DialogSaveButton,
                                            QStyle::SP_FileDialogDetailedView, QStyle::SP_BrowserReload,
                                            QStyle::SP_DialogHelpButton};
    for (const QStyle::StandardPixmap icon : icons)
        tools->addAction(window.style()->standardIcon(icon), QStringLiteral("Akce"));
    window.statusBar()->showMessage(QStringLiteral("Připraven"));

    auto *area = new QMdiArea;
    window.setCentralWidget(area);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    db.setDatabaseName(QString::fromLocal8Bit(argv[1]));
    if (!db.open())
        return 1;
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("select * from Osoba order by Prijmeni"), db);
    auto *view = new QTableView;
    view->setModel(&model);
    area->addSubWindow(view)->resize(700, 450);

    window.show();
    startbench::reportWhenMapped(window, clock);
    return app.exec();
}
