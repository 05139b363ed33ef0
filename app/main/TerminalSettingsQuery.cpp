#include "TerminalSettingsQuery.h"

#include "TDataSet.h"

QStringList terminalSettingsSQL()
{
    return {
        QStringLiteral("SELECT Terminal.*,"),
        QStringLiteral("      StavTerminalu.CasPoslednihoNacteni, StavTerminalu.CasPoslednihoNastaveni, "
                       "StavTerminalu.CasPoslednihoTestuSpojeni,"),
        QStringLiteral("      StavTerminalu.NeuspesnychNacteni, StavTerminalu.NeuspesnychNastaveni, "
                       "StavTerminalu.NeuspesnychTestuSpojeni,"),
        QStringLiteral("      StavTerminalu.INF_VerzeFirmware, StavTerminalu.INF_SerioveCislo, "
                       "StavTerminalu.INF_MAC_Adresa,"),
        QStringLiteral("      StavTerminalu.INF_PocetOperaci, StavTerminalu.INF_PocetOsob, "
                       "StavTerminalu.INF_PocetSalda, StavTerminalu.INF_PocetDatovychZaznamu"),
        QStringLiteral(" FROM Terminal"),
        QStringLiteral("            LEFT OUTER JOIN StavTerminalu ON (StavTerminalu.KodTerminalu = Terminal.kod)"),
        // The lines are joined by line breaks, so the clauses stay apart.
        QStringLiteral("WHERE (kodUrceni in (1,2,6))"),
        QStringLiteral("ORDER BY Kod"),
    };
}

std::unique_ptr<TDataSet> openTerminalSettingsQuery(TConnection &connection)
{
    auto query = std::make_unique<TDataSet>(&connection);
    query->setSQLLines(terminalSettingsSQL());
    query->open();
    return query;
}
