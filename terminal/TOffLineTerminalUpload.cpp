// The uploads: settings (display text, date and time, operations, default
// operation times, person lists, access plans, permanent relay closures), the
// operations alone, or the date and time alone.

#include "FailureText.h"
#include "GStrUtil.h"
#include "GTranslate.h"
#include "MessageRequests.h"
#include "TAgentStatusNotificator.h"
#include "TDataSet.h"
#include "TOffLineTerminal.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"

namespace {

// The trimming matters to the callers: a code made only of blanks becomes empty, and they then
// fall back to the operation's own code.
QString uploadText(TDataSet &rows, const char *column) { return rows.fieldByName(QLatin1String(column)).asString().trimmed(); }
// A null counts as 0, which for the relay masks means no relay at all.
int uploadInteger(TDataSet &rows, const char *column)
{
    const TField &field = rows.fieldByName(QLatin1String(column));
    return field.isNull() ? 0 : field.asInteger();
}

// Every statement passed here must contain the :terminal parameter, the only one that is filled
// in. The data set comes back open and belongs to the caller.
std::unique_ptr<TDataSet> openQuery(TConnection &connection, const QStringList &lines, const QString &terminal)
{
    auto query = std::make_unique<TDataSet>(&connection);
    query->setReadOnly(true);
    query->setSQLLines(lines);
    query->parameters().paramByName(QStringLiteral("terminal")).setValue(terminal);
    query->open();
    return query;
}

// A Storno (or the program's stop) met between two parts of an upload: the
// part in hand is finished, so that no list in the terminal is left half sent,
// and nothing more goes out.
struct TUploadStopped {};

// TUploadStopped is not derived from std::exception, so the handlers for failures let it pass and
// it reaches its own handler, which ends the upload as stopped and not as failed with an error
// text. Call this only between parts, never between a begin and its end.
void stopPoint(const TAgentStatusNotificator &reporter)
{
    if (reporter.StopRequested())
        throw TUploadStopped{};
}

// A person-list kind of the upload: its number, whether the driver takes it
// and what it asks for.
struct UserListKind {
    // Equal to the kind's position in the vector of SendSettings, which addresses the kinds by
    // index.
    int infoType;
    TUserListSupport support;
    // Starts as what the terminal's settings permit; SendSettings then narrows it to what the
    // driver supports.
    bool sent;
    // Stays empty for a kind that is not sent, so the progress total can add up all kinds without
    // asking.
    std::vector<std::unique_ptr<TUserInfo>> users;
    int leftOutByTime = 0;
};

} // namespace

// The statement has two shapes. Only the one with monitoring returns Stav and blokovatRele, so the
// withMonitoring flag given to sendOperationRows must agree with the answer of
// IsMonitoringAppPresent here.
std::unique_ptr<TDataSet> TOffLineTerminal::operationsQuery()
{
    if (!IsMonitoringAppPresent())
        return openQuery(m_connection,
                         {QStringLiteral("select O.kod, O.PopisProDochazku, P.PoradoveCislo, P.KodOperaceVTerminalu, "
                                         "P.OteviratZamek"),
                          QStringLiteral("from PovolenaOperaceTerminalu P, OperaceDochazky O"),
                          QStringLiteral("where (O.kod = P.operace) and (P.terminal = :terminal)"),
                          QStringLiteral("order by P.poradoveCislo, O.kod")},
                         m_settings->ID);
    // The outer joins keep operations that are not monitored, their Stav being null. For a
    // monitored one, the state row still open (casDo is null) decides: with Stav 0 and
    // blokovatPriVypnuti 1 none of the three conditions holds and the operation is left out, while
    // with blokovatPriVypnuti 0 it stays.
    return openQuery(
        m_connection,
        {QStringLiteral("SELECT O.kod, O.PopisProDochazku,"), QStringLiteral("  PovolenaOperaceTerminalu.PoradoveCislo,"),
         QStringLiteral("  PovolenaOperaceTerminalu.KodOperaceVTerminalu,"),
         QStringLiteral("  PovolenaOperaceTerminalu.OteviratZamek,"),
         QStringLiteral("  StavZarizeni.Stav, MonitorovanaOperace.blokovatRele"), QStringLiteral("FROM"),
         QStringLiteral(" (( PovolenaOperaceTerminalu INNER JOIN OperaceDochazky O on (O.kod = PovolenaOperaceTerminalu.Operace))"),
         QStringLiteral("    LEFT OUTER JOIN MonitorovanaOperace"),
         QStringLiteral("      ON ( ( MonitorovanaOperace.terminal = PovolenaOperaceTerminalu.terminal )"),
         QStringLiteral("           AND ( MonitorovanaOperace.operace = PovolenaOperaceTerminalu.Operace )"),
         QStringLiteral("         )"), QStringLiteral("  ) LEFT OUTER JOIN StavZarizeni"),
         QStringLiteral("      ON ( StavZarizeni.kodZarizeni = MonitorovanaOperace.zarizeni"),
         QStringLiteral("           AND (StavZarizeni.casDo IS NULL)"), QStringLiteral("         )"), QStringLiteral("WHERE"),
         QStringLiteral("   (StavZarizeni.stav IS NULL  OR  StavZarizeni.stav <> 0  OR MonitorovanaOperace.blokovatPriVypnuti = 0)"),
         QStringLiteral("   AND PovolenaOperaceTerminalu.Terminal = :terminal")},
        m_settings->ID);
}

