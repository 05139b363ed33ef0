/*
 * Runs one terminal task from seeding the monitoring table to the event-log entry, for a single
 * terminal or for several in a row. RunTerminalTask and runTask refuse bad calls, mark the runner
 * busy through Running and hand over to runOne, directly or through runEach. runOne gathers
 * everything a task reports in one reporter, turns exceptions into an error result, and finally
 * moves the reporter into m_lastReporter, where runEach and the accessors read it. A stop may come
 * from another thread, so m_current and the stop flags change under m_stopLock, and m_current has
 * to be cleared before the reporter it points to is destroyed.
 */
#include "TTerminalTaskRunner.h"

#include "ContainerValueText.h"
#include "DatabaseErrors.h"
#include "DisplayedUserName.h"
#include "EventLog.h"
#include "FailureText.h"
#include "GDatutil.h"
#include "GStrUtil.h"
#include "GTranslate.h"
#include "TCommand.h"
#include "TConnection.h"
#include "TOffLineTerminal.h"
#include "TOperationIDMappingList.h"
#include "SpoolReplay.h"
#include "TThreadedDBLogWriter.h"
#include "TTerminalLease.h"
#include "TTerminalSettingsList.h"

#include <QLocale>
#include <QTime>
#include <algorithm>
#include <utility>

namespace {

// The count of what a read could not bring into the attendance, as the
// result's last line.
QString withOutsideLine(const THistoryReception::TOutsideAttendance &outside)
{
    // An empty line stays empty, so a read with nothing to count adds no stray line break to the
    // final message.
    const QString line = outsideAttendanceLine(outside);
    return line.isEmpty() ? line : QStringLiteral("\r\n") + line;
}

} // namespace

// The connection is kept by reference and has to outlive the runner. The clock and the holder name
// are defaults that setClock and setHolderName replace; the holder name goes into the lease of the
// task's own terminal and into the replay of the other spools.
TTerminalTaskRunner::TTerminalTaskRunner(TConnection &connection, const QString &applicationID,
                                         const QString &userName)
    : m_connection(connection), m_applicationID(applicationID), m_userName(userName), m_clock([] { return Now(); }),
      m_holderName(gtr("Kvorix, uživatel %1").arg(displayedUserName(userName)))
{
}

QString TTaskTerminal::label() const
{
    // A description of blanks counts as none. Both values go into one arg call, which fills the
    // places in a single pass, so a "%2" inside a code is not taken for the description's place.
    return description.trimmed().isEmpty() ? code : QStringLiteral("%1 (%2)").arg(code, description.trimmed());
}

void TTerminalTaskRunner::requestStop(TStopReason reason)
{
    // One lock covers the whole decision. With a reporter in place the stop goes straight to it;
    // without one it is left in m_stopPending for runOne to pick up. m_stopAsked is set besides
    // while the runner is busy, because a reporter knows only its own terminal and runEach must
    // learn that the remaining ones are to be left out.
    std::lock_guard lock(m_stopLock);
    m_stopReason = reason;
    if (m_running)
        m_stopAsked = true;
    if (m_current)
        m_current->RequestStop();
    else
        m_stopPending = true;
}

