/*
 * Makes person entries out of card codes, either from the punches in a terminal's history or from
 * cards presented one by one. Both ways first ask cardState whether the card was given out before,
 * and only an Unknown card leads to createPerson. In the history read, readHistory works through
 * the hooks, which hand each record to TRunCards before its punch is stored; counts and error
 * texts gather in one THistoryLoadResult that the hooks hold by reference. A TGException about one
 * card goes into that result instead of ending the run.
 */
#include "PersonLoader.h"

#include "TAbstractProgress.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "THistoryRead.h"
#include "GTranslate.h"
#include "TOperationIDMappingList.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalLease.h"
#include "TTerminalSettings.h"
#include "TTerminalSettingsList.h"
#include "TThreadedDBLogWriter.h"

#include <QThread>
#include <map>

QString TPersonNumber::text() const
{
    // Zeros fill the number up to its width: value 42 with width 4 gives "0042". A longer value is
    // not cut, so 10000 with width 4 gives "10000".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

TPersonNumber parsePersonNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw EPersonLoaderError(QStringLiteral("Není zadáno počáteční číselné označení Osoby!"));
    // Eighteen digits always fit a signed 64-bit integer, whose maximum has nineteen, so
    // toLongLong() below cannot overflow. Signs and digits outside ASCII are refused. The text "
    // 0042 " gives value 42 and width 4, which lets text() restore the zeros.
    bool ok = trimmed.size() <= 18;
    for (QChar c : trimmed)
        ok = ok && c >= u'0' && c <= u'9';
    if (!ok)
        throw EPersonLoaderError(QStringLiteral("Chybně zadáno počáteční číselné označení Osoby!"));
    return {trimmed.toLongLong(), int(trimmed.size())};
}

void TPersonLoader::createPerson(const QString &number, const QString &cardCode, const QDate &start)
{
    TPersonEntry entry;
    // The caller knows nothing of the person but the number, so it fills rc, jmeno and prijmeni
    // alike.
    entry.rc = entry.jmeno = entry.prijmeni = number;
    entry.datumNastupu = start;
    entry.kodKarty = cardCode.trimmed();
    try {
        if (entry.kodKarty.isEmpty())
            throw EPersonError(QStringLiteral("Kód ID média je prázdný."));
        m_store.save(entry, QString(), start);
    } catch (const TGException &e) {
        throw EPersonLoaderError(QStringLiteral("Chyba při vkládání osoby do databáze") + u'\r' + e.message());
    }
}

namespace {

QString dayText(const QDate &day) { return day.toString(QStringLiteral("d.M.yyyy")); }

// The cards met in one history run: what each was, and the person and the
// start of those that made one.
class TRunCards {
public:
    // An invalid start: each new person starts on the day of its card's earliest punch.
    TRunCards(TPersonLoader &loader, const QDate &start) : m_loader(loader), m_start(start) {}