// Needs a communication already begun, and rows that come from operationsQuery. Sends them between
// the driver's begin and end calls, the number of rows being announced first.
void TOffLineTerminal::sendOperationRows(TDataSet &rows, bool withMonitoring, TAgentStatusNotificator &reporter)
{
    m_driver->beginOfOperationsSending(m_handle, rows.recordCount());
    rows.first();
    while (!rows.eof()) {
        // The code set for this terminal has precedence; without one the operation's general code
        // is sent.
        QString code = uploadText(rows, "KodOperaceVTerminalu");
        if (code.isEmpty())
            code = uploadText(rows, "kod");
        const QString name = uploadText(rows, "PopisProDochazku");
        int unlock = uploadInteger(rows, "OteviratZamek");
        // In state 0 or 3, or with no state known, the relays in blokovatRele are taken out of the
        // unlock mask: an unlock of 3 with blokovatRele 2 gives 3 & ~2 = 1. For an operation that
        // is not monitored blokovatRele is null and read as 0, so the mask stays whole.
        if (withMonitoring) {
            const TField &state = rows.fieldByName(QStringLiteral("Stav"));
            const int stateValue = state.isNull() ? 0 : state.asInteger();
            if (state.isNull() || stateValue == 0 || stateValue == 3)
                unlock &= ~uploadInteger(rows, "blokovatRele");
        }
        // Moves on before sending, because only then does eof() tell whether the row in hand was
        // the last. Everything needed from the row must therefore be read above this line.
        rows.next();
        reporter.StepProgress(1);
        reporter.SetProgressMessage(step("Odesílání operace:") + u' ' + name);
        m_driver->sendOperation(m_handle, code, name, unlock, rows.eof());
    }
    m_driver->endOfOperationsSending(m_handle);
}