void TTerminalTaskRunner::SeedMonitoringTable()
{
    // The month of the runner's clock gives both bounds. An employment gets a row when it began by
    // lastDay and did not end before firstDay: with bounds of 1 and 31 March, one that ended on 1
    // March is included and one that ended on 28 February is not.
    const TDateTime today = m_clock();
    const auto seed = [&] {
        TCommand command(&m_connection);
        command.setCommandText(QStringLiteral(
            "insert into PuvDochProMonitorovani (RC,osobniCislo,datumNastupu,Pritomnost) "
            "select PP.RC, PP.osobniCislo, PP.datumNastupu, 0 from PracovniPomer PP "
            "where (PP.DatumNastupu <= :lastDay) and ((PP.DatumUkonceni is null) or (PP.DatumUkonceni >= :firstDay)) "
            "and (not exists(select * from PuvDochProMonitorovani PDM where (PDM.rc=PP.rc) and "
            "(PDM.osobniCislo=PP.osobniCislo) and (PDM.datumNastupu=PP.datumNastupu)))"));
        command.parameters().paramByName(QStringLiteral("lastDay")).setValue(dateTimeToQDateTime(LastDayOfMonth(today)));
        command.parameters().paramByName(QStringLiteral("firstDay")).setValue(dateTimeToQDateTime(FirstDayOfMonth(today)));
        command.execute();
    };
    // The outer try also catches what the inner handler throws, both the rethrown error and a
    // failure of the second attempt, so each of them leaves with the same heading. There is one
    // repeat only; a second key violation fails the task. Repeating is harmless because the insert
    // skips rows that exist by then.
    try {
        try {
            seed();
        } catch (const TGException &e) {
            // Another task (a read beside this one, another program) seeded
            // the same rows meanwhile: what is left is seeded now.
            if (!isKeyViolation(e.message()))
                throw;
            seed();
        }
    } catch (const TGException &e) {
        throw TGException(QStringLiteral("Chyba při generování záznamů do tabulky: 'PuvDochProMonitorovani'!\r")
                          + e.message());
    }
}

// The condition and the order match the master query of TTerminalSettingsList. If one changes, the
// others have to follow, taskTerminals included, or the first terminal named here would differ
// from the one runOne takes when no code is given.
QString TTerminalTaskRunner::GetFirstTerminalCode()
{
    TCommand query(&m_connection);
    query.setCommandText(QStringLiteral("select Kod from Terminal where (KodUrceni in (1,2,6)) "
                                        "and (KodRidicihoTerminalu is null) order by Kod"));
    const QVariantList row = query.executeRow();
    return row.isEmpty() ? QString() : row.at(0).toString();
}

QList<TTaskTerminal> TTerminalTaskRunner::taskTerminals()
{
    TCommand query(&m_connection);
    query.setCommandText(QStringLiteral("select Kod, Popis from Terminal where (KodUrceni in (1,2,6)) "
                                        "and (KodRidicihoTerminalu is null) order by Kod"));
    QList<TTaskTerminal> terminals;
    // Codes and descriptions are trimmed here, and runTask compares the chooser's codes exactly
    // with these trimmed ones.
    for (const QVariantList &row : query.executeRows())
        terminals.append({row.at(0).toString().trimmed(), row.at(1).toString().trimmed()});
    return terminals;
}

QString TTerminalTaskRunner::taskName(int mode)
{
    // The names stand in the order of TMode and are translated at each call, not when the table is
    // built. A mode outside the table gives an empty name.
    static const char *const names[] = {"Načtení historie z terminálu", "Generování nastavení terminálu",
                                        "Generování operací do terminálu", "Nastavení data a času terminálu"};
    return mode >= tmReadHistory && mode <= tmDateTime ? gtr(names[mode]) : QString();
}

QString TTerminalTaskRunner::finalMessage(int mode, int result, int records) const
{
    // Both tables are indexed by mode without a check; the entry methods have already refused
    // modes outside 0 to 3. The first success text is null and must not be reached, which the test
    // for tmReadHistory below ensures. An aborted task does not come here but goes to
    // stoppedMessage.
    static const char *const success[] = {
        nullptr, // by the count, below
        "Generování nastavení do terminálu proběhlo úspěšně\r\nCelkový počet vyčtených záznamů před generováním: %d.",
        "Generování operací do terminálu proběhlo úspěšně\r\nCelkový počet vyčtených záznamů před generováním: %d.",
        "Nastavení data a času do terminálu proběhlo úspěšně\r\nCelkový počet vyčtených záznamů před nastavením: %d."};
    static const char *const failure[] = {"Při načítání historie operací z terminálu došlo k chybám!",
                                          "Při generování nastavení terminálu došlo k chybám!",
                                          "Při generování operací do terminálu došlo k chybám!",
                                          "Při nastavení data a času do terminálu došlo k chybám!"};
    if (result == TAgentStatusNotificator::arError)
        return gtr(failure[mode]);
    const char *text = mode == tmReadHistory
        ? czechCountForm(records, "Načítání historie operací z terminálu proběhlo úspěšně\r\nNačten celkem %d záznam.",
                         "Načítání historie operací z terminálu proběhlo úspěšně\r\nNačteny celkem %d záznamy.",
                         "Načítání historie operací z terminálu proběhlo úspěšně\r\nNačteno celkem %d záznamů.")
        : success[mode];
    // The number is put in after translation, so the translated text has to keep its "%d". With 3
    // records the text of mode 1 ends in "před generováním: 3.".
    return gtr(text).replace(QLatin1String("%d"), QString::number(records));
}

