/*
 * Copies a terminal inside the database, by insert-select statements that write its rows again
 * under a new code. copyTerminalWithLists gets an unused code from freeTerminalCopyCode, builds a
 * list of statements around it and runs them in order in one transaction. The order carries
 * meaning: each delete precedes the insert into the same table, and the detailed access times are
 * chosen by the group rows already written under the new code. A TGException from a statement
 * leaves as ETerminalCopyError with that statement's message in front.
 */
#include "TerminalCopy.h"

#include "TDateTime.h"

#include <QSqlRecord>

namespace {

bool terminalExists(const TLoggedSQL &sql, const QString &code)
{
    return sql.value(QStringLiteral("select count(*) from Terminal where (Kod = :k)"), {code}).toInt() > 0;
}

// The new code as a text of the column's type, so that Firebird knows the type
// of the parameter in a select list.
QString newCodeParameter(int width)
{
    return QStringLiteral("cast(:new as varchar(%1))").arg(width);
}

} // namespace

// The prefix is kept whole and the code gives way to it: with width 10, "T1" becomes "#T1", while
// "ABCDEFGHIJ" becomes "#ABCDEFGHI" and, if that is taken, "#2ABCDEFGH". The width must be at
// least 4, the length of "#999", since left() with a negative count returns the whole code.
QString freeTerminalCopyCode(const TLoggedSQL &sql, const QString &code, int width)
{
    for (int n = 1; n < 1000; ++n) {
        const QString prefix = n == 1 ? QStringLiteral("#") : QStringLiteral("#%1").arg(n);
        const QString candidate = prefix + code.left(width - prefix.size());
        if (!terminalExists(sql, candidate))
            return candidate;
    }
    // Reached only when all 999 candidates, "#" to "#999", are taken.
    throw ETerminalCopyError(QStringLiteral("Pro kopii terminálu \"%1\" není volný kód.").arg(code));
}

QString copyTerminalWithLists(TLoggedSQL &sql, const QString &code, const QDate &today, int width)
{
    // Declared outside the lambda, so that the code chosen within the transaction can be returned
    // after it.
    QString newCode;
    sql.inTransaction([&] {
        newCode = freeTerminalCopyCode(sql, code, width);
        const QString cast = newCodeParameter(width);
        QStringList columns;
        // Kod is left out because the insert supplies it separately as the new code. Case is
        // ignored, as Firebird reports unquoted names in upper case.
        const QSqlRecord record = sql.connection().database().record(QStringLiteral("Terminal"));
        for (int i = 0; i < record.count(); ++i)
            if (record.fieldName(i).compare(QLatin1String("Kod"), Qt::CaseInsensitive) != 0)
                columns << record.fieldName(i);
        // An unknown table gives an empty record; the check keeps an insert with an empty column
        // list from being built.
        if (columns.isEmpty())
            throw ETerminalCopyError(QStringLiteral("Tabulka Terminal nemá sloupce."));
        const QString list = columns.join(QLatin1Char(','));
        // Midnight at the start of today. The group step copies rows with PlatnostDo null or later
        // than this: for 6 May, an end stored as 6 May 00:00 is left out and 7 May 00:00 is
        // copied.
        const QVariant day = wallClockDateTime(today, QTime(0, 0));
        struct Step {
            const char *message;
            QString sql;
            QVariantList values;
        };
        // The values stand in the order in which the parameters appear in the text: the new code
        // for the cast, then the old one. The last step needs the new code twice, hence :new2 and
        // a third value. It copies a time only if its group row exists under the new code, so the
        // times of expired groups stay behind.
        const Step steps[] = {
            {"Chyba při vytvoření kopie terminálu!",
             // The column list is the table's own, read above.
             QStringLiteral("insert into Terminal (Kod,") + list + QStringLiteral(") select ") + cast
                 + QStringLiteral(", ") + list + QStringLiteral(" from Terminal where (Kod = :old)"),
             {newCode, code}},
            {"Chyba při vkládání povolené operace terminálu!",
             QStringLiteral("delete from PovolenaOperaceTerminalu where (Terminal = :new)"), {newCode}},
            {"Chyba při vkládání povolené operace terminálu!",
             QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal,Operace, poradoveCislo, "
                            "KodOperaceVTerminalu,OteviratZamek,KodZamku) select %1 as Terminal, Operace, "
                            "poradoveCislo, KodOperaceVTerminalu, OteviratZamek, KodZamku "
                            "from PovolenaOperaceTerminalu where (Terminal = :old)")
                 .arg(cast),
             {newCode, code}},
            {"Chyba při vkládání implicitních časů povolených operací terminálu!",
             QStringLiteral("insert into CasNastaveniOperace (Terminal,Operace,poradoveCislo,CasNastaveniOperace) "
                            "select %1 as Terminal, Operace,poradoveCislo,CasNastaveniOperace "
                            "from CasNastaveniOperace where (Terminal = :old)")
                 .arg(cast),
             {newCode, code}},
            {"Chyba při vkládání skupin pro přístup k terminálu!",
             QStringLiteral("delete from PovoleniPristupuRozdeleni where (Terminal = :new)"), {newCode}},
            {"Chyba při vkládání skupin pro přístup k terminálu!",
             QStringLiteral("insert into PovoleniPristupuRozdeleni (Terminal,TypRozdeleni,Rozdeleni,PlatnostOd,"
                            "PlatnostDo,Pristup,DobaPristupuPredSmenou,DobaPristupuPoSmene) select %1 as Terminal, "
                            "TypRozdeleni,Rozdeleni,PlatnostOd,PlatnostDo,Pristup,DobaPristupuPredSmenou,"
                            "DobaPristupuPoSmene from PovoleniPristupuRozdeleni where (Terminal = :old) and "
                            "((PlatnostDo is null) or (PlatnostDo > :today))")
                 .arg(cast),
             {newCode, code, day}},
            {"Chyba při vkládání detialních přístupů k terminálu!",
             QStringLiteral("insert into PovoleneCasyPristupu (Terminal,TypRozdeleni,Rozdeleni,PlatnostOd,DenVTydnu,"
                            "CasOd,CasDo) select %1 as Terminal, C.TypRozdeleni,C.Rozdeleni,C.PlatnostOd,"
                            "C.DenVTydnu,C.CasOd,C.CasDo from PovoleneCasyPristupu C where (C.Terminal = :old) and "
                            "(exists(select * from PovoleniPristupuRozdeleni P where (P.Terminal = :new2) and "
                            "(P.TypRozdeleni = C.TypRozdeleni) and (P.Rozdeleni = C.Rozdeleni) and "
                            "(P.PlatnostOd = C.PlatnostOd)))")
                 .arg(cast),
             {newCode, code, newCode}},
        };
        for (const Step &step : steps) {
            try {
                sql.execute(step.sql, step.values);
            } catch (const TGException &e) {
                throw ETerminalCopyError(QString::fromUtf8(step.message) + QLatin1Char('\r') + e.message());
            }
        }
    });
    return newCode;
}
