/*
 * Builds one SQL update whose where clause does the comparing, so an older or equally old punch
 * matches no row and changes nothing.
 */
#include "PresenceRow.h"

QString presenceRowUpdate(bool withPresence)
{
    return QStringLiteral("update PuvDochProMonitorovani set DatumCasOperace = :t, KodOperace = :op, ")
        + (withPresence ? QStringLiteral("Pritomnost = :presence, ") : QString())
        + QStringLiteral("Terminal = :term, Poznamka = NULL "
                         "where (rc = :rc) and (osobniCislo = :oc) and (datumNastupu = :dn) "
                         "and ((DatumCasOperace is Null) or (DatumCasOperace < :t2))");
}