QString TTerminalTaskRunner::stoppedMessage(int mode, int records, bool uploadBegun, const QString &stopReason) const
{
    // The user's Storno says the task's own words; the program's end or the time limit says why.
    QString text = stopReason.isEmpty()
                       ? TAgentStatusNotificator::defaultFinalMessage(TAgentStatusNotificator::arAborted, taskName(mode))
                       : stopReason;
    text += QStringLiteral("\r\n") +
            gtr(czechCountForm(records, "Do databáze byl uložen %d záznam načtený z terminálu.",
                               "Do databáze byly uloženy %d záznamy načtené z terminálu.",
                               "Do databáze bylo uloženo %d záznamů načtených z terminálu."))
                .replace(QLatin1String("%d"), QString::number(records));
    text += QStringLiteral("\r\n") + gtr("Záznamy, které program z terminálu ještě nenačetl, v terminálu zůstaly "
                                          "a načtou se při příštím čtení.");
    // Only tasks with an upload get this line. uploadBegun tells a transfer that was started, and
    // has to be repeated, from one the stop came before.
    if (mode != tmReadHistory)
        text += QStringLiteral("\r\n") + (uploadBegun ? gtr("Přenos do terminálu nebyl dokončen, úlohu je třeba "
                                                             "provést znovu.")
                                                        : gtr("Do terminálu nebylo nic odesláno."));
    return text;
}

// Marks the runner busy for as long as it lives, and tells whoever watches.
struct TTerminalTaskRunner::Running {
    TTerminalTaskRunner &runner;
    explicit Running(TTerminalTaskRunner &r) : runner(r) { set(true); }
    ~Running() { set(false); }
    Running(const Running &) = delete;
    Running &operator=(const Running &) = delete;
    // The flags of the previous run are cleared at both ends, but m_stopPending is left alone: a
    // stop asked before the task began must still reach its reporter.
    void set(bool on)
    {
        {
            std::lock_guard lock(runner.m_stopLock);
            runner.m_current = nullptr;
            runner.m_stopAsked = false;
            runner.m_running = on;
        }
        // Called after the lock is released, since m_stopLock is not recursive and a handler that
        // calls requestStop would otherwise block itself.
        if (runner.m_runningChanged)
            runner.m_runningChanged(on);
    }
};

int TTerminalTaskRunner::RunTerminalTask(int mode, const QString &terminalCode)
{
    // A mode out of range is refused with the same -1 as a second task. The check comes before
    // Running is made, because its constructor and destructor would reset the stop state of the
    // task already running.
    if (m_running || mode < tmReadHistory || mode > tmDateTime)
        return -1;
    const Running running(*this);
    return runOne(mode, terminalCode, true);
}

