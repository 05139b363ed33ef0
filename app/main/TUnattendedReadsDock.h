#pragma once
// The main window's panel of the reads no clerk started (UnattendedReadsSummary.h):
// a table at the bottom of the window, read again every few seconds and after
// each terminal task, hidden while no terminal was ever read unattended. A
// database that cannot answer hides it too. The rows are read in a thread of
// the panel's own (with its own database connection), so that a database
// slow to answer never holds the windows; a switch of firm puts away the rows
// of the firm before at once. Its command (panelAction, in the window menu,
// offered while there is something to show) hides it and shows it again.
// A read that stored records since the refresh before is told, so that the
// open lists show them.

#include <QDateTime>
#include <QDockWidget>
#include <QThreadPool>
#include <functional>

class QAction;
class QTableWidget;
class QTimer;
class TConnection;
struct TUnattendedReadsSummary;

class TUnattendedReadsDock : public QDockWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 5000;

    // The connection is asked for at each refresh (none: nothing shown).
    TUnattendedReadsDock(std::function<TConnection *()> connection, QWidget *parent);
    // Waits for a reading on its way.
    ~TUnattendedReadsDock() override;

    // Reads the rows again; they show when they come.
    void refresh();
    // Told when a refresh finds a read that stored records since the one before.
    void setOnReadsStored(std::function<void()> told) { m_readsStored = std::move(told); }
    // None until a refresh first had reads to show.
    QTableWidget *table() const { return m_table; }
    QAction *panelAction() const { return m_panelAction; }
    // For tests: how often it reads the rows, and whether a reading is on its way.
    void setRefreshInterval(int ms);
    bool refreshing() const { return m_reading; }

private:
    void makeTable();
    void showSummary(const TUnattendedReadsSummary &summary);
    // The latest read that stored records, as a reading found it.
    void noteStored(const QDateTime &lastStored);

    std::function<TConnection *()> m_connection;
    std::function<void()> m_readsStored;
    // The latest read that stored records, as the refresh before saw it.
    QDateTime m_lastStored;
    bool m_looked = false;
    QTableWidget *m_table = nullptr;
    QTimer *m_timer;
    QAction *m_panelAction;
    // The user hid the panel: refreshes keep it hidden.
    bool m_hiddenByUser = false;
    QThreadPool m_reader;
    // The database the rows shown (or being read) are of.
    QString m_database;
    bool m_reading = false;
    bool m_readAgain = false;
};
