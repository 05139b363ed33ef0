#pragma once
// The main window's panel of the reads no clerk started (UnattendedReadsSummary.h):
// a table at the bottom of the window, read again every minute and after each
// terminal task, hidden while no terminal was ever read unattended. A database
// that cannot answer hides it too. Its command (panelAction, in the window
// menu, offered while there is something to show) hides it and shows it again.

#include <QDockWidget>
#include <functional>

class QAction;
class QTableWidget;
class QTimer;
class TConnection;

class TUnattendedReadsDock : public QDockWidget {
    Q_OBJECT
public:
    // The connection is asked for at each refresh (none: nothing shown).
    TUnattendedReadsDock(std::function<TConnection *()> connection, QWidget *parent);

    void refresh();
    // None until a refresh first had reads to show.
    QTableWidget *table() const { return m_table; }
    QAction *panelAction() const { return m_panelAction; }

private:
    void makeTable();

    std::function<TConnection *()> m_connection;
    QTableWidget *m_table = nullptr;
    QTimer *m_timer;
    QAction *m_panelAction;
    // The user hid the panel: refreshes keep it hidden.
    bool m_hiddenByUser = false;
};