// Sends one person list of the given kind within a running communication. An empty vector still
// makes the begin and end calls with a count of 0, which is the way offerToEmptyKeptList empties a
// list.
void TOffLineTerminal::SendUserInfos(int infoType, const std::vector<std::unique_ptr<TUserInfo>> &users,
                                     TAgentStatusNotificator &reporter)
{
    m_driver->beginOfUserInfoSending(m_handle, infoType, int(users.size()));
    for (size_t i = 0; i < users.size(); ++i) {
        const TUserInfo &user = *users[i];
        reporter.StepProgress(1);
        reporter.SetProgressMessage(step("Odesílání informací o uživateli:") + u' ' + user.firstName + u' '
                                    + user.lastName);
        TUserInfoRecord record;
        // The setting picks which of the person's two keys the terminal gets. There is no fallback
        // from one to the other.
        record.keyID = m_settings->UseKeyID2 ? user.keyID2 : user.keyID;
        record.privateNumber = user.osobniCislo;
        record.lastName = user.lastName;
        record.firstName = user.firstName;
        record.pin = user.pin;
        record.relayAccessMask = user.relayAccessMask;
        record.relayFullAccessMask = user.relayFullAccessMask;
        record.fullAccess = user.fullAccess;
        // The text refers to plans by their numbers in the shared plan list, so it makes sense in
        // the terminal only together with the list that SendAccessPlans sends later in the same
        // upload.
        record.accessPlanList = user.GetAccessPlanListText();
        record.saldo = user.saldo;
        record.extendedSaldo = user.extendedSaldo;
        // A person without a template is sent with empty bytes and not skipped.
        record.templateBytes = user.templateBytes.value_or(QByteArray());
        m_driver->sendUserInfo(m_handle, record, i + 1 == users.size());
    }
    m_driver->endOfUserInfoSending(m_handle);
    // Asked only after the end call, when the driver has seen the whole list, and still inside the
    // communication, because the answer may send another list.
    offerToEmptyKeptList(infoType, int(users.size()), reporter);
}

void TOffLineTerminal::offerToEmptyKeptList(int infoType, int persons, TAgentStatusNotificator &reporter)
{
    // No value means that no old list was kept, and 0 that the kept list is empty; neither leads
    // to a question. A positive value is the number of cards, and a negative one means a list was
    // kept but its size is not known, so the question below leaves the number out.
    const std::optional<int> held = m_driver->userListKept(m_handle);
    // The returned cards and withdrawn access of the list kept still open the
    // door; a terminal that holds none has nothing to empty.
    if (!held || *held == 0 || !reporter.ShowsWindows())
        return;
    const QString kept = *held > 0
                             ? QStringLiteral("Terminál si proto ponechal svůj dosavadní seznam karet (počet karet: %1)")
                                   .arg(*held)
                             : QStringLiteral("Terminál si proto ponechal svůj dosavadní seznam karet");
    const QString question =
        QStringLiteral("Do terminálu \"%1\" nelze přenést žádnou z osob seznamu (počet osob: %2); důvody uvede "
                       "výsledek úlohy.\r%3 a karty z něj dál otevírají dveře, i karty již vrácené a karty osob, "
                       "které přístup ztratily.\r\rPřejete si seznam karet v terminálu vyprázdnit?")
            .arg(m_settings->ID)
            .arg(persons)
            .arg(kept);
    if (!QuestMsg(question, false))
        return;
    // A list announced with 0 persons, with nothing between begin and end. It uses the
    // communication the caller has begun.
    m_driver->beginOfUserInfoSending(m_handle, infoType, 0);
    m_driver->endOfUserInfoSending(m_handle);
}

// Sends the plans under the same index numbers that the persons' records carry. Renumbering them
// here would give people the wrong access times. With no plans the begin and end calls are still
// made, with a count of 0.
void TOffLineTerminal::SendAccessPlans(const TTerminalAccessPlanList &plans, TAgentStatusNotificator &reporter)
{
    m_driver->beginOfAccessPlansSending(m_handle, plans.count());
    for (int i = 0; i < plans.count(); ++i) {
        const TAccessPlanInfo &plan = plans[i];
        reporter.StepProgress(1);
        reporter.SetProgressMessage(step("Odesílání přístupového plánu:") + u' ' + QString::number(plan.index));
        m_driver->sendAccessPlan(m_handle, plan.index, plan.timeFrom, plan.timeTo, plan.weekDayMask, plan.readerMask,
                                 i + 1 == plans.count());
    }
    m_driver->endOfAccessPlansSending(m_handle);
}

