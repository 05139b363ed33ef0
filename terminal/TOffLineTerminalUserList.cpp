// The person lists of a settings upload: who may use the terminal today, with
// cards, PIN, relay permissions, balance, fingerprint template and access plans.

#include "DBPlatform.h"
#include "FailureText.h"
#include "GDatutil.h"
#include "GTranslate.h"
#include "TAgentStatusNotificator.h"
#include "TDataSet.h"
#include "TOffLineTerminal.h"
#include "TTerminalDriverInterface.h"
#include "TTerminalSettings.h"

#include <QHash>
#include <QThread>
#include <cmath>

namespace {

// The kind of a permission row's access (Pristup); another value gives no
// access window.
enum class TPersonAccessKind : int { Unrestricted = 0, AroundShifts = 1, AccessTimes = 2 };

// Trimmed, so that a code padded with blanks in one table matches the same code from another when
// it is compared or used as a hash key.
QString userListText(TDataSet &rows, const char *column) { return rows.fieldByName(QLatin1String(column)).asString().trimmed(); }
// A null column reads as 0, so a null relay mask adds no bits to a person's masks.
int userListInteger(TDataSet &rows, const char *column)
{
    const TField &field = rows.fieldByName(QLatin1String(column));
    return field.isNull() ? 0 : field.asInteger();
}
// A null date reads as 0. For the spans before and after a shift this means that the shift is not
// widened.
TDateTime dateTime(TDataSet &rows, const char *column)
{
    const TField &field = rows.fieldByName(QLatin1String(column));
    return field.isNull() ? 0 : field.asDateTime();
}
// The value as the database returned it, for binding again in an equality test such as
// DatumNastupu = :start. Unlike dateTime(), it does not turn a null into 0.
QVariant raw(TDataSet &rows, const char *column) { return rows.fieldByName(QLatin1String(column)).value(); }
// An employment's key as one text, to find its rows in a hash.
QString employmentKey(const QString &rc, const QString &personalNumber, TDateTime start)
{
    // The separator keeps neighbouring parts apart: without it "12" + "3" and "1" + "23" would
    // give the same key. Six decimals of a day resolve to about 0.09 s, and writers and readers of
    // the hash must both format the start here, or the lookup misses.
    return rc + u'\x1f' + personalNumber + u'\x1f' + QString::number(start, 'f', 6);
}
// The fraction of a day without its date: 2.75 gives 0.75, which is 18:00. The absolute value
// serves dates before day zero, where a TDateTime's fraction still counts forward: -1.25 gives
// 0.25, which is 06:00.
TDateTime timeOfDay(TDateTime value) { return std::fabs(value - std::trunc(value)); }

void bind(TDataSet &query, const char *name, const QVariant &value)
{
    query.parameters().paramByName(QLatin1String(name)).setValue(value);
}

// The access times of a permission row, each a plan of the person.
void addAccessTimes(TDataSet &rows, TUserInfo &user)
{
    // The statement must be set and its parameters bound before the call. It has to return
    // DenVTydnu, MaskaCtecek, CasOd and CasDo, whichever table the times come from.
    rows.open();
    for (; !rows.eof(); rows.next())
        user.plans.FindOrAdd(userListInteger(rows, "DenVTydnu"), userListInteger(rows, "MaskaCtecek"), dateTime(rows, "CasOd"),
                             dateTime(rows, "CasDo"));
}

// A card given back today is its former holder's until the moment of its
// return, and no longer once another employment holds it: the terminal keys
// its persons by the card, and takes the card for the new holder only.
QString cardStillHeld(const QString &prefix)
{
    // Expects the alias PK for the card assignment, and :today and :now bound by the caller.
    // CasVraceni is compared with the full moment: with a return at 14:00 today the row passes at
    // 13:00 and fails at 15:00. It fails at 13:00 too if another assignment of the same card is
    // open and has already begun. The prefix carries the joining word, so the condition fits
    // either statement's layout.
    return prefix
        + QStringLiteral("((PK.DatumVraceni is null) or (((PK.CasVraceni is null) or (PK.CasVraceni > :now)) "
                         "and not exists (select * from PrirazeniKarty PKN where (PKN.KodKarty = PK.KodKarty) "
                         "and (PKN.DatumVraceni is null) and (PKN.DatumPrideleni <= :today))))");
}

// Two selects joined by UNION: permissions reached through the person's group, then the person's
// own. The NOT EXISTS in the first half tests no dates, so an own permission at a terminal
// suppresses the group's there even when it is not valid today. Both halves share the condition
// lists below and therefore must use the same aliases PP, O, T, P, PK and KA.
QStringList personQuery(const QString &terminalCondition, bool firebird)
{
    // The final ORDER BY goes by column position: 1, 2, 3 are the employment, 7 the card and 9 the
    // access kind. Adding or moving a column here shifts those numbers, and BuildUserList relies
    // on the rows of one employment and card standing next to each other.
    const QString columns1 = QStringLiteral(
        "select PP.RC, PP.OsobniCislo, PP.DatumNastupu,O.Prijmeni, O.Jmeno, PP.zamestnanec, PK.KodKarty, "
        "KA.kod2 as KodKarty2, P.Pristup, PK.pin,");
    const QString columns3 = QStringLiteral(
        "       P.Terminal, P.PlatnostOd, P.DobaPristupuPredSmenou, P.DobaPristupuPoSmene, P.PovoleniSpinaniRele,");
    const QString columns4 = QStringLiteral("       T.MaskaCtecek, T.MaskaRele");
    // Both ends of the employment count as valid days, and a null end means it is still open. The
    // same holds for the validity dates of groups, permissions and cards.
    const QStringList employment = {QStringLiteral("WHERE (PP.DatumNastupu <= :today)"),
                                    QStringLiteral("  AND ((PP.DatumUkonceni is null) or (PP.DatumUkonceni >= :today))"),
                                    QStringLiteral("  AND (O.RC = PP.RC) ")};
    const QStringList permissionAndCard = {
        QStringLiteral("  AND (P.PlatnostOd <= :today)"),
        QStringLiteral("  AND ((P.PlatnostDo is null) or (P.PlatnostDo >= :today))"),
        QStringLiteral("  AND (PK.RC = PP.RC)"),
        QStringLiteral("  AND (PK.OsobniCislo = PP.OsobniCislo)"),
        QStringLiteral("  AND (PK.DatumNastupu = PP.DatumNastupu)"),
        QStringLiteral("  AND (PK.DatumPrideleni <= :today)"),
        QStringLiteral("  AND ((PK.DatumVraceni is null) or (PK.DatumVraceni >= :today))"),
        cardStillHeld(QStringLiteral("  AND ")),
        QStringLiteral("  AND (KA.kod = PK.kodKarty) AND ((KA.blokovana = 0) OR (KA.blokovana is null))"),
        QStringLiteral("  AND (KA.DatumPorizeni <= :today)"),
        QStringLiteral("  AND ((KA.DatumVyrazeni is null) or (KA.DatumVyrazeni >= :today))")};
    QStringList lines;
    // Both halves must list the same columns in the same order for the UNION. Rozdeleni holds the
    // group in the first half and null in the second, which is how BuildUserList later tells where
    // a permission came from. With the firebird flag the null is cast to a text type, so that the
    // column has a type to match the group's.
    lines << columns1 << QStringLiteral("       P.Rozdeleni,") << columns3 << columns4
          << QStringLiteral("from PracovniPomer PP, Osoba O, RozdeleniOsob R, Terminal T, PovoleniPristupuRozdeleni P, "
                            "PrirazeniKarty PK, Karta KA")
          << employment
          << QStringLiteral("  AND (R.KodTypuRozdeleni = 7)") << QStringLiteral("  AND (R.RC = PP.RC)")
          << QStringLiteral("  AND (R.OsobniCislo = PP.OsobniCislo)")
          << QStringLiteral("  AND (R.DatumNastupu = PP.DatumNastupu)") << QStringLiteral("  AND (R.PlatnostOd <= :today)")
          << QStringLiteral("  AND ((R.PlatnostDo is null) or (R.PlatnostDo >= :today))") << terminalCondition
          << QStringLiteral("  AND (P.Rozdeleni = R.Rozdeleni)") << QStringLiteral("  AND (P.TypRozdeleni = 7)")
          << QStringLiteral("  AND (P.Terminal = T.Kod)") << permissionAndCard
          << QStringLiteral("  AND (NOT EXISTS(SELECT * FROM PovoleniPristupuOsoby PPO")
          << QStringLiteral("                  WHERE (PPO.Terminal = P.Terminal)")
          << QStringLiteral("                    AND (PPO.RC = PP.RC)")
          << QStringLiteral("                    AND (PPO.OsobniCislo = PP.OsobniCislo)")
          << QStringLiteral("                    AND (PPO.datumNastupu = PP.datumNastupu)") << QStringLiteral("      ))")
          << QStringLiteral("UNION") << columns1
          << (firebird ? QStringLiteral("       CAST(null as VARCHAR(10)) as Rozdeleni,")
                       : QStringLiteral("       null as Rozdeleni,"))
          << columns3 << columns4
          << QStringLiteral("from PracovniPomer PP, Osoba O, Terminal T, PovoleniPristupuOsoby P, PrirazeniKarty PK, "
                            "Karta KA")
          << employment << terminalCondition << QStringLiteral("  AND (P.RC = PP.RC)")
          << QStringLiteral("  AND (P.OsobniCislo = PP.OsobniCislo)")
          << QStringLiteral("  AND (P.DatumNastupu = PP.DatumNastupu)") << QStringLiteral("  AND (P.Terminal = T.Kod)")
          << permissionAndCard << QStringLiteral("ORDER BY 1,2,3,7,9");
    return lines;
}

} // namespace