    // The card of a punch of that day, before the punch is stored: a card
    // never given out makes its person with the number (numberUsed), a card
    // given out before is counted or reported once, and a new person's start
    // moves back to an older punch unless the clerk gave the start. Raises the
    // failure of making or moving a person; person names the one moved.
    void meet(const QString &code, const QDate &day, const TPersonNumber &number, THistoryLoadResult &result,
              bool &numberUsed, QString &person)
    {
        auto card = m_cards.find(code);
        if (card == m_cards.end()) {
            const TCardState state = m_loader.cardState(code, m_today);
            if (state.kind == TCardState::Unknown) {
                // Set before createPerson, so that it stays true when that raises. The caller then
                // moves on to the next number, and one refused number is not tried again for every
                // following card.
                numberUsed = true;
                const QDate start = m_start.isValid() ? m_start : day;
                m_loader.createPerson(number.text(), code, start);
                // In this map Unknown means "made in this run". The entry is added only after
                // createPerson has succeeded, so a card whose person could not be made is looked
                // up again at its next punch.
                card = m_cards.insert({code, {TCardState::Unknown, number.text(), start}}).first;
                ++result.created;
            } else {
                card = m_cards.insert({code, {state.kind, state.rc, QDate()}}).first;
                if (state.kind == TCardState::Held) {
                    ++result.known;
                } else {
                    ++result.reported;
                    result.errors << QString() << state.report(code);
                }
                return;
            }
        } else if (card->second.kind == TCardState::Unknown || card->second.kind == TCardState::Held) {
            ++result.known;
        }
        // Only persons made in this run go further. A new card comes through here too: with a
        // given start of 1.3. and a first punch on 27.2., the person is created and the same punch
        // counts in beforeStart. Without a given start, the start equals the day and the method
        // returns.
        if (card->second.kind != TCardState::Unknown || day >= card->second.start)
            return;
        if (m_start.isValid()) {
            ++result.beforeStart;
            return;
        }
        // The name is set before the move, so that a failure is reported for this person and not
        // for the number waiting to be used. The remembered start changes only after the move has
        // succeeded. A person made from a punch on 10.3. moves to 8.3. when a punch of that day
        // turns up; a later one from 9.3. changes nothing.
        person = card->second.rc;
        m_loader.moveStart(person, day, m_today);
        card->second.start = day;
    }

private:
    struct TCard {
        TCardState::Kind kind = TCardState::Unknown;
        QString rc;
        QDate start;
    };
    TPersonLoader &m_loader;
    const QDate m_start;
    // Taken once, so that a run going past midnight judges all its cards by the same day.
    const QDate m_today = QDate::currentDate();
    std::map<QString, TCard> m_cards;
};

} // namespace

QString TCardState::report(const QString &cardCode) const
{
    // arg() with several texts replaces the markers in one pass, so a "%1" inside a name is left
    // as it is.
    const QString holder = QStringLiteral("\"%1\" (%2 %3)").arg(rc, jmeno, prijmeni);
    switch (kind) {
    case Unknown: return QString();
    case Held: return QStringLiteral("Karta \"%1\" již patří osobě %2.").arg(cardCode, holder);
    case HolderLeft:
        return QStringLiteral("Karta \"%1\" patří osobě %2, jejíž evidence skončila %3; osoba nebyla vytvořena.")
            .arg(cardCode, holder, dayText(date));
    case Returned:
        return QStringLiteral("Karta \"%1\" byla vrácena %2, naposledy ji měla osoba %3; osoba nebyla vytvořena. "
                              "Znovu ji lze přidělit jen v seznamu osob.")
            .arg(cardCode, dayText(date), holder);
    case Blocked:
        return QStringLiteral("Karta \"%1\" je blokovaná nebo vyřazená; osoba nebyla vytvořena.").arg(cardCode);
    }
    return QString();
}