// Everything is read from the database and checked before the communication begins, so a failed
// query or an empty person list leaves the terminal as it was. Then the parts go out in a fixed
// order, with a stop point between them. False is also answered after a complete upload when the
// clock was refused or persons are missing.
bool TOffLineTerminal::SendSettings(TAgentStatusNotificator &reporter)
{
    bool communicating = false;
    bool windowOpen = false;
    // Separates a stop during the preparation, when the terminal has received nothing, from one
    // during the upload, which counts as failed in the terminal's state.
    bool begun = false;
    try {
        std::vector<UserListKind> kinds;
        // The order must follow the kind numbers, because the code below reaches the kinds by
        // index. Kind 0 is always wanted, kinds 1 and 2 are dropped by NoSaldoRights and kind 3 by
        // NoTemplates.
        kinds.push_back({0, m_driver->userInformaitonsAreSupported(m_handle), true, {}});
        kinds.push_back({1, m_driver->unlockRestrictionInformaitonsAreSupported(m_handle), !m_settings->NoSaldoRights, {}});
        kinds.push_back({2, m_driver->saldoIsSupported(m_handle), !m_settings->NoSaldoRights, {}});
        kinds.push_back({3, m_driver->templatesAreSupported(m_handle), !m_settings->NoTemplates, {}});
        // Must be set before BuildUserList is called, which receives these options.
        kinds[2].support.saldoRequired = true;
        kinds[3].support.templateRequired = true;

        const bool monitoring = IsMonitoringAppPresent();
        // Here and for the two queries below, a null pointer means that the driver does not take
        // that part; the progress total and the sending steps test for it.
        std::unique_ptr<TDataSet> operations;
        if (m_driver->operationsAreSupported(m_handle))
            operations = operationsQuery();
        // The order by time is essential: the sending loop turns neighbouring rows into intervals
        // of the day.
        std::unique_ptr<TDataSet> defaultTimes;
        if (m_driver->defaultOperationTimesAreSupported(m_handle))
            defaultTimes = openQuery(m_connection,
                                     {QStringLiteral("select P.operace, P.KodOperaceVTerminalu, C.CasNastaveniOperace, "
                                                     "C.MaskaRele"),
                                      QStringLiteral("from PovolenaOperaceTerminalu P, CasNastaveniOperace C"),
                                      QStringLiteral("where (P.terminal = :terminal)"),
                                      QStringLiteral("  and (C.terminal = P.terminal)"),
                                      QStringLiteral("  and (C.operace = P.operace)"),
                                      QStringLiteral("  and (C.poradoveCislo = P.poradoveCislo)"),
                                      QStringLiteral("order by C.CasNastaveniOperace")},
                                     m_settings->ID);
        // One plan list for the whole upload: every kind numbers its persons'
        // plans in it, so that the numbers each person carries are those of
        // the one list the terminal receives.
        TTerminalAccessPlanList plans;
        // Becomes true when at least one kind that is sent needs plans. Otherwise the plan list is
        // neither counted in the progress nor sent, whatever was gathered in it.
        bool plansAsked = false;
        for (UserListKind &kind : kinds) {
            kind.sent = kind.sent && kind.support.supported;
            if (!kind.sent)
                continue;
            BuildUserList(reporter, kind.users, plans, kind.support, &kind.leftOutByTime);
            stopPoint(reporter);
            plansAsked = plansAsked || kind.support.accessPlansRequired;
        }
        // The list that tells the terminal who may come in: the persons, or
        // for a terminal without them the unlock restrictions.
        const UserListKind *personList = kinds[0].sent ? &kinds[0] : kinds[1].sent ? &kinds[1] : nullptr;
        // A terminal that takes persons and would get none would lose every
        // person it holds: said before anything is sent, never reported as done.
        if (personList && personList->users.empty())
            throw TGException(QStringLiteral("K terminálu \"%1\" nemá povolen přístup žádná osoba s platnou kartou, "
                                             "nastavení nebylo odesláno.\rPřístup osob se povoluje v nastavení "
                                             "terminálu (Přístupy - Osoby).")
                                  .arg(m_settings->ID));
        // Everybody with a valid card and access must be on the list (or left
        // out by the driver's wish for the access of this moment).
        const int withAccess = personList ? CountPersonsWithAccess(personList->support.addUsersFromSubterminals) : 0;
        // Persons left out because of the time are added back, so that they do not look lost. With
        // 50 persons entitled, 48 on the list and 2 left out by time make 50 and all is well; 47
        // and 2 make 49, and the upload is reported as incomplete at the end.
        const int listed = personList ? int(personList->users.size()) + personList->leftOutByTime : 0;
        std::unique_ptr<TDataSet> relays;
        if (m_driver->permanentRelayClosuresSupported(m_handle))
            relays = openQuery(m_connection,
                               {QStringLiteral("select *"), QStringLiteral("from SpinaniRele"),
                                QStringLiteral("where (Terminal = :terminal)"),
                                QStringLiteral("order by MaskaRele, DenVTydnu, CasOd, CasDo")},
                               m_settings->ID);

        // The 2 stands for the steps of the display text and the date and time. With 10
        // operations, 3 default times, no relay closures, 4 plans and 50 persons in all lists the
        // total is 2 + 10 + 3 + 0 + 4 + 50 = 69.
        int total = 2 + (operations ? operations->recordCount() : 0) + (defaultTimes ? defaultTimes->recordCount() : 0)
            + (relays ? relays->recordCount() : 0) + (plansAsked ? plans.count() : 0);
        for (const UserListKind &kind : kinds)
            total += int(kind.users.size());
        reporter.SetProgressCurr(0);
        reporter.SetProgressMax(total);
        reporter.SetProgressMessage(step("Zahájení komunikace..."));
        reporter.BeginStatusWindow(TAgentStatusNotificator::stProgress, true,
                                   withID("Generování nastavení terminálu: %s"));
        windowOpen = true;

        // Found out before the terminal is called. A doubt holds back only the time: the other
        // parts are still sent, and the refusal is told at the end as an error. With NoGenDateTime
        // the clock is not examined at all.
        const QString clockRefused = m_settings->NoGenDateTime ? QString() : clockDoubt();
        // The last point where a stop leaves the terminal untouched.
        stopPoint(reporter);
        begun = true;
        m_driver->beginCommunication(m_handle, 2, m_connectionString);
        communicating = true;
        reporter.StepProgress(1);
        reporter.SetProgressMessage(step("Nastavení názvu terminálu..."));
        m_driver->sendTerminalSetting(m_handle, m_settings->TermText);
        // The step is made even when the time is not sent, because the total always counts it.
        reporter.StepProgress(1);
        if (!m_settings->NoGenDateTime) {
            reporter.SetProgressMessage(step("Nastavení data a času..."));
            if (clockRefused.isEmpty())
                m_driver->sendCurrentDateTime(m_handle, now());
        }
        stopPoint(reporter);
        if (m_driver->operationsAreSupported(m_handle) && operations)
            sendOperationRows(*operations, monitoring, reporter);
        stopPoint(reporter);
        // An empty set must be skipped, since the code below reads the last row before the loop
        // starts.
        if (m_driver->defaultOperationTimesAreSupported(m_handle) && defaultTimes && !defaultTimes->isEmpty()) {
            const int n = defaultTimes->recordCount();
            // One more than the rows, because n times cut the day into n + 1 intervals.
            m_driver->beginOfDefaultOperationTimesSending(m_handle, n + 1);
            // Reads whatever row the data set stands on, so its result changes with each move of
            // the cursor.
            auto codeOf = [&] {
                const QString code = uploadText(*defaultTimes, "KodOperaceVTerminalu");
                return code.isEmpty() ? uploadText(*defaultTimes, "operace") : code;
            };
            // The operation set last in the day also holds from midnight until the first change.
            // With A at 06:00 and B at 14:00, the terminal gets B from 00:00 to 06:00, A from
            // 06:00 to 14:00 and B from 14:00 to 23:59:59.
            defaultTimes->last();
            QString code = codeOf();
            int mask = uploadInteger(*defaultTimes, "MaskaRele");
            TDateTime previous = 0;
            for (defaultTimes->first(); !defaultTimes->eof(); defaultTimes->next()) {
                const TDateTime t = defaultTimes->fieldByName(QStringLiteral("CasNastaveniOperace")).asDateTime();
                reporter.StepProgress(1);
                reporter.SetProgressMessage(step("Odesílání času implicitní operace:") + u' ' + code);
                // The time of this row ends the interval of the operation before it. That is why
                // code and mask are replaced by the row's own only after sending.
                m_driver->sendDefaultOperationTime(m_handle, code, previous, t, mask, false);
                code = codeOf();
                mask = uploadInteger(*defaultTimes, "MaskaRele");
                previous = t;
            }
            // The closing interval is sent outside the loop and is the one marked as last. It
            // makes no progress step, which agrees with the total counting only the rows.
            m_driver->sendDefaultOperationTime(m_handle, code, previous, EncodeTime(23, 59, 59, 0), mask, true);
            m_driver->endOfDefaultOperationTimesSending(m_handle);
        }
        // The stop point stands before each kind, so a stop can leave out whole lists but does not
        // cut one in the middle.
        for (const UserListKind &kind : kinds) {
            if (!kind.sent)
                continue;
            stopPoint(reporter);
            SendUserInfos(kind.infoType, kind.users, reporter);
        }
        stopPoint(reporter);
        // The plans go out after the persons, whose records already refer to them by number.
        if (plansAsked)
            SendAccessPlans(plans, reporter);
        stopPoint(reporter);
        if (m_driver->permanentRelayClosuresSupported(m_handle) && relays) {
            m_driver->beginOfPermanentRelayClosureSending(m_handle, relays->recordCount());
            relays->first();
            while (!relays->eof()) {
                const int relayMask = uploadInteger(*relays, "MaskaRele");
                const TDateTime from = relays->fieldByName(QStringLiteral("CasOd")).asDateTime();
                const TDateTime to = relays->fieldByName(QStringLiteral("CasDo")).asDateTime();
                const int days = uploadInteger(*relays, "DenVTydnu");
                reporter.StepProgress(1);
                reporter.SetProgressMessage(step("Odesílání záznamu o trvalém sepnutí relé:") + u' '
                                            + BitsToNumberList(quint32(relayMask), QStringLiteral(", ")));
                // Moved on before sending, so that eof() can mark the last closure; mask, times
                // and days were copied from the row before.
                relays->next();
                m_driver->sendPermanentRelayClosure(m_handle, relayMask, from, to, days, relays->eof());
            }
            m_driver->endOfPermanentRelayClosureSending(m_handle);
        }
        reporter.SetProgressMessage(step("Ukončení komunikace..."));
        // Lowered first, so that when endCommunication throws, failStep does not try to end the
        // same communication again.
        communicating = false;
        // The end may still tell of persons the driver left out.
        m_driver->endCommunication(m_handle);
        // The row records the upload as done once the communication has ended without an
        // exception. The checks below affect only the task's result and the answer of this method.
        UpdateTerminalState(m_settings->ID, true, false);
        windowOpen = false;
        reporter.EndStatusWindow();
        if (!clockRefused.isEmpty()) {
            reporter.SetAgentResult(TAgentStatusNotificator::arError);
            reporter.AddFailureLines({QString(), clockRefused});
        }
        // Compared only now, after the lists are in the terminal: the persons who could be sent
        // have their access, and the shortfall is reported as an error with both numbers.
        if (listed < withAccess) {
            reporter.SetAgentResult(TAgentStatusNotificator::arError);
            reporter.AddFailureLines({QString(),
                                  QStringLiteral("Do terminálu \"%1\" bylo odesláno %2 osob, platnou kartu a přístup "
                                                 "k terminálu má ale %3 osob.")
                                      .arg(m_settings->ID)
                                      .arg(listed)
                                      .arg(withAccess)});
            return false;
        }
        return clockRefused.isEmpty();
    } catch (const TUploadStopped &) {
        // The flags let stopStep end the communication if one is running, and count a failure only
        // if the upload had begun.
        return stopStep(reporter, communicating, windowOpen, begun);
    } catch (const std::exception &e) {
        if (communicating)
            reporter.SetProgressMessage(step("Ukončení komunikace..."));
        // Ends the communication if it is still running, and with the final true counts the
        // failure as that of an upload.
        return failStep(reporter, e, "Chyba při generování nastavení terminálu: %s", communicating, windowOpen, true);
    }
}