int TTerminalTaskRunner::runTask(int mode, const TChooser &choose)
{
    if (m_running || mode < tmReadHistory || mode > tmDateTime)
        return -1;
    QList<TTaskTerminal> terminals;
    try {
        terminals = taskTerminals();
    } catch (const TGException &) {
        // The task itself meets the failure and reports it as it should.
    }
    // An empty list, also after a failed query, goes on without a code: runOne then takes the
    // first master terminal itself or reports the failure.
    if (terminals.size() < 2)
        return RunTerminalTask(mode);
    // Without a chooser the first terminal is taken. An empty answer ends here, before the runner
    // is marked busy, so no handler is told and nothing is logged.
    const QStringList codes = choose ? choose(terminals) : QStringList{terminals.first().code};
    if (codes.isEmpty())
        return kNotChosen;
    if (codes.size() == 1)
        return RunTerminalTask(mode, codes.first());
    QList<TTaskTerminal> chosen;
    for (const QString &code : codes) {
        const auto known = std::find_if(terminals.cbegin(), terminals.cend(),
                                        [&code](const TTaskTerminal &t) { return t.code == code; });
        // A code the list does not know is still worked on; having no description, it is shown as
        // the bare code.
        chosen.append(known != terminals.cend() ? *known : TTaskTerminal{code, QString()});
    }
    const Running running(*this);
    return runEach(mode, chosen);
}

int TTerminalTaskRunner::runEach(int mode, const QList<TTaskTerminal> &terminals)
{
    int worst = TAgentStatusNotificator::arSuccess;
    QStringList messages, lines;
    qsizetype done = 0;
    for (const TTaskTerminal &terminal : terminals) {
        {
            std::lock_guard lock(m_stopLock);
            // Catches a stop that came after the previous runOne had already settled its result,
            // when the old reporter can no longer pass it on.
            if (m_stopAsked)
                break;
        }
        const int result = runOne(mode, terminal.code, false);
        ++done;
        // The reference holds only until the next runOne, which destroys this reporter, so message
        // and lines are copied in this round.
        const TAgentStatusNotificator &reporter = *m_lastReporter;
        messages << reporter.GetFinalMessage();
        if (!reporter.logLines().isEmpty())
            lines << QString() << gtr("Terminál %1:").arg(terminal.label()) << reporter.logLines();
        // The results are ranked by hand because their numbers do not follow severity: error is 1
        // and aborted 2. An error followed by an abort stays an error, and an error alone does not
        // keep the next terminals from being processed.
        if (result == TAgentStatusNotificator::arError)
            worst = result;
        else if (result == TAgentStatusNotificator::arAborted) {
            if (worst == TAgentStatusNotificator::arSuccess)
                worst = result;
            break;
        }
    }
    // done counts the stopped terminal too. With T1 finished and T2 aborted out of T1, T2 and T3,
    // done is 2 and mid(2) names just T3 as not processed.
    if (done < terminals.size()) {
        QStringList left;
        for (const TTaskTerminal &terminal : terminals.mid(done))
            left << terminal.label();
        messages << gtr("Další terminály nebyly zpracovány: %1.").arg(left.join(QStringLiteral(", ")));
    }
    // runOne was told not to show the single results, so this reporter exists only to show them
    // joined. It does not replace m_lastReporter, which stays that of the last terminal processed.
    if (m_showUI) {
        TAgentStatusNotificator summary(taskName(mode), true, false);
        if (m_windows)
            summary.setWindows(*m_windows);
        summary.SetAgentResult(worst);
        summary.SetFinalMessage(messages.join(QStringLiteral("\r\n\r\n")));
        summary.AddLogLines(lines);
        summary.ShowResult();
    }
    return worst;
}

