#include "PersonWindows.h"

#include "TCSB_Osoba.h"
#include "TCSB_PuvDochazka.h"
#include "TNacteniOsobZTerminalu_Form.h"

#include "GTranslate.h"
#include "TBrowserServices.h"
#include "TTerminalChoiceDialog.h"
#include "TTerminalTaskRunner.h"

void registerPersonAndAttendanceLists()
{
    registerFormClass<TCSB_Osoba>();
    registerFormClass<TCSB_PuvDochazka>();
}

int showPersonLoader(QWidget *owner)
{
    // The terminal is chosen as the terminal tasks choose it: the only master
    // terminal, or the one the clerk picks of several.
    const TBrowserServices &services = TBrowserServices::instance();
    QList<TTaskTerminal> terminals;
    try {
        if (TConnection *connection = services.connection())
            terminals = TTerminalTaskRunner(*connection, services.applicationID(), services.userName()).taskTerminals();
    } catch (const TGException &) {
        // The window meets the failure when it reads its terminal, and says so.
    }
    QString code;
    if (terminals.size() > 1) {
        const QStringList chosen =
            TTerminalChoiceDialog::choose(gtr("Načítání osob z terminálu"), terminals, 10170, owner, false);
        if (chosen.isEmpty())
            return QDialog::Rejected;
        code = chosen.first();
    }
    TNacteniOsobZTerminalu_Form form(owner, code);
    return form.exec();
}
