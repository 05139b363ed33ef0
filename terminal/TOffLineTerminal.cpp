/*
 * Binds one terminal from the settings list to its driver and keeps its row in StavTerminalu: for
 * uploads and for reads, the moment of the last success and the number of failures since. The
 * constructor finds the settings, creates the driver and registers the terminal; the handle it
 * gets serves stopping, ending communication and unregistering. A transfer that breaks off goes
 * through failStep or stopStep, which close what was open and set the agent's result. Recording a
 * successful read first weighs the computer's clock against other witnesses, and both steps share
 * the last read remembered in m_lastReadBefore.
 */
#include "TOffLineTerminal.h"

#include "CardAssignments.h"
#include "ComputerClockCheck.h"
#include "FailureText.h"
#include "GTranslate.h"
#include "SystemTableNames.h"
#include "TAgentStatusNotificator.h"
#include "TCommand.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalLease.h"
#include "TTerminalSettingsList.h"

#include <QRegularExpression>
#include <algorithm>

TOffLineTerminal::TOffLineTerminal(TConnection &connection, TAgentStatusNotificator *reporter,
                                   const QString &applicationID, const QString &userName,
                                   const QString &terminalCode, const TTerminalSettingsList &terminals)
    : m_connection(connection), m_connectionString(connection.connectionString()), m_applicationID(applicationID),
      m_userName(userName), m_terminals(terminals), m_clock([] { return Now(); }),
      m_serverClock([&connection]() -> std::optional<TDateTime> {
          // Without a Firebird server there is no server time, and clockDoubt has to judge by the
          // other witnesses.
          if (!connection.isFirebird())
              return std::nullopt;
          return qDateTimeToDateTime(TTerminalLease::databaseNow(connection));
      })
{
    m_settings = terminals.FindByCode(terminalCode);
    // Checked before anything else, since the driver's creation and the later methods dereference
    // m_settings.
    if (!m_settings)
        throw TOffLineTerminalException(
            QStringLiteral("Terminál s kódem: %1 v seznamu terminálů nenalezen.").arg(terminalCode));
    m_defaultOperation = GetDefaultOperation(terminalCode);
    // With windows, they keep answering while the terminal (or its broker) is waited for.
    std::function<void()> keepAnswering;
    // Left empty without windows or without a reporter.
    if (reporter && reporter->ShowsWindows())
        keepAnswering = [reporter] { reporter->KeepAnswering(); };
    m_driver = TTerminalDriverInterface::Create(m_settings->Driver, m_settings->UseRB, m_settings->LCode,
                                                m_settings->RBHost, m_settings->RBPort, reporter,
                                                TTerminalDriverInterface::brokerTimeoutMs(m_settings->Params),
                                                std::move(keepAnswering));
    m_handle = m_driver->registerTerminalSettings(*m_settings);
    // A stop asked for reaches a transfer on its way in the driver.
    if (reporter) {
        // Set as the last step: a constructor that throws runs no destructor, and a handler left
        // in the reporter would keep a raw pointer to a driver already destroyed.
        m_stopReporter = reporter;
        reporter->SetStopHandler([driver = m_driver.get(), handle = m_handle] { driver->requestStop(handle); });
    }
}

TOffLineTerminal::~TOffLineTerminal()
{
    // The handler goes first, because it holds a raw pointer to the driver that is released below.
    if (m_stopReporter)
        m_stopReporter->SetStopHandler({});
    if (m_handle != -1 && m_driver) {
        try {
            m_driver->unRegisterTerminal(m_handle);
        } catch (const TGException &) {
            // The driver keeps its terminal; the interface goes anyway.
        }
        m_handle = -1;
    }
    m_driver.reset();
}

QString TOffLineTerminal::step(const char *text) const
{
    return gtr("Terminál: %s").replace(QLatin1String("%s"), m_settings->ID) + QStringLiteral(" - ") + gtr(text);
}

QString TOffLineTerminal::withID(const char *text) const
{
    return gtr(text).replace(QLatin1String("%s"), m_settings->ID);
}

// Returns false in every case, so a caller can return its result directly. An empty uploadState
// leaves the terminal's row untouched; true counts a failed upload, false a failed read.
// Communication ends before the row is written, and the result and the failure text are set last,
// whatever the cleaning up did.
bool TOffLineTerminal::failStep(TAgentStatusNotificator &reporter, const std::exception &e, const char *caption,
                                bool communicating, bool windowOpen, std::optional<bool> uploadState)
{
    // Only the first failure is reported: what fails while cleaning up after it stays unsaid.
    if (communicating) {
        try {
            m_driver->endCommunication(m_handle);
        } catch (const std::exception &) {
        }
    }
    if (windowOpen)
        reporter.EndStatusWindow();
    if (uploadState) {
        try {
            UpdateTerminalState(m_settings->ID, *uploadState, true);
        } catch (const std::exception &) {
        }
    }
    reporter.SetAgentResult(TAgentStatusNotificator::arError);
    reporter.AddFailureLines({withID(caption), failureText(e)});
    return false;
}

// Also returns false in every case. Unlike failStep it adds no failure lines, and it touches the
// terminal's row only when begun is set.
bool TOffLineTerminal::stopStep(TAgentStatusNotificator &reporter, bool communicating, bool windowOpen, bool begun)
{
    if (communicating) {
        try {
            m_driver->endCommunication(m_handle);
        } catch (const std::exception &) {
        }
    }
    if (windowOpen)
        reporter.EndStatusWindow();
    // Settings sent in part are an upload that did not go through.
    if (begun) {
        try {
            UpdateTerminalState(m_settings->ID, true, true);
        } catch (const std::exception &) {
        }
    }
    // An error already reported outranks the stop and stays the result.
    if (reporter.GetAgentResult() != TAgentStatusNotificator::arError)
        reporter.SetAgentResult(TAgentStatusNotificator::arAborted);
    return false;
}