int TTerminalTaskRunner::runOne(int mode, const QString &terminalCode, bool showResult)
{
    {
        // The terminal before's reporter goes: a stop asked meanwhile waits for this task.
        std::lock_guard lock(m_stopLock);
        m_current = nullptr;
    }
    // Must follow the clearing of m_current: in a run over several terminals it still pointed to
    // this object, and a stop from another thread would call a destroyed reporter.
    m_lastReporter.reset();
    auto reporter = std::make_unique<TAgentStatusNotificator>(taskName(mode), m_showUI, false);
    if (m_windows)
        reporter->setWindows(*m_windows);
    {
        std::lock_guard lock(m_stopLock);
        // Publishing the reporter and taking over a waiting stop happen under one lock, so a stop
        // finds either the reporter or the flag. The exchange stands first in the condition on
        // purpose: behind m_stopAsked it could be skipped, and the flag would then stop the next
        // task as well.
        m_current = reporter.get();
        if (std::exchange(m_stopPending, false) || m_stopAsked)
            reporter->RequestStop();
    }
    // These live outside the try so that a task that fails midway still reports what it had
    // counted by then.
    int records = 0;
    THistoryReception::TOutsideAttendance outside;
    int keptInSpool = 0;
    bool busy = false;
    bool uploadDone = false;
    bool uploadBegun = false;
    QString code = terminalCode;
    // The terminal named in the result where the user may not know which one it was.
    QString named;
    try {
        // A database that fails here (its connection lost) fails the task like any later failure.
        SeedMonitoringTable();
        const TTerminalSettingsList terminals(m_connection);
        const TOperationIDMappingList operations(m_connection);
        if (code.isEmpty())
            code = terminals.count() > 0 ? terminals[0].ID : QString();
        if (terminals.count() > 1)
            if (const TTerminalSettings *terminal = terminals.FindByCode(code))
                named = TTaskTerminal{terminal->ID, terminal->Name}.label();
        if (m_replaysOtherSpools)
            replayOtherSpools(terminals, operations, code, *reporter, records, outside);
        // Held before the driver reaches the terminal, given back after it has let go.
        std::optional<TTerminalLease> lease;
        // The lease is declared before the off-line terminal and so is destroyed after it, also
        // when an exception leaves the block. A code missing from the list, or an empty one, takes
        // no lease, and the terminal is given a null pointer.
        if (terminals.FindByCode(code))
            lease.emplace(m_connection, code, m_holderName);
        TOffLineTerminal terminal(m_connection, reporter.get(), m_applicationID, m_userName, code, terminals);
        terminal.setClock(m_clock);
        if (m_serverClock)
            terminal.setServerClock(m_serverClock);
        terminal.setLease(lease ? &*lease : nullptr);
        if (m_terminalPrepared)
            m_terminalPrepared(terminal);
        const bool beforeUpload = mode > tmReadHistory;
        terminal.ReadLOGMessages(beforeUpload, *reporter);
        // A Storno (or the program's stop) ends the task where it is: what is
        // not read yet stays in the terminal, and nothing is sent. A read that
        // had taken its last record ends as it would have; what did not run
        // makes the task stopped.
        const bool stoppedBeforeRead = reporter->StopRequested();
        if (!stoppedBeforeRead)
            terminal.ReadHistory(beforeUpload, operations, records, *reporter);
        outside += terminal.outsideAttendance();
        keptInSpool = terminal.keptInSpool();
        if (reporter->StopRequested()) {
            // Only a success is turned into aborted, so an error met earlier stays visible. For
            // mode 0, a stop noticed after ReadHistory has run leaves the result as the read set
            // it; with an upload still to come the task counts as aborted.
            if ((stoppedBeforeRead || beforeUpload)
                && reporter->GetAgentResult() == TAgentStatusNotificator::arSuccess)
                reporter->SetAgentResult(TAgentStatusNotificator::arAborted);
        } else {
            // Set before the transfer starts, so that one aborted halfway is reported as
            // unfinished and not as "nothing sent". uploadDone, in contrast, takes the answer of
            // the call and stays false if it throws.
            uploadBegun = mode != tmReadHistory;
            switch (mode) {
            case tmSettings: uploadDone = terminal.SendSettings(*reporter); break;
            case tmOperations: uploadDone = terminal.SendOperations(*reporter); break;
            case tmDateTime: uploadDone = terminal.SendDateTime(*reporter); break;
            default: break;
            }
        }
    } catch (const ETerminalBusy &e) {
        // This handler stands before the general one so that a held terminal is told apart from a
        // failure: its message is shown alone, without the heading with the terminal's code.
        busy = true;
        reporter->SetAgentResult(TAgentStatusNotificator::arError);
        reporter->AddFailureLines({QString(), e.message()});
    } catch (const std::exception &e) {
        reporter->SetAgentResult(TAgentStatusNotificator::arError);
        const QString failure = failureText(e);
        reporter->AddFailureLines({QString(), gtr("Chyba při provedení úlohy pro terminál:") + u' ' + code, failure});
        // A connection the database cut off serves nothing more: the event
        // log, and what the program does next, get a new one.
        if (isConnectionLost(failure))
            m_connection.releaseThreadConnection();
    }
    const int result = reporter->GetAgentResult();
    // Relies on the busy handler having added its message as the last log line; constLast needs a
    // list that is not empty.
    if (busy)
        reporter->SetFinalMessage(reporter->logLines().constLast());
    else if (result != TAgentStatusNotificator::arAborted)
        reporter->SetFinalMessage(finalMessage(mode, result, records)
                                  + (mode == tmReadHistory && result != TAgentStatusNotificator::arError
                                         ? withOutsideLine(outside)
                                         : QString()));
    else
        reporter->SetFinalMessage(stoppedMessage(mode, records, uploadBegun, stoppedText(code)));
    // Put in front last, so that it heads whichever of the three messages was chosen.
    if (!named.isEmpty())
        reporter->SetFinalMessage(gtr("Terminál %1:").arg(named) + QStringLiteral("\r\n")
                                  + reporter->GetFinalMessage());
    // The final message and the end time have to be set before LogTaskResult, which reads both
    // from the reporter.
    reporter->SetEndTime(m_clock());
    // With m_logEveryTask off, a read that succeeded with 0 records leaves no entry, while a
    // failed read with 0 records does, and so does an upload that read none.
    const bool nothingDone = busy || (mode == tmReadHistory && result == TAgentStatusNotificator::arSuccess && records == 0);
    if (m_logEveryTask || !nothingDone)
        LogTaskResult(code, *reporter);
    if (m_showUI && showResult)
        reporter->ShowResult();
    m_lastRecordCount = records;
    m_lastOutside = outside;
    m_lastKeptInSpool = keptInSpool;
    m_lastBusy = busy;
    m_lastUploadDone = uploadDone;
    // The move hands over ownership without moving the object, so m_current remains valid until
    // the next runOne or the end of Running clears it.
    m_lastReporter = std::move(reporter);
    return result;
}