// Folds neighbouring rows with the same employment and card into one TUserInfo, so an employment
// with two cards gives two entries, and a card with three permissions gives one. Entries are
// appended to users, and what the vector already holds stays. leftOutByTime may be null; otherwise
// it receives how many persons the current-time filter dropped. A failure after the status window
// opens closes it and is thrown on as TOffLineTerminalException.
void TOffLineTerminal::BuildUserList(TAgentStatusNotificator &reporter, std::vector<std::unique_ptr<TUserInfo>> &users,
                                     TTerminalAccessPlanList &plans, const TUserListSupport &options,
                                     int *leftOutByTime)
{
    if (leftOutByTime)
        *leftOutByTime = 0;
    // Read once, so that the date, the card returns and the filter by current time all judge the
    // same instant, even when loading runs past midnight.
    const TDateTime moment = now();
    const QDateTime today = dateTimeToQDateTime(CutTime(moment));
    reporter.SetProgressCurr(0);
    reporter.SetProgressMessage(step("Sestavení a otevírání dotazu se seznamem osob s přístupem k terminálu..."));
    reporter.BeginStatusWindow(TAgentStatusNotificator::stProgress, true,
                               withID("Sestavování seznamu osob pro terminál: %s"));
    try {
        // The filter by current time asks HasAccessAt, which needs the person's windows, so the
        // plans are loaded for it even when accessPlansRequired is off.
        const bool plansWanted = options.accessPlansRequired || options.onlyUsersWithAccAccordingToCurrTime;
        // With subterminals, permissions at terminals whose KodRidicihoTerminalu is this one count
        // as well. A person permitted at several of them comes in several rows, which the loop
        // below merges.
        const QString terminalCondition = options.addUsersFromSubterminals
            ? QStringLiteral("  AND ((T.Kod = :terminal) OR (T.KodRidicihoTerminalu = :terminal))")
            : QStringLiteral("  AND (T.Kod = :terminal)");
        TDataSet persons(&m_connection);
        persons.setReadOnly(true);
        persons.setSQLLines(personQuery(terminalCondition, getDBPlatform(TDBConnectionInfo(m_connection)) == dbpInterBase));
        bind(persons, "today", today);
        bind(persons, "now", dateTimeToQDateTime(moment));
        bind(persons, "terminal", m_settings->ID);
        persons.open();

        // Templates and balances are read once and found per person.
        QHash<QString, QByteArray> templates;
        if (options.templateRequired) {
            TDataSet rows(&m_connection);
            rows.setReadOnly(true);
            rows.setSQLLines({QStringLiteral("SELECT Kod, Sablona"), QStringLiteral("FROM Karta"),
                              QStringLiteral("WHERE ((blokovana = 0) OR (blokovana IS NULL))"),
                              QStringLiteral("  AND (DatumPorizeni <= :today)"),
                              QStringLiteral("  AND ((DatumVyrazeni IS NULL) or (DatumVyrazeni >= :today))"),
                              QStringLiteral("ORDER BY kod")});
            bind(rows, "today", today);
            rows.open();
            // Keyed by the trimmed card code. If a code comes twice, the first row read is kept.
            for (; !rows.eof(); rows.next())
                if (!templates.contains(userListText(rows, "Kod")))
                    templates.insert(userListText(rows, "Kod"), rows.fieldByName(QStringLiteral("Sablona")).asBytes());
        }
        QHash<QString, double> balances;
        if (options.saldoRequired) {
            TDataSet rows(&m_connection);
            rows.setReadOnly(true);
            rows.setSQL(QStringLiteral("select * from PosledniVygenerovaneSaldo order by RC, osobniCislo, datumNastupu"));
            rows.open();
            // The key is built just as for the persons below, from trimmed texts and the start
            // date. The first row of an employment is kept.
            for (; !rows.eof(); rows.next()) {
                const QString key = employmentKey(userListText(rows, "RC"), userListText(rows, "osobniCislo"), dateTime(rows, "datumNastupu"));
                if (!balances.contains(key))
                    balances.insert(key, rows.fieldByName(QStringLiteral("saldo")).asFloat());
            }
        }

        if (!persons.isEmpty())
            reporter.SetProgressMax(persons.recordCount());
        // Points at the last element of users, or is null before the first row and after that
        // element was dropped. The object is held by unique_ptr, so growth of the vector does not
        // move it.
        TUserInfo *user = nullptr;
        TDateTime userStart = 0;
        // May run only when all rows of a person are merged, because a later row can still add a
        // window or full access. The pop_back is right only while user is the last element.
        // Clearing the pointer keeps the comparison in the loop from reading the destroyed object
        // and makes the next row start a new entry.
        auto finishUser = [&] {
            if (user && options.onlyUsersWithAccAccordingToCurrTime && !user->fullAccess && !user->HasAccessAt(moment)) {
                users.pop_back();
                user = nullptr;
                if (leftOutByTime)
                    ++*leftOutByTime;
            }
        };
        for (persons.first(); !persons.eof(); persons.next()) {
            QThread::yieldCurrentThread();
            // A Storno leaves the list unfinished; the upload then sends nothing.
            if (reporter.StepProgress(1) || reporter.StopRequested())
                break;
            const QString card = userListText(persons, "KodKarty");
            const QString rc = userListText(persons, "RC");
            const QString personalNumber = userListText(persons, "OsobniCislo");
            const TDateTime start = dateTime(persons, "DatumNastupu");
            // A change in card or employment starts a new entry. This works on neighbours alone,
            // so it depends on the query's order; rows of one person that were scattered would
            // give duplicates.
            if (!user || user->keyID != card || user->RC != rc || user->osobniCislo != personalNumber
                || start != userStart) {
                finishUser();
                users.push_back(std::make_unique<TUserInfo>(plans));
                user = users.back().get();
                userStart = start;
                user->keyID = card;
                user->keyID2 = userListText(persons, "KodKarty2");
                user->RC = rc;
                user->osobniCislo = personalNumber;
                // Kept unconverted because the plan loaders bind it again to find the employment's
                // rows. It must be set, like RC and osobniCislo, before any of them is called for
                // this user.
                user->datumNastupu = raw(persons, "DatumNastupu");
                user->lastName = userListText(persons, "Prijmeni");
                user->firstName = userListText(persons, "Jmeno");
                user->pin = userListText(persons, "pin");
                reporter.SetProgressMessage(step("Osoba:") + u' ' + user->firstName + u' ' + user->lastName);
                // The stored figure is divided by 24, as hours become fractions of a day: 6 gives
                // 0.25. An employment without a stored balance gets 0.
                if (options.saldoRequired)
                    user->saldo = balances.value(employmentKey(rc, personalNumber, start), 0.0) / 24.0;
                // A card without a template, or with an empty one, leaves templateBytes unset
                // rather than set to empty bytes.
                if (options.templateRequired) {
                    const QByteArray bytes = templates.value(card);
                    if (bytes.isEmpty())
                        user->templateBytes.reset();
                    else
                        user->templateBytes = bytes;
                }
            }
            // Relay bits add up over a person's rows, while the full-access mask takes those of
            // unrestricted rows alone. With relay mask 1 on an unrestricted row and 2 on a row
            // bound to shifts, relayAccessMask is 3 and relayFullAccessMask is 1.
            const int relays = userListInteger(persons, "PovoleniSpinaniRele");
            user->relayAccessMask |= relays;
            switch (TPersonAccessKind(userListInteger(persons, "Pristup"))) {
            case TPersonAccessKind::Unrestricted:
                user->relayFullAccessMask |= relays;
                user->fullAccess = true;
                break;
            case TPersonAccessKind::AroundShifts:
                // The span after the shift is passed before the span ahead of it. Both are
                // TDateTime, so the compiler would not notice them swapped.
                if (plansWanted)
                    LoadShiftAccessPlans(*user, userListInteger(persons, "MaskaCtecek"), dateTime(persons, "DobaPristupuPoSmene"),
                                         dateTime(persons, "DobaPristupuPredSmenou"));
                break;
            case TPersonAccessKind::AccessTimes:
                // A filled Rozdeleni marks a row from the group half of the query. The terminal is
                // taken from the row, not from the settings, since the permission may belong to a
                // subterminal; PlatnostOd picks the times of this very permission.
                if (plansWanted) {
                    const QString group = userListText(persons, "Rozdeleni");
                    if (!group.isEmpty())
                        LoadGroupAccessPlans(*user, userListText(persons, "Terminal"), raw(persons, "PlatnostOd"), group);
                    else
                        LoadPersonAccessPlans(*user, userListText(persons, "Terminal"), raw(persons, "PlatnostOd"));
                }
                break;
            default: break;
            }
        }
        // The last person has no following row to trigger this check.
        finishUser();
        reporter.EndStatusWindow();
    } catch (const std::exception &e) {
        reporter.EndStatusWindow();
        throw TOffLineTerminalException(withID("Chyba při načítání seznamu seznamu osob pro terminál: %s")
                                        + QStringLiteral("\r\r") + failureText(e));
    }
}

