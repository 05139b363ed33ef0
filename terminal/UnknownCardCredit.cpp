/*
 * Turns stored unsuccessful passages of one card into punches of the employment that held the card
 * when they were made. The candidate rows are read once, in time order, and each is then tested
 * against the card's assignments at its own moment. A row that passes is either updated in place
 * or replaced by an attendance row, and the presence row is updated straight after it. The work
 * runs on the caller's connection and neither begins nor commits a transaction, so a failure
 * halfway leaves the earlier rows changed until the caller rolls back.
 */
#include "UnknownCardCredit.h"

#include "CardAssignments.h"
#include "GDatutil.h"
#include "PresenceRow.h"
#include "TConnection.h"
#include "TGException.h"
#include "THistoryReception.h"
#include "TOperationList.h"
#include "TTerminalSettings.h"

#include <map>
#include <optional>

namespace {

// The three values together name one employment, since a person (rc) may have several. They stay
// as the database gave them and are normalized only when compared.
struct TEmploymentKey {
    QVariant rc, osobniCislo, datumNastupu;
};

// A null value gives an empty text, so a missing operation and a blank one are treated alike
// below.
QString textOf(const QVariant &value) { return value.toString().trimmed(); }

// Values go in by position, not by name: each list must follow the order in which the placeholders
// appear in its statement.
void bind(TCommand &command, const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        command.parameters()[i].setValue(values.at(i));
}

QList<QVariantList> rowsOf(TConnection &connection, const QString &sql, const QVariantList &values)
{
    TCommand query(&connection);
    query.setCommandText(sql);
    bind(query, values);
    return query.executeRows();
}

// For inserts that must store exactly one row: any other count raises, so the caller never goes on
// to delete a passage that has no replacement.
void insertChecked(TConnection &connection, const QString &sql, const QVariantList &values)
{
    TCommand insert(&connection);
    insert.setCommandText(sql);
    bind(insert, values);
    if (insert.execute() != 1)
        throw TGException(QStringLiteral("Databáze průchod karty do docházky neuložila (odmítl ho trigger nebo "
                                         "pravidlo tabulky)."));
}

} // namespace