// Sends the operations alone, with the same query and row sending as SendSettings. A driver that
// takes no operations still gets a communication, begun and ended with nothing between, and the
// upload counts as done.
bool TOffLineTerminal::SendOperations(TAgentStatusNotificator &reporter)
{
    bool communicating = false;
    bool windowOpen = false;
    try {
        reporter.SetProgressCurr(0);
        reporter.SetProgressMessage(step("Sestavení SQL příkazu"));
        // Opened before the queries, so a failure in them must also close the window; windowOpen
        // sees to that.
        reporter.BeginStatusWindow(TAgentStatusNotificator::stProgress, true,
                                   withID("Generování operací terminálu: %s"));
        windowOpen = true;
        const bool monitoring = IsMonitoringAppPresent();
        std::unique_ptr<TDataSet> operations;
        if (m_driver->operationsAreSupported(m_handle)) {
            operations = operationsQuery();
            reporter.SetProgressMax(operations->recordCount());
        }
        // The only stop point of this upload. Once the communication has begun, the operations are
        // sent to the end.
        stopPoint(reporter);
        m_driver->beginCommunication(m_handle, 2, m_connectionString);
        communicating = true;
        if (m_driver->operationsAreSupported(m_handle) && operations)
            sendOperationRows(*operations, monitoring, reporter);
        reporter.SetProgressMessage(step("Ukončení komunikace..."));
        // Lowered before the call for the same reason as in SendSettings: a failing end must not
        // be repeated by failStep.
        communicating = false;
        m_driver->endCommunication(m_handle);
        UpdateTerminalState(m_settings->ID, true, false);
        windowOpen = false;
        reporter.EndStatusWindow();
        return true;
    } catch (const TUploadStopped &) {
        // Both constants follow from the single stop point above, which comes before any
        // communication: there is nothing to end and no begun upload to count as failed.
        return stopStep(reporter, false, windowOpen, false);
    } catch (const std::exception &e) {
        if (communicating)
            reporter.SetProgressMessage(step("Ukončení komunikace..."));
        return failStep(reporter, e, "Chyba při generování operací do terminálu: %s", communicating, windowOpen, true);
    }
}

