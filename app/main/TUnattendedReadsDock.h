#pragma once
// The main window's panel of the reads no clerk started (UnattendedReadsSummary.h):
// a table at the bottom of the window, read again every minute and after each
// terminal task, hidden while no terminal was ever read unattended. A database
// that cannot answer hides it too. A read that stored records since the
// refresh before is told, so that the open lists show them.

#include <QDateTime>
#include <QDockWidget>
#include <functional>

class QTableWidget;
class QTimer;
class TConnection;

class TUnattendedReadsDock : public QDockWidget {
    Q_OBJECT
public:
    // The connection is asked for at each refresh (none: nothing shown).
    TUnattendedReadsDock(std::function<TConnection *()> connection, QWidget *parent);

    void refresh();
    // Told when a refresh finds a read that stored records since the one before.
    void setOnReadsStored(std::function<void()> told) { m_readsStored = std::move(told); }
    // None until a refresh first had reads to show.
    QTableWidget *table() const { return m_table; }

private:
    void makeTable();

    std::function<TConnection *()> m_connection;
    std::function<void()> m_readsStored;
    // The latest read that stored records, as the refresh before saw it.
    QDateTime m_lastStored;
    bool m_looked = false;
    QTableWidget *m_table = nullptr;
    QTimer *m_timer;
};