// Counts pairs of employment and card, the same unit as an entry of the person list. Permissions
// are tested with exists, so several for one person do not multiply the count. The current time of
// day matters here for returned cards but not for access windows: persons whom BuildUserList
// leaves out by time are still counted.
int TOffLineTerminal::CountPersonsWithAccess(bool withSubterminals)
{
    // Written apart from the person list's own statement: the two must agree
    // on who may use the terminal, and an upload that sends fewer says so.
    // A person's own permission at a terminal (valid or not) stands in for
    // that of the person's group there.
    const QString terminals = withSubterminals
        ? QStringLiteral("((T.Kod = :terminal) or (T.KodRidicihoTerminalu = :terminal))")
        : QStringLiteral("(T.Kod = :terminal)");
    // The placeholder is the table alias, and arg() replaces all three occurrences. The same test
    // thus serves the person's own permission, the group membership and the group's permission.
    const QString valid = QStringLiteral("(%1.PlatnostOd <= :today) and ((%1.PlatnostDo is null) or (%1.PlatnostDo >= :today))");
    TDataSet persons(&m_connection);
    persons.setReadOnly(true);
    persons.setSQLLines(
        {QStringLiteral("select distinct PP.RC, PP.OsobniCislo, PP.DatumNastupu, PK.KodKarty"),
         QStringLiteral("from PracovniPomer PP, PrirazeniKarty PK, Karta KA"),
         QStringLiteral("where (PP.DatumNastupu <= :today) and ((PP.DatumUkonceni is null) or (PP.DatumUkonceni >= :today))"),
         QStringLiteral("  and (PK.RC = PP.RC) and (PK.OsobniCislo = PP.OsobniCislo) and (PK.DatumNastupu = PP.DatumNastupu)"),
         QStringLiteral("  and (PK.DatumPrideleni <= :today) and ((PK.DatumVraceni is null) or (PK.DatumVraceni >= :today))"),
         cardStillHeld(QStringLiteral("  and ")),
         QStringLiteral("  and (KA.kod = PK.kodKarty) and ((KA.blokovana = 0) or (KA.blokovana is null))"),
         QStringLiteral("  and (KA.DatumPorizeni <= :today) and ((KA.DatumVyrazeni is null) or (KA.DatumVyrazeni >= :today))"),
         QStringLiteral("  and (exists (select * from PovoleniPristupuOsoby P, Terminal T where (P.Terminal = T.Kod) and ")
             + terminals + QStringLiteral(" and (P.RC = PP.RC) and (P.OsobniCislo = PP.OsobniCislo)"),
         QStringLiteral("              and (P.DatumNastupu = PP.DatumNastupu) and ") + valid.arg(QLatin1String("P"))
             + u')',
         QStringLiteral("    or exists (select * from RozdeleniOsob R, PovoleniPristupuRozdeleni P, Terminal T"),
         QStringLiteral("              where (R.KodTypuRozdeleni = 7) and (R.RC = PP.RC) and (R.OsobniCislo = PP.OsobniCislo)"),
         QStringLiteral("              and (R.DatumNastupu = PP.DatumNastupu) and ") + valid.arg(QLatin1String("R")),
         QStringLiteral("              and (P.Rozdeleni = R.Rozdeleni) and (P.TypRozdeleni = 7) and (P.Terminal = T.Kod) and ")
             + terminals,
         QStringLiteral("              and ") + valid.arg(QLatin1String("P")),
         QStringLiteral("              and not exists (select * from PovoleniPristupuOsoby PPO where (PPO.Terminal = P.Terminal)"),
         QStringLiteral("                and (PPO.RC = PP.RC) and (PPO.OsobniCislo = PP.OsobniCislo) "
                        "and (PPO.DatumNastupu = PP.DatumNastupu))))")});
    const TDateTime moment = now();
    bind(persons, "today", dateTimeToQDateTime(CutTime(moment)));
    bind(persons, "now", dateTimeToQDateTime(moment));
    bind(persons, "terminal", m_settings->ID);
    persons.open();
    int count = 0;
    for (persons.first(); !persons.eof(); persons.next())
        ++count;
    return count;
}