// Asks for a stop and checks the computer's clock before the terminal is contacted, so neither a
// Storno nor a doubtful clock causes any communication.
bool TOffLineTerminal::SendDateTime(TAgentStatusNotificator &reporter)
{
    bool windowOpen = false;
    try {
        reporter.SetProgressCurr(0);
        reporter.SetProgressMessage(withID("Nastavení data a času terminálu: %s ..."));
        reporter.BeginStatusWindow(TAgentStatusNotificator::stSplash, true, reporter.GetTaskName());
        windowOpen = true;
        stopPoint(reporter);
        // Nothing is sent rather than a wrong time: the result says why.
        if (const QString refused = clockDoubt(); !refused.isEmpty()) {
            // The window is closed here by hand, because this way out returns directly and does
            // not pass through failStep or stopStep.
            windowOpen = false;
            reporter.EndStatusWindow();
            reporter.SetAgentResult(TAgentStatusNotificator::arError);
            reporter.AddFailureLines({QString(), refused});
            return false;
        }
        m_driver->beginCommunication(m_handle, 32, m_connectionString);
        // The communication is ended right here when sending fails, so the outer handlers need no
        // flag for it. A second failure while ending is swallowed, so that the bare throw passes
        // on the first one, which tells what went wrong.
        try {
            // The clock is read only at the moment of sending, so the time spent on opening the
            // communication does not make the terminal late.
            m_driver->sendCurrentDateTime(m_handle, now());
        } catch (...) {
            try {
                m_driver->endCommunication(m_handle);
            } catch (const std::exception &) {
            }
            throw;
        }
        m_driver->endCommunication(m_handle);
        windowOpen = false;
        reporter.EndStatusWindow();
        return true;
    } catch (const TUploadStopped &) {
        // A stop can come only from the point before the communication, hence nothing to end and
        // nothing begun.
        return stopStep(reporter, false, windowOpen, false);
    } catch (const std::exception &e) {
        // No communication is left to end here: the inner handler has already tried to end it if
        // sending failed. The failure is counted as that of an upload.
        return failStep(reporter, e, "Chyba při nastavení data a času terminálu: %s", false, windowOpen, true);
    }
}