// Creates the terminal's row when there is none. A failure raises only the counter of its
// direction, say from 2 to 3, and leaves the last moment alone; a success writes the moment and
// sets the counter back to 0.
void TOffLineTerminal::UpdateTerminalState(const QString &terminalCode, bool uploadTask, bool failed)
{
    TDataSet state(&m_connection);
    state.setSQL(QStringLiteral("select * from StavTerminalu where (kodTerminalu = :code)"));
    state.parameters().paramByName(QStringLiteral("code")).setValue(terminalCode);
    state.open();
    if (state.isEmpty()) {
        state.insert();
        state.fieldByName(QStringLiteral("kodTerminalu")).setValue(terminalCode);
    } else {
        state.edit();
    }
    const QString counter = uploadTask ? QStringLiteral("NeuspesnychNastaveni") : QStringLiteral("NeuspesnychNacteni");
    if (failed) {
        // A new row has no count yet: null counts as 0, so the first failure gives 1.
        TField &count = state.fieldByName(counter);
        count.setValue((count.isNull() ? 0 : count.asInteger()) + 1);
    } else {
        TField &moment =
            state.fieldByName(uploadTask ? QStringLiteral("CasPoslednihoNastaveni") : QStringLiteral("CasPoslednihoNacteni"));
        // With the clock in doubt the later moment wins: with 10:00 recorded, a clock showing 9:30
        // leaves 10:00, one showing 11:00 writes 11:00.
        TDateTime at = now();
        if (!uploadTask) {
            const std::optional<TDateTime> before = moment.isNull() ? std::nullopt : std::optional(moment.asDateTime());
            // Remembered before the new moment is written and only the first time, so that
            // clockDoubt compares with the read before this object's own and not with what it
            // wrote itself.
            if (!m_lastReadBefore)
                m_lastReadBefore = before;
            // A clock in doubt moves the last read no earlier: the moment
            // recorded before stays a witness against a clock set back. A
            // terminal's stamp is never recorded (ComputerClockCheck.h).
            if (!clockDoubt().isEmpty())
                at = std::max(before.value_or(0), at);
        }
        if (at > 0)
            moment.setValue(dateTimeToQDateTime(at));
        state.fieldByName(counter).setValue(0);
    }
    state.post();
    state.close();
}

bool TOffLineTerminal::IsMonitoringAppPresent()
{
    // Asked of the database once; the answer is kept for the life of the object.
    if (!m_monitoringAppPresent) {
        TCommand query(&m_connection);
        query.setCommandText(QStringLiteral("select applicationID from %1 where (applicationID = 'ZEP')")
                                 .arg(SystemTableNames::SYS_DDEF));
        m_monitoringAppPresent = !query.executeRow().isEmpty();
    }
    return *m_monitoringAppPresent;
}

QString TOffLineTerminal::GetDefaultOperation(const QString &terminalCode)
{
    return terminalDefaultOperation(m_connection, terminalCode);
}

// The newest punch of this terminal stored later than the given time, from either table; none when
// nothing lies ahead. At 10:00, with punches at 10:05 in one table and 10:20 in the other, it
// gives 10:20.
std::optional<TDateTime> TOffLineTerminal::storedPunchAhead(TDateTime computer)
{
    std::optional<TDateTime> newest;
    const QVariant after = m_connection.toDbValue(dateTimeToQDateTime(computer));
    for (const QString &sql :
         {QStringLiteral("select max(DatumCasOperace) from PuvodniDochazka where (Terminal = :term) and "
                         "(DatumCasOperace > :after)"),
          QStringLiteral("select max(DatumCasPruchodu) from HistoriePruchodu where (Terminal = :term) and "
                         "(DatumCasPruchodu > :after)")}) {
        TCommand query(&m_connection);
        query.setCommandText(sql);
        query.parameters().paramByName(QStringLiteral("term")).setValue(m_settings->ID);
        query.parameters().paramByName(QStringLiteral("after")).setValue(after);
        const QVariantList row = query.executeRow();
        // max() over no rows still returns a row, holding null.
        if (!row.isEmpty() && !row.at(0).isNull())
            newest = std::max(newest.value_or(0), storedMoment(row.at(0)));
    }
    return newest;
}

// An empty text means no doubt.
QString TOffLineTerminal::clockDoubt()
{
    TClockWitnesses witnesses;
    witnesses.server = m_serverClock ? m_serverClock() : std::nullopt;
    // In seconds east of UTC, so 3600 for an hour ahead.
    witnesses.computerUtcOffset = QDateTime::currentDateTime().offsetFromUtc();
    // A file's witnesses, read also where a server shows another time of day
    // than this computer (ComputerClockCheck.h).
    if (!serverShowsComputersTimeOfDay(now(), witnesses)) {
        witnesses.terminal = m_newestStamp;
        // Two levels of optional: the outer one empty means not looked up yet, the inner one empty
        // means the terminal has no recorded read. The row is therefore queried once at most.
        if (!m_lastReadBefore) {
            TCommand query(&m_connection);
            query.setCommandText(
                QStringLiteral("select CasPoslednihoNacteni from StavTerminalu where (kodTerminalu = :code)"));
            query.parameters().paramByName(QStringLiteral("code")).setValue(m_settings->ID);
            const QVariantList row = query.executeRow();
            m_lastReadBefore = row.isEmpty() || row.at(0).isNull()
                                   ? std::nullopt
                                   : std::optional(qDateTimeToDateTime(row.at(0).toDateTime()));
        }
        witnesses.lastRead = *m_lastReadBefore;
        witnesses.stored = storedPunchAhead(now());
    }
    return computerClockDoubt(now(), witnesses);
}