// Terminal, group and validFrom together identify the permission whose times are read. validFrom
// is compared for equality, so it should be the unconverted value of the permission row. The
// reader mask comes from the terminal, not from the times.
void TOffLineTerminal::LoadGroupAccessPlans(TUserInfo &user, const QString &terminal, const QVariant &validFrom,
                                            const QString &group)
{
    TDataSet rows(&m_connection);
    rows.setReadOnly(true);
    rows.setSQLLines({QStringLiteral("SELECT PCP.CasOd, PCP.CasDo, PCP.DenVTydnu, T.MaskaCtecek"),
                      QStringLiteral("FROM PovoleneCasyPristupu PCP, Terminal T"),
                      QStringLiteral("WHERE (PCP.Terminal = :terminal)"), QStringLiteral("  AND (PCP.TypRozdeleni = 7)"),
                      QStringLiteral("  AND (PCP.Rozdeleni = :grp)"), QStringLiteral("  AND (PCP.PlatnostOd = :validFrom)"),
                      QStringLiteral("  AND (T.kod = PCP.Terminal)"), QStringLiteral("ORDER BY PCP.casOd")});
    bind(rows, "terminal", terminal);
    bind(rows, "grp", group);
    bind(rows, "validFrom", validFrom);
    addAccessTimes(rows, user);
}