TCardState TPersonLoader::cardState(const QString &cardCode, const QDate &today) const
{
    // The card of the punch by the rule the history writer keeps, which then
    // credits the punch to its holder.
    QStringList codes = m_store.cardsOfPunch(cardCode.trimmed());
    // Without a match the code itself is looked up, which also guarantees that codes.first() below
    // has an element.
    if (codes.isEmpty())
        codes << cardCode.trimmed();
    TCardState state;
    QList<QVariantList> assignments;
    for (const QString &code : std::as_const(codes))
        assignments += m_sql.rows(
            QStringLiteral("select PK.RC, O.Jmeno, O.Prijmeni, PK.DatumVraceni, PP.DatumUkonceni from PrirazeniKarty PK "
                           "left outer join Osoba O on (O.RC = PK.RC) "
                           "left outer join PracovniPomer PP on ((PP.RC = PK.RC) and (PP.OsobniCislo = PK.OsobniCislo) "
                           "and (PP.DatumNastupu = PK.DatumNastupu)) "
                           "where (PK.KodKarty = :kod) order by PK.DatumPrideleni"),
            {code});
    const QString code = codes.first();
    // Both point into assignments, which must not change while they are in use. A row without a
    // return date is an open assignment and takes precedence over all returned ones. Among the
    // returned rows the latest date wins, and on equal dates the row read later: returns on 5.1.
    // and 20.2. leave last at 20.2.
    const QVariantList *open = nullptr, *last = nullptr;
    for (const QVariantList &row : assignments) {
        if (row[3].isNull())
            open = &row;
        else if (!last || TLoggedSQL::toDate(row[3]) >= TLoggedSQL::toDate((*last)[3]))
            last = &row;
    }
    const QVariantList *holder = open ? open : last;
    if (holder) {
        state.rc = (*holder)[0].toString().trimmed();
        state.jmeno = (*holder)[1].toString().trimmed();
        state.prijmeni = (*holder)[2].toString().trimmed();
    }
    if (open) {
        const QDate end = TLoggedSQL::toDate((*open)[4]);
        // The last day still counts as held: an end of 31.3. gives Held on 31.3. and HolderLeft
        // from 1.4. on. An employment without an end date gives an invalid date and so Held.
        state.kind = end.isValid() && end < today ? TCardState::HolderLeft : TCardState::Held;
        state.date = state.kind == TCardState::HolderLeft ? end : QDate();
        return state;
    }
    // Reached only without an open assignment, so a card that somebody still holds is never
    // reported as Blocked.
    const QList<QVariantList> card =
        m_sql.rows(QStringLiteral("select Blokovana, DatumVyrazeni from Karta where (Kod = :kod)"), {code});
    if (!card.isEmpty()) {
        const QDate retired = TLoggedSQL::toDate(card[0][1]);
        // Comes before the check for a returned card, so a card both returned and blocked is
        // reported as Blocked. A retirement date of today does not block yet.
        if (card[0][0].toInt() != 0 || (retired.isValid() && retired < today)) {
            state.kind = TCardState::Blocked;
            return state;
        }
    }
    if (last) {
        state.kind = TCardState::Returned;
        state.date = TLoggedSQL::toDate((*last)[3]);
    }
    return state;
}

void TPersonLoader::moveStart(const QString &rc, const QDate &start, const QDate &today)
{
    // The whole entry is loaded and saved back with just the start changed, so that the other
    // fields keep their values. A failure of the load goes on as it is; one of the save is given
    // the person and the day.
    TPersonEntry entry = m_store.load(rc, today);
    if (entry.datumNastupu == start)
        return;
    entry.datumNastupu = start;
    try {
        m_store.save(entry, rc, today);
    } catch (const TGException &e) {
        throw EPersonLoaderError(QStringLiteral("Počátek evidence osoby \"%1\" nelze posunout na %2:\r%3")
                                     .arg(rc, dayText(start), e.message()));
    }
}

