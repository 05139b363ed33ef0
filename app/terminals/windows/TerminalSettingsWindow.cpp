/*
 * Opens the terminal form over a query of the terminals and their status, and handles a database
 * that has none. showTerminalSettings owns the query and lends it to the form, so the form has to
 * be gone before the query closes. terminalSettingsQuery stands apart so that the same statement
 * can be used elsewhere.
 */
#include "TerminalSettingsWindow.h"

#include "GMessags.h"
#include "GTranslate.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TForm_Terminal.h"
#include "TGConfigurationContainer.h"
#include "TerminalMaintenance.h"

// The outer join keeps a terminal that has no status row yet; its status columns are then null.
// Sorting by Kod puts the lowest code first.
QStringList terminalSettingsQuery()
{
    return {
        QStringLiteral("SELECT Terminal.*,"),
        QStringLiteral("      StavTerminalu.CasPoslednihoNacteni, StavTerminalu.CasPoslednihoNastaveni, "
                       "StavTerminalu.CasPoslednihoTestuSpojeni,"),
        QStringLiteral("      StavTerminalu.NeuspesnychNacteni, StavTerminalu.NeuspesnychNastaveni, "
                       "StavTerminalu.NeuspesnychTestuSpojeni,"),
        QStringLiteral("      StavTerminalu.INF_VerzeFirmware, StavTerminalu.INF_SerioveCislo, "
                       "StavTerminalu.INF_MAC_Adresa,"),
        QStringLiteral("      StavTerminalu.INF_PocetOperaci, StavTerminalu.INF_PocetOsob, StavTerminalu.INF_PocetSalda, "
                       "StavTerminalu.INF_PocetDatovychZaznamu"),
        QStringLiteral(" FROM Terminal"),
        QStringLiteral("            LEFT OUTER JOIN StavTerminalu ON (StavTerminalu.KodTerminalu = Terminal.kod)"),
        QStringLiteral("WHERE (kodUrceni in (1,2,6))"),
        QStringLiteral("ORDER BY Kod"),
    };
}

int showTerminalSettings(QWidget *owner, TGConfigurationContainer *settings)
{
    TDataSet query(TBrowserServices::instance().connection());
    query.setObjectName(QStringLiteral("Q_Terminal"));
    query.setSQLLines(terminalSettingsQuery());
    // Changes are written to Terminal only; the columns joined from StavTerminalu are there for
    // display.
    query.setUpdateTableName(QStringLiteral("Terminal"));
    query.open();
    int mode = 3;
    if (query.isEmpty()) {
        // No terminal to show: say so, and in maintenance offer a new one.
        if (!terminalMaintenanceInForce()) {
            InfoMsg(gtr("V databázi není žádný terminál."));
            return 0;
        }
        if (!QuestMsg(gtr("V databázi není žádný terminál.|Vytvořit nový terminál?"), true))
            return 0;
        // The form starts in mode 1 only when the user has agreed to create the first terminal;
        // with rows present it stays 3.
        mode = 1;
    }
    TGConfigurationContainer *own = nullptr;
    if (settings) {
        own = settings->setContext(QStringLiteral("TForm_Terminal"), true);
        settings->setContext(QString(), false);
    }
    std::unique_ptr<TForm_Terminal> form(
        createRecordForm<TForm_Terminal>(owner, own, TFormData{&query, nullptr}));
    const int result = form->ShowRecordForm(mode);
    // The form works on the local query, so it is destroyed first.
    form.reset();
    query.close();
    return result;
}