// The counterpart for a person's own permission: the employment takes the place of the group. RC,
// osobniCislo and datumNastupu of the user must already be filled.
void TOffLineTerminal::LoadPersonAccessPlans(TUserInfo &user, const QString &terminal, const QVariant &validFrom)
{
    TDataSet rows(&m_connection);
    rows.setReadOnly(true);
    rows.setSQLLines({QStringLiteral("SELECT PCP.CasOd, PCP.CasDo, PCP.DenVTydnu, T.MaskaCtecek"),
                      QStringLiteral("FROM PovoleneCasyPristupuOsob PCP, Terminal T"),
                      QStringLiteral("WHERE (PCP.Terminal = :terminal)"), QStringLiteral("  AND (PCP.rc = :rc)"),
                      QStringLiteral("  AND (PCP.OsobniCislo = :personalNumber)"),
                      QStringLiteral("  AND (PCP.DatumNastupu = :start)"),
                      QStringLiteral("  AND (PCP.PlatnostOd = :validFrom)"), QStringLiteral("  AND (T.kod = PCP.Terminal)"),
                      QStringLiteral("ORDER BY PCP.casOd")});
    bind(rows, "terminal", terminal);
    bind(rows, "rc", user.RC);
    bind(rows, "personalNumber", user.osobniCislo);
    bind(rows, "start", user.datumNastupu);
    bind(rows, "validFrom", validFrom);
    addAccessTimes(rows, user);
}

