#include "UnattendedReader.h"

#include "DisplayedUserName.h"
#include "GTranslate.h"
#include "ReaderJournal.h"
#include "TAgentStatusNotificator.h"
#include "TConnection.h"
#include "TTerminalLease.h"
#include "TTerminalTaskRunner.h"
#include "UnattendedReads.h"

#include <QElapsedTimer>
#include <QLocale>

namespace {

// A terminal another copy works with is looked at again after this long.
constexpr int kBusyRetrySeconds = 30;
constexpr int kJournalWidth = 2000;

QString terminalLabel(const TUnattendedRead &terminal)
{
    return terminal.name.isEmpty() ? terminal.code : QStringLiteral("%1 (%2)").arg(terminal.code, terminal.name);
}

// What went wrong, from the reporter's lines.
QString failureOf(const TAgentStatusNotificator &reporter)
{
    QStringList lines;
    for (const QString &line : reporter.logLines())
        if (!line.trimmed().isEmpty() && !line.startsWith(QStringLiteral("-----")))
            lines << line.trimmed();
    return TReaderJournal::oneLine(lines.isEmpty() ? reporter.GetFinalMessage() : lines.join(u'\n'));
}

QString seconds(qint64 ms)
{
    return QLocale().toString(double(ms) / 1000.0, 'f', 1) + QStringLiteral(" s");
}

} // namespace

TUnattendedReader::TUnattendedReader(TConnection &connection, const QString &applicationID, const QString &userName,
                                     TReaderJournal &journal, std::chrono::seconds defaultInterval)
    : m_connection(connection), m_journal(journal), m_defaultInterval(defaultInterval),
      m_runner(std::make_unique<TTerminalTaskRunner>(connection, applicationID, userName)),
      m_clock([&connection] { return TTerminalLease::databaseNow(connection); })
{
    m_runner->setShowUI(false);
    m_runner->setLogEveryTask(false);
    m_runner->setHolderName(gtr("kvorix-reader, uživatel %1").arg(displayedUserName(userName)));
}

TUnattendedReader::~TUnattendedReader() = default;

void TUnattendedReader::requestStop()
{
    m_stop = true;
    m_runner->requestStop();
}

TUnattendedReader::TRound TUnattendedReader::runRound()
{
    TRound round;
    if (m_stop)
        return round;
    const QDateTime start = m_clock();
    QElapsedTimer elapsed;
    elapsed.start();
    auto now = [&] { return start.addMSecs(elapsed.elapsed()); };
    auto dueAt = [&round](const QDateTime &moment) {
        if (moment.isValid() && (!round.nextDue.isValid() || moment < round.nextDue))
            round.nextDue = moment;
    };

    for (const TUnattendedRead &terminal : loadUnattendedReads(m_connection)) {
        if (m_stop)
            break;
        TReadSchedule schedule;
        try {
            schedule = TReadSchedule::parse(terminal.interval, m_defaultInterval);
            m_badSettings.erase(terminal.code);
        } catch (const EReadSchedule &e) {
            schedule = TReadSchedule::parse(QString(), m_defaultInterval);
            if (m_badSettings[terminal.code] != terminal.interval || terminal.interval.isEmpty()) {
                m_badSettings[terminal.code] = terminal.interval;
                m_journal.warning(gtr("%1: %2 Terminál se čte %3.")
                                      .arg(terminalLabel(terminal), e.message(), schedule.describe()));
            }
        }
        QDateTime last = terminal.lastRead;
        const auto began = m_began.find(terminal.code);
        if (began != m_began.end() && (!last.isValid() || began->second > last))
            last = began->second;
        const QDateTime moment = now();
        if (!schedule.due(last, moment)) {
            dueAt(schedule.nextDue(last, moment));
            continue;
        }
        const bool setClock =
            terminal.setsClock && (!terminal.clockSet.isValid() || terminal.clockSet.date() < moment.date());
        readTerminal(terminal, setClock, round);
        if (m_runner->lastTerminalBusy())
            dueAt(now().addSecs(kBusyRetrySeconds));
        else
            dueAt(schedule.nextDue(m_began[terminal.code], now()));
    }
    return round;
}

void TUnattendedReader::readTerminal(const TUnattendedRead &terminal, bool setClock, TRound &round)
{
    const QDateTime began = m_clock();
    QElapsedTimer took;
    took.start();
    const int result = m_runner->RunTerminalTask(
        setClock ? TTerminalTaskRunner::tmDateTime : TTerminalTaskRunner::tmReadHistory, terminal.code);
    const TAgentStatusNotificator *reporter = m_runner->lastReporter();
    if (m_runner->lastTerminalBusy()) {
        ++round.busy;
        m_journal.info(gtr("%1: %2 Přečte se později.").arg(terminalLabel(terminal), reporter->GetFinalMessage()));
        return;
    }
    m_began[terminal.code] = began;
    if (result == TAgentStatusNotificator::arAborted) {
        m_journal.warning(gtr("%1: čtení přerušeno, program končí; přijaté záznamy jsou uloženy a terminál je předá "
                              "znovu.")
                              .arg(terminalLabel(terminal)));
        return;
    }
    ++round.read;
    const bool failed = result != TAgentStatusNotificator::arSuccess;
    const bool clockDone = setClock && m_runner->lastUploadDone();
    const QString failure = failed && reporter ? failureOf(*reporter) : QString();
    if (failed)
        ++round.failed;
    try {
        noteUnattendedRead(m_connection, terminal.code, began, failed, failure, m_runner->lastRecordCount(),
                           clockDone ? std::optional<QDateTime>(began) : std::nullopt);
    } catch (const TGException &e) {
        m_journal.error(gtr("%1: výsledek čtení nelze zapsat do databáze: %2").arg(terminalLabel(terminal), e.message()));
    }
    QString line = gtr("%1: načteno záznamů: %2").arg(terminalLabel(terminal)).arg(m_runner->lastRecordCount());
    if (clockDone)
        line += gtr(", hodiny nastaveny");
    line += QStringLiteral(" (%1)").arg(seconds(took.elapsed()));
    if (failed)
        m_journal.error((line + QStringLiteral("; ") + gtr("CHYBA: %1").arg(failure)).left(kJournalWidth));
    else
        m_journal.info(line);
}