namespace {

// The persons made from the records as the read meets them, and the
// progress and its Storno.
class TLoaderHooks final : public THistoryReadHooks {
public:
    // Progress, result and the stop flag are kept as references and must outlive the hooks. An
    // invalid start is passed on to TRunCards, where it means that the punches decide.
    TLoaderHooks(TPersonLoader &loader, TPersonNumber first, const QDate &start, TAbstractProgress &progress,
                 THistoryLoadResult &result, const bool &stopAsked)
        : m_cards(loader, start), m_sql(loader.sql()), m_number(first), m_progress(progress), m_result(result),
          m_stopAsked(stopAsked)
    {
    }
    void step(TStep step) override
    {
        if (step == TStep::Receiving)
            m_progress.SetDetailLabelCaption(QStringLiteral("Načítání osoby z terminálu") + QStringLiteral("..."));
        else if (step == TStep::Ending)
            m_progress.SetDetailLabelCaption(QStringLiteral("Ukončení kommunikace s terminálem..."));
    }
    void announced(int count) override { m_progress.SetMaxValue(count); }
    void asked(int count) override
    {
        if (count > 0 && m_progress.Step(count))
            m_stop = true;
    }
    // Two sources of Storno meet here: m_stop is set by the step in asked(), m_stopAsked by the
    // driver's waiting handler. Neither is cleared again, so a request once made holds for the
    // rest of the read.
    bool stopRequested() override { return m_stop || m_stopAsked; }
    // The person first, so that the punch is stored as theirs: the writer
    // writes in this thread between the records.
    bool meetsRecords() const override { return true; }
    void meet(const THistoryRecord &record) override
    {
        bool numberUsed = false;
        // The person a failure concerns: the one being made, unless named.
        QString person;
        try {
            m_cards.meet(record.keyID.trimmed(), dateTimeToQDateTime(record.timeStamp).date(), m_number, m_result,
                         numberUsed, person);
        } catch (const TGException &e) {
            failed(e.message(), person, record);
        }
        // Done after the catch, because failed() prints m_number and has to show the number that
        // was being tried.
        if (numberUsed)
            m_number = m_number.next();
    }
    bool recordFailed(const QString &failure, const THistoryRecord &record, bool) override
    {
        failed(failure, QString(), record);
        // As in meet(), the number moves on only after the error text has been built with it.
        m_number = m_number.next();
        return true;
    }
    void failuresUntold(int count) override
    {
        m_result.errors << QString() << QStringLiteral("Dalších záznamů, které se nepodařilo načíst: %1").arg(count);
    }
    void stored(const THistoryReception &reception) override
    {
        // The count can rise only when the clerk gave a start; otherwise an older punch moves the
        // start back instead.
        if (m_result.beforeStart > 0)
            m_result.errors << QString()
                            << QStringLiteral("Záznamů starších než zadaný počátek evidence načtených osob: %1. "
                                              "Do docházky se nedostaly, jsou uloženy mezi neúspěšnými průchody.")
                                   .arg(m_result.beforeStart);
        m_result.errors << reception.errors() << reception.notices();
    }
    // Told with the result, and into the event log as the terminal task puts them.
    void messagesOfTheRead(const std::vector<TLogMessage> &messages) override
    {
        // The result is filled before the log writer is made, so the messages are already there if
        // the logging raises.
        for (const TLogMessage &message : messages)
            m_result.errors << QString() << message.description << message.comment;
        const TSQLLogContext &context = m_sql.context();
        TThreadedDBLogWriter writer(false, m_sql.connection(), context.applicationID, context.userName);
        for (const TLogMessage &message : messages)
            writer.AddMessage(message.description, message.category, message.comment);
    }
    void messagesLost(const QString &failure) override { m_result.errors << QString() << failure; }

private:
    void failed(const QString &failure, const QString &person, const THistoryRecord &record)
    {
        // The empty string sets each block apart from the one before it in the flat list of
        // errors. Without a named person, the number now in use is shown.
        m_result.errors << QString() << failure
                        << QStringLiteral("ID Osoby") + QStringLiteral(": ") + (person.isEmpty() ? m_number.text() : person)
                        << QStringLiteral("Kód ID Média") + QStringLiteral(": ") + record.keyID;
    }

    TRunCards m_cards;
    TLoggedSQL &m_sql;
    TPersonNumber m_number;
    TAbstractProgress &m_progress;
    THistoryLoadResult &m_result;
    const bool &m_stopAsked;
    bool m_stop = false;
};

} // namespace