// Turns the shifts planned for the seven days from today into windows by weekday, widened by the
// spans before and after. Shifts may cross midnight but a weekday window cannot, so they are
// clipped to the week and cut at midnight first. Without planned shifts the user gets no plans
// from here.
void TOffLineTerminal::LoadShiftAccessPlans(TUserInfo &user, int readerMask, TDateTime after, TDateTime before)
{
    const TDateTime today = CutTime(now());
    // Midnight after the seventh day, the exclusive end of the range. Seven days hold each weekday
    // once, so a weekday bit stands for a single date.
    const TDateTime weekEnd = today + 7;
    TDataSet shifts(&m_connection);
    shifts.setReadOnly(true);
    shifts.setSQLLines({QStringLiteral("select SDK.den, S.PocatekSmeny as timeFrom, S.KonecSmeny as timeTo"),
                        QStringLiteral("from PrirazeniKalendare PK, SmenaProDenKalendare SDK, Smena S"),
                        QStringLiteral("WHERE (PK.RC = :rc)"), QStringLiteral("  AND (PK.OsobniCislo = :personalNumber)"),
                        QStringLiteral("  AND (PK.DatumNastupu = :start)"), QStringLiteral("  AND (PK.PlatnostOd <= :lastDay)"),
                        QStringLiteral("  AND ((PK.PlatnostDo is null) or (PK.PlatnostDo >= :firstDay))"),
                        QStringLiteral("  AND (SDK.Kalendar = PK.Kalendar)"), QStringLiteral("  AND (SDK.den >= PK.PlatnostOd)"),
                        QStringLiteral("  AND ((SDK.den <= PK.PlatnostDo) OR (PK.PlatnostDo is null))"),
                        QStringLiteral("  AND (SDK.den >= :firstDay)"), QStringLiteral("  AND (SDK.den <= :lastDay)"),
                        QStringLiteral("  AND (S.kod = SDK.smena)"),
                        QStringLiteral("ORDER BY SDK.den, S.PocatekSmeny, S.KonecSmeny")});
    bind(shifts, "rc", user.RC);
    bind(shifts, "personalNumber", user.osobniCislo);
    bind(shifts, "start", user.datumNastupu);
    // Yesterday is included because a night shift begun then, say 22:00 to 06:00, still gives
    // access this morning.
    bind(shifts, "firstDay", dateTimeToQDateTime(today - 1));
    bind(shifts, "lastDay", dateTimeToQDateTime(today + 6));
    shifts.open();
    if (shifts.isEmpty())
        return;
    // The last second of the day, since 24:00 would already be time 0 of the next one.
    const TDateTime endOfDay = EncodeTime(23, 59, 59, 0);
    // Shift windows are gathered apart, so that they are merged among themselves before they join
    // whatever plans the user already has.
    TTerminalAccessPlanList windows;
    for (; !shifts.eof(); shifts.next()) {
        const TDateTime day = CutTime(dateTime(shifts, "den"));
        // The shift's times supply just the time of day; the date comes from the calendar day the
        // shift is planned for.
        const TDateTime start = day + timeOfDay(dateTime(shifts, "timeFrom"));
        TDateTime end = day + timeOfDay(dateTime(shifts, "timeTo"));
        // An end earlier than the start lies on the next day: 22:00 to 06:00 ends at 06:00
        // tomorrow.
        if (start > end)
            end += 1;
        // A shift from 06:00 to 14:00 with 30 minutes before and 15 after gives 05:30 to 14:15.
        // Since only the fraction is used, either span stays below a day.
        const TDateTime windowFrom = start - timeOfDay(before);
        const TDateTime windowTo = end + timeOfDay(after);
        // Yesterday's shifts were fetched on suspicion; one that ended before today's midnight,
        // even with its widening, is dropped here.
        if (!(IntervalOverlap(windowFrom, windowTo, today, weekEnd) > 0))
            continue;
        // Clipped to the week: yesterday's 22:00 to 06:00 becomes today 00:00 to 06:00, which then
        // fits in one day.
        const TDateTime from = std::max(windowFrom, today);
        const TDateTime to = std::min(windowTo, weekEnd);
        const TDateTime firstDay = CutTime(from);
        const TDateTime lastDay = CutTime(to);
        if (firstDay == lastDay) {
            windows.FindOrAdd(weekDayBit(from), readerMask, from, to);
            continue;
        }
        // Each calendar day of the window gets its piece: the first from the
        // window's start, the days between whole, the last up to its end
        // (unless the window ends with the week).
        windows.FindOrAdd(weekDayBit(from), readerMask, from, endOfDay);
        // Has work only when the window touches at least three days. A shift starting Tuesday at
        // 22:00 with 23 hours before it opens on Monday at 23:00, and if it ends on Wednesday,
        // Tuesday is a whole day.
        for (TDateTime d = firstDay + 1; d < lastDay; d += 1)
            windows.FindOrAdd(weekDayBit(d), readerMask, 0, endOfDay);
        // weekEnd is the midnight that opens the eighth day, which has the same weekday as today,
        // so a piece for it would land on today's bit. The exact comparison holds because std::min
        // returned weekEnd itself when it clipped.
        if (to != weekEnd)
            windows.FindOrAdd(weekDayBit(lastDay), readerMask, 0, to);
    }
    // Must come before the copy below, which hands over the windows as they stand after merging.
    windows.MergeWeekDays();
    for (int i = 0; i < windows.count(); ++i)
        user.plans.FindOrAdd(windows[i].weekDayMask, windows[i].readerMask, windows[i].timeFrom, windows[i].timeTo);
}