void TTerminalTaskRunner::replayOtherSpools(const TTerminalSettingsList &terminals,
                                            const TOperationIDMappingList &operations, const QString &code,
                                            TAgentStatusNotificator &reporter, int &records,
                                            THistoryReception::TOutsideAttendance &outside)
{
    std::vector<TLogMessage> repeats;
    for (int i = 0; i < terminals.count(); ++i) {
        // Only master terminals are gone through. The task's own one is left out here, as this
        // runs before its lease is taken and its history read.
        const QString other = terminals[i].ID;
        if (other == code)
            continue;
        const TSpoolReplay replay = replaySpool(m_connection, terminals, operations, other, m_holderName);
        if (!replay.tried)
            continue;
        // Spools that gave 2 and 3 records raise the task's count by 5, so the final message and
        // the test for an idle task include them.
        records += replay.stored;
        outside += replay.outside;
        if (replay.stored > 0)
            reporter.AddLogLines({QString(), gtr("Terminál %1: uloženo záznamů ze záložního souboru: %2")
                                                 .arg(other)
                                                 .arg(replay.stored)});
        if (!replay.errors.isEmpty()) {
            // The error marks the whole task, but the loop goes on with the other spools and the
            // task's own terminal is still read afterwards.
            reporter.SetAgentResult(TAgentStatusNotificator::arError);
            reporter.AddFailureLines(QStringList{QString(), gtr("Terminál %1: záznamy ze záložního souboru nelze uložit:").arg(other)}
                                     + replay.errors);
        }
        // The local name hides the parameter inside this if: it is the text for this one spool,
        // while the totals were added above.
        if (const QString outside = outsideAttendanceLine(replay.outside); !outside.isEmpty())
            reporter.AddLogLines({QString(), gtr("Terminál %1:").arg(other) + u' ' + outside});
        if (!replay.notices.isEmpty())
            reporter.AddLogLines(replay.notices);
        repeats.insert(repeats.end(), replay.possibleRepeats.begin(), replay.possibleRepeats.end());
    }
    if (repeats.empty())
        return;
    // The writer is made only when there is something to write. Each possible repeat goes both to
    // the task's report and to the event log as a message of its own.
    TThreadedDBLogWriter log(false, m_connection, m_applicationID, m_userName);
    for (const TLogMessage &message : repeats) {
        reporter.AddLogLines({message.description, message.comment, QString()});
        log.AddMessage(message.description, message.category, message.comment);
    }
}