THistoryLoadResult loadPersonsFromHistory(const TTerminalSettings &terminal, TPersonLoader &loader, TPersonNumber first,
                                          const QDate &start, TAbstractProgress &progress)
{
    // Checked first, so that a terminal without a driver fails before the lease is taken and
    // before anything is read.
    if (terminal.Driver.trimmed().isEmpty())
        throw EPersonLoaderError(QStringLiteral("Terminál s kódem: \"%1\" nemá nastavený driver!").arg(terminal.ID));
    TConnection &connection = loader.sql().connection();
    const TTerminalSettingsList terminals(connection);
    // The lists and the lease are declared ahead of the reception and so are destroyed after it.
    // The lease is handed over by address and has to live at least as long.
    const TOperationIDMappingList operations(connection);
    // No other copy of the program (the unattended reader) reads the terminal meanwhile.
    const TTerminalLease lease(connection, terminal.ID, gtr("Kvorix, načítání osob z terminálu"));
    // The punches go where the history read puts them, through its spool.
    THistoryReception reception(connection, terminal, terminals, operations,
                                terminalDefaultOperation(connection, terminal.ID), &lease);
    reception.setEventLog({loader.sql().context().applicationID, loader.sql().context().userName});
    THistoryLoadResult result;
    auto driver = TTerminalDriverInterface::Create(terminal.Driver, terminal.UseRB, terminal.LCode, terminal.RBHost,
                                                   terminal.RBPort, nullptr,
                                                   TTerminalDriverInterface::brokerTimeoutMs(terminal.Params));
    const int handle = driver->registerTerminalSettings(terminal);
    // A "Storno" pressed while the terminal is being waited for stops the
    // read before its next record.
    bool stopAsked = false;
    // The hooks hold a reference to stopAsked, so a press noticed here shows at their next
    // stopRequested().
    driver->setWaitingHandler([&progress, &stopAsked] {
        if (progress.StepOneBar(0, 0))
            stopAsked = true;
    });
    try {
        progress.SetBarPosition(0);
        progress.SetDetailLabelCaption(QStringLiteral("Zjišťování počtu záznamů...") + QStringLiteral(" ..."));
        progress.Show();
        // The hooks live only inside this block; what they gather stays in result, which is
        // declared outside and is returned after the terminal has been unregistered.
        TLoaderHooks hooks(loader, first, start, progress, result, stopAsked);
        const THistoryReadOutcome outcome =
            readHistory(*driver, handle, 1, connectionStringForDisplay(connection.connectionString()), reception, hooks);
        result.cancelled = outcome.stopped;
    } catch (...) {
        // The read's failure is the one told, not that of a driver it left unusable.
        try {
            driver->unRegisterTerminal(handle);
        } catch (const std::exception &) {
        }
        throw;
    }
    // The read has returned by now. If the result carries errors, a failure to unregister is
    // dropped so that the caller still gets them along with the counts; with an empty list it is
    // raised.
    try {
        driver->unRegisterTerminal(handle);
    } catch (const std::exception &) {
        // A read that broke off has its failure among the errors already.
        if (result.errors.isEmpty())
            throw;
    }
    return result;
}

TCardByCardLoading::TOutcome TCardByCardLoading::handle(const QString &code, const QString &numberText,
                                                        const QDate &start)
{
    TOutcome outcome;
    // Filled in first, so that each early return leaves the number as it was entered. Only a
    // created person can change it.
    outcome.nextNumber = numberText;
    const QString card = code.trimmed();
    // A card presented several times in a row is handled once. After a different card it is taken
    // up again, and if its person was made the first time, cardState now finds the assignment.
    if (card.isEmpty() || card == m_lastCode)
        return outcome;
    const QString number = numberText.trimmed();
    // Both input checks come before m_lastCode is set, so the clerk can correct the field and
    // present the same card again.
    if (number.isEmpty()) {
        outcome.kind = TOutcome::InputError;
        outcome.message = QStringLiteral("Chybné ID osoby!");
        return outcome;
    }
    if (!start.isValid()) {
        outcome.kind = TOutcome::InputError;
        outcome.message = QStringLiteral("Chybné datum počátku evidence!");
        return outcome;
    }
    // Set before the work, so a card that is reported or fails is not tried again on each repeated
    // reading. To retry it, another card has to be handled in between.
    m_lastCode = card;
    try {
        // A card the firm has given out before makes nobody here.
        const TCardState state = m_loader.cardState(card, QDate::currentDate());
        if (state.kind != TCardState::Unknown) {
            outcome.kind = TOutcome::Reported;
            outcome.message = state.report(card);
            return outcome;
        }
        m_loader.createPerson(number, card, start);
    } catch (const TGException &e) {
        outcome.kind = TOutcome::Failed;
        outcome.message = QStringLiteral("Chyba při vložení Osoby do databáze! ") + e.message();
        return outcome;
    }
    // The person exists from here on, so trouble with the next number must not change the outcome.
    // A number such as "A12" is accepted for the person, but parsePersonNumber refuses it and
    // nextNumber keeps the entered text.
    outcome.kind = TOutcome::Created;
    try {
        outcome.nextNumber = parsePersonNumber(number).next().text();
    } catch (const EPersonLoaderError &) {
        // A number that is not an integer stays as it is.
    }
    return outcome;
}