int creditUnknownCardPassages(TConnection &connection, const QString &cardCode, const QVariant &rc,
                              const QVariant &osobniCislo, const QVariant &datumNastupu)
{
    const TCardCodes codes = storedCardCodes(connection, false);
    // The keys a terminal may have given for the card: its codes in any
    // spelling, and the first 10 characters a terminal keeps of a longer one.
    QStringList keys;
    for (const QString &stored : codes.sameAs(cardCode)) {
        const QString identity = cardIdentity(stored);
        keys << cardSpellings(stored);
        if (identity.size() > TCardCodes::kShortenedLength)
            keys << cardSpellings(identity.left(TCardCodes::kShortenedLength));
    }
    // The stored codes can share spellings, and each key left here costs one placeholder in the
    // query.
    keys.removeDuplicates();
    if (keys.isEmpty())
        return 0;
    // Only placeholder names are spliced into the SQL, the keys themselves are bound: three keys
    // give ":k0, :k1, :k2".
    QStringList marks;
    for (int i = 0; i < keys.size(); ++i)
        marks << QStringLiteral(":k%1").arg(i);
    // The outer join keeps rows whose terminal is no longer listed, with a null KodUrceni. The
    // loop below reads the columns by index (0 Terminal to 5 BezMonitorovani), so their order must
    // not change.
    const QList<QVariantList> passages = rowsOf(
        connection,
        QStringLiteral("select H.Terminal, H.DatumCasPruchodu, H.Karta, H.KodOperace, T.KodUrceni, T.BezMonitorovani "
                       "from HistoriePruchodu H left outer join Terminal T on (T.Kod = H.Terminal) "
                       "where (H.Uspesny = 0) and (H.RC is null) and (H.VlozenoManualne = 0) and (H.Karta in (%1)) "
                       "order by H.DatumCasPruchodu")
            .arg(marks.join(QStringLiteral(", "))),
        QVariantList(keys.cbegin(), keys.cend()));
    if (passages.isEmpty())
        return 0;

    // Holders as indexes: the employment saved is 0.
    std::vector<TEmploymentKey> holders{{rc, osobniCislo, datumNastupu}};
    // Gives an employment its index, adding it when it is new. RC and number are compared as
    // trimmed text and the start date as a moment, so a different representation of the same
    // employment does not get a second index.
    const auto holderIndex = [&](const QVariant &r, const QVariant &o, const QVariant &d) {
        for (size_t i = 0; i < holders.size(); ++i)
            if (textOf(holders[i].rc) == textOf(r) && textOf(holders[i].osobniCislo) == textOf(o)
                && storedMoment(holders[i].datumNastupu) == storedMoment(d))
                return int(i);
        holders.push_back({r, o, d});
        return int(holders.size() - 1);
    };
    TCardAssignmentQuery assignmentsOf(connection, false);
    // Assignments by card key, looked up when a key first occurs: many passages usually share a
    // few keys.
    std::map<QString, std::vector<TCardAssignment>> byKey;
    const QVariantList person{rc, osobniCislo, datumNastupu};
    std::optional<TOperationList> operations;
    // The presence row follows each punch credited, in their order, as at a read.
    const auto presenceRowFollows = [&](const QVariantList &passage, const QDateTime &at, const QString &operation) {
        // A null flag, as for a deleted terminal, reads as 0, so such a passage still reaches the
        // presence row.
        if (passage.at(5).toInt() == 1)
            return;
        if (!operations)
            operations.emplace(connection);
        // The statement has a presence parameter only when the operation sets presence, so the
        // same flag decides both the text and the binding further down.
        const bool withPresence = setsPresence(operations->GetPresence(operation));
        TCommand update(&connection);
        update.setCommandText(presenceRowUpdate(withPresence));
        const QVariant moment = connection.toDbValue(at);
        const std::pair<const char *, QVariant> values[] = {{"t", moment},  {"t2", moment},         {"op", operation},
                                                            {"term", passage.at(0)}, {"rc", rc}, {"oc", osobniCislo},
                                                            {"dn", datumNastupu}};
        for (const auto &[name, value] : values)
            update.parameters().paramByName(QString::fromLatin1(name)).setValue(value);
        if (withPresence)
            update.parameters().paramByName(QStringLiteral("presence")).setValue(operations->GetPresence(operation));
        update.executeUncounted();
    };
    int credited = 0;
    for (const QVariantList &passage : passages) {
        const QString key = textOf(passage.at(2));
        auto [it, first] = byKey.try_emplace(key);
        if (first)
            it->second = assignmentsOf.of(codes.candidatesOf(key), holderIndex);
        const TDateTime stamp = storedMoment(passage.at(1));
        // Index 0 is the employment being saved; with any other answer the passage stays as it is.
        if (cardHolderAt(it->second, key, stamp) != 0)
            continue;
        // The row's own values, unconverted, find it again in the update or the delete.
        const QVariantList where{passage.at(0), passage.at(1), passage.at(2)};
        // A passage of a terminal deleted since stays a passage, now hers.
        const kvorix::driver::TTerminalKind kind = passage.at(4).isNull()
                                                       ? kvorix::driver::TTerminalKind::Passage
                                                       : terminalKindOfPurpose(passage.at(4).toInt());
        QString operation = textOf(passage.at(3));
        bool pass = kind == kvorix::driver::TTerminalKind::Passage;
        if (kind == kvorix::driver::TTerminalKind::AttendanceAndPassage) {
            // Validity is compared by whole days: a punch on 5 March at 14:30 is tested as 5 March
            // 0:00, so a division ending on 5 March still covers it.
            const QVariant day = connection.toDbValue(dateTimeToQDateTime(CutTime(stamp)));
            pass = !rowsOf(connection,
                           QStringLiteral("select OP.operace from RozdeleniOsob RO, OperacePruchoduProSkupinu OP "
                                          "where (RO.rc = :rc) and (RO.osobniCislo = :oc) and (RO.datumNastupu = :dn) "
                                          "and (RO.PlatnostOd <= :d1) and ((RO.PlatnostDo >= :d2) or (RO.PlatnostDo "
                                          "is null)) and (OP.typRozdeleni = RO.kodTypuRozdeleni) and (OP.Rozdeleni = "
                                          "RO.rozdeleni) and (OP.terminal = :term) and (OP.operace = :op)"),
                           person + QVariantList{day, day, passage.at(0), operation})
                       .isEmpty();
        }
        if (pass) {
            TCommand update(&connection);
            update.setCommandText(QStringLiteral(
                "update HistoriePruchodu set Uspesny = 1, RC = :rc, OsobniCislo = :oc, DatumNastupu = :dn "
                "where (Terminal = :term) and (DatumCasPruchodu = :t) and (Karta = :karta) and (RC is null)"));
            // The joined list follows the placeholders: three values for the set part, then three
            // for the condition.
            bind(update, person + where);
            if (update.execute() != 1)
                throw TGException(QStringLiteral("Průchod karty se nepodařilo připsat osobě."));
            presenceRowFollows(passage, dateTimeToQDateTime(stamp), operation);
            ++credited;
            continue;
        }
        if (operation.isEmpty())
            operation = terminalDefaultOperation(connection, textOf(passage.at(0)));
        // At its stamp, or the first second after it that the person has free.
        QDateTime at = dateTimeToQDateTime(stamp);
        // With rows at 8:00:00 and 8:00:01, a punch stamped 8:00:00 is stored at 8:00:02. Rows
        // inserted earlier in this loop count too, so two passages with one stamp get different
        // seconds.
        while (!rowsOf(connection,
                       QStringLiteral("select KodOperace from PuvodniDochazka where (RC = :rc) and (osobniCislo = :oc) "
                                      "and (datumNastupu = :dn) and (DatumCasOperace = :t)"),
                       person + QVariantList{connection.toDbValue(at)})
                    .isEmpty())
            at = at.addSecs(1);
        insertChecked(connection,
                      QStringLiteral("insert into PuvodniDochazka (DatumCasOperace,RC,osobniCislo,datumNastupu,"
                                     "KodOperace,Terminal,Karta,VlozenoManualne,Uzivatel) "
                                     "values (:t,:rc,:oc,:dn,:op,:term,:karta,0,NULL)"),
                      QVariantList{connection.toDbValue(at)} + person
                          + QVariantList{operation, passage.at(0), passage.at(2)});
        // Left in place, the passage would still match the query above and be credited again at
        // the next call. It is found by its original stamp, not by the shifted one.
        TCommand remove(&connection);
        remove.setCommandText(QStringLiteral("delete from HistoriePruchodu where (Terminal = :term) and "
                                             "(DatumCasPruchodu = :t) and (Karta = :karta) and (RC is null)"));
        bind(remove, where);
        if (remove.execute() != 1)
            throw TGException(QStringLiteral("Průchod karty se nepodařilo připsat osobě."));
        // The presence row gets the moment actually stored, which may be later than the passage's
        // stamp.
        presenceRowFollows(passage, at, operation);
        ++credited;
    }
    return credited;
}