QString TTerminalTaskRunner::stoppedText(const QString &terminalCode)
{
    std::optional<TStopReason> reason;
    {
        std::lock_guard lock(m_stopLock);
        // Copied under the lock, since requestStop may write it from another thread. No reason
        // gives an empty text, which the callers take as a stop by the user.
        reason = m_stopReason;
    }
    if (!reason)
        return QString();
    const QString text = *reason == TStopReason::ProgramEnds
                             ? gtr("Úloha terminálu \"%s\" přerušena ukončením programu.")
                             : gtr("Úloha terminálu \"%s\" přerušena: trvala déle, než je dovoleno.");
    return QString(text).replace(QLatin1String("%s"), terminalCode);
}

void TTerminalTaskRunner::LogTaskResult(const QString &terminalCode, TAgentStatusNotificator &reporter)
{
    const TDateTime start = reporter.GetStartTime();
    // An end time of 0 means it was not set, and the present moment stands in for it.
    const TDateTime end = reporter.GetEndTime() != 0 ? reporter.GetEndTime() : m_clock();
    // The difference is in days and its fraction is read as a time of day: 0.0625 gives 01:30:00.
    // A clock set back during the task would make it negative, so it is held at zero.
    const QTime duration = dateTimeToQDateTime(std::max(0.0, end - start)).time();
    QString comment = reporter.GetFinalMessage() + QStringLiteral("\r\r");
    comment += gtr("Čas počátku úlohy") + QStringLiteral(": ") + formatDateTime(start) + u'\r';
    comment += gtr("Čas ukončení úlohy") + QStringLiteral(": ") + formatDateTime(end) + u'\r';
    // The long time format of the locale may hold a "t" for the time zone, which means nothing for
    // a duration. It is removed together with the space left beside it: "H:mm:ss t" becomes
    // "H:mm:ss".
    comment += gtr("Celkový čas úlohy") + QStringLiteral(": ") + QLocale().toString(duration, QLocale().timeFormat(QLocale::LongFormat).remove(u't').trimmed()) + u'\r';
    comment += u'\r';
    for (const QString &line : reporter.logLines())
        comment += line + QStringLiteral("\r\n");
    QString description;
    switch (reporter.GetAgentResult()) {
    case TAgentStatusNotificator::arError: description = gtr("Chyba při provedení úlohy terminálu \"%s\" !"); break;
    case TAgentStatusNotificator::arAborted:
        // Passing "%s" as the code puts the placeholder back in its own place, so this text, like
        // the others, gets the terminal code in the one replacement at the end.
        description = stoppedText(QStringLiteral("%s"));
        if (description.isEmpty())
            description = gtr("Úloha terminálu \"%s\" přerušena uživatelem!");
        break;
    default: description = gtr("Úloha terminálu \"%s\" provedena úspěšně."); break;
    }
    DB_AddRecordToLog(&m_connection, m_applicationID, m_userName, description.replace(QLatin1String("%s"), terminalCode),
                      gtr("TERMINAL"), comment);
}
