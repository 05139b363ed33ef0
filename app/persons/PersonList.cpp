/*
 * Builds the SQL text of the persons list and the optional condition that narrows it to current
 * employments.
 */
#include "PersonList.h"

QStringList personListSQL()
{
    // The test for an open card stands in the join, not in a WHERE, so an employment whose cards
    // were all returned still appears, with an empty card code.
    return {QStringLiteral("SELECT Osoba.RC, Osoba.Titul, Osoba.Jmeno, Osoba.Prijmeni, PracovniPomer.OsobniCislo, PracovniPomer.DatumNastupu, "
                           "PracovniPomer.DatumUkonceni, PrirazeniKarty.KodKarty"),
            QStringLiteral("FROM ((Osoba "),
            QStringLiteral("            LEFT OUTER JOIN PracovniPomer ON  (PracovniPomer.RC = Osoba.RC))"),
            QStringLiteral("            LEFT OUTER JOIN PrirazeniKarty ON  (PrirazeniKarty.RC = PracovniPomer.RC)"),
            QStringLiteral("                 AND (PrirazeniKarty.OsobniCislo = PracovniPomer.OsobniCislo)"),
            QStringLiteral("                 AND (PrirazeniKarty.DatumNastupu = PracovniPomer.DatumNastupu)"),
            QStringLiteral("                 AND (PrirazeniKarty.DatumVraceni IS NULL))")};
}

QString personActiveOnlyCondition(const TDBConnectionInfo &connection, bool onlyActive, TDateTime today)
{
    if (!onlyActive)
        return {};
    // Both bounds include the day: an employment ending today still counts. A person without an
    // employment has a null start and fails the condition.
    const QString day = DB_DateToSQLConst(connection, false, today);
    return QStringLiteral("(PracovniPomer.DatumNastupu <= ") + day + QStringLiteral(") AND ")
           + QStringLiteral("((PracovniPomer.DatumUkonceni >= ") + day
           + QStringLiteral(") OR (PracovniPomer.DatumUkonceni IS NULL))");
}
