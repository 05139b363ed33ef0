#include "TUnattendedReadsDock.h"

#include "GTranslate.h"
#include "TConnection.h"
#include "TGException.h"
#include "FirmClock.h"
#include "UnattendedReadsSummary.h"

#include <QAction>
#include <QHeaderView>
#include <QPointer>
#include <QTableWidget>
#include <QTimer>

TUnattendedReadsDock::TUnattendedReadsDock(std::function<TConnection *()> connection, QWidget *parent)
    : QDockWidget(parent), m_connection(std::move(connection)), m_timer(new QTimer(this)),
      m_panelAction(new QAction(gtr("Čtení terminálů bez obsluhy"), this))
{
    setObjectName(QStringLiteral("UnattendedReadsDock"));
    setFeatures(QDockWidget::DockWidgetMovable);
    hide();
    m_panelAction->setObjectName(QStringLiteral("A_CteniBezObsluhy"));
    m_panelAction->setToolTip(gtr("Skryje nebo znovu zobrazí panel čtení terminálů bez obsluhy"));
    m_panelAction->setCheckable(true);
    m_panelAction->setVisible(false);
    connect(m_panelAction, &QAction::triggered, this, [this](bool shown) {
        m_hiddenByUser = !shown;
        setVisible(shown);
    });
    // One thread, kept; it opens the database for a reading and closes it after.
    m_reader.setMaxThreadCount(1);
    m_reader.setExpiryTimeout(-1);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, &TUnattendedReadsDock::refresh);
    m_timer->start();
}

TUnattendedReadsDock::~TUnattendedReadsDock()
{
    m_reader.waitForDone();
}

void TUnattendedReadsDock::setRefreshInterval(int ms)
{
    m_timer->setInterval(ms);
}

// Made when there is first something to show: a firm whose terminals are all
// read by a clerk never needs it, and no start waits for it.
void TUnattendedReadsDock::makeTable()
{
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("UnattendedReads"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    const QStringList headers = unattendedReadsHeaders();
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    setWidget(m_table);
}

void TUnattendedReadsDock::refresh()
{
    TConnection *connection = m_connection ? m_connection() : nullptr;
    const QString database = connection && connection->connected() ? connection->connectionString() : QString();
    // Another firm: what was shown is not its.
    if (database != m_database) {
        m_database = database;
        m_looked = false;
        m_lastStored = QDateTime();
        showSummary({});
    }
    if (database.isEmpty())
        return;
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    QPointer<TUnattendedReadsDock> self(this);
    m_reader.start([self, connection, database] {
        TUnattendedReadsSummary summary;
        QDateTime lastStored; // the latest read that stored records
        try {
            const std::vector<TUnattendedRead> reads = loadUnattendedReads(*connection);
            for (const TUnattendedRead &read : reads)
                if (read.records > 0 && read.lastRead.isValid() && (!lastStored.isValid() || read.lastRead > lastStored))
                    lastStored = read.lastRead;
            summary = summarizeUnattendedReads(reads, firmNow(*connection));
        } catch (const TGException &) {
            summary = {};
        }
        // Between two readings the database file stays free: a restore or a
        // backup needs it closed by every connection of the program.
        connection->releaseThreadConnection();
        // The panel waits for this thread before it goes: it is there to be told.
        QMetaObject::invokeMethod(
            self.data(),
            [self, summary, database, lastStored] {
                self->m_reading = false;
                if (database == self->m_database) {
                    self->showSummary(summary);
                    self->noteStored(lastStored);
                }
                if (std::exchange(self->m_readAgain, false))
                    self->refresh();
            },
            Qt::QueuedConnection);
    });
}

// Not at the first look: what was stored before the window opened it shows anyway.
void TUnattendedReadsDock::noteStored(const QDateTime &lastStored)
{
    const bool stored = m_looked && lastStored.isValid() && (!m_lastStored.isValid() || lastStored > m_lastStored);
    m_looked = true;
    if (lastStored.isValid())
        m_lastStored = lastStored;
    if (stored && m_readsStored)
        m_readsStored();
}

void TUnattendedReadsDock::showSummary(const TUnattendedReadsSummary &summary)
{
    m_panelAction->setVisible(summary.shown);
    if (!summary.shown) {
        if (m_table)
            m_table->setRowCount(0);
        hide();
        return;
    }
    if (!m_table)
        makeTable();
    setVisible(!m_hiddenByUser);
    m_panelAction->setChecked(!m_hiddenByUser);
    setWindowTitle(summary.caption);
    m_table->setRowCount(int(summary.lines.size()));
    for (int row = 0; row < int(summary.lines.size()); ++row) {
        const TUnattendedReadLine &line = summary.lines[size_t(row)];
        for (int column = 0; column < int(line.cells.size()); ++column) {
            auto *item = new QTableWidgetItem(line.cells[column]);
            item->setToolTip(line.toolTip);
            if (line.needsLook) {
                item->setForeground(Qt::red);
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
            m_table->setItem(row, column, item);
        }
    }
    m_table->resizeColumnsToContents();
    m_table->horizontalHeader()->setStretchLastSection(true);
}
