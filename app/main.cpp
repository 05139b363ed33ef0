// The program's main block: the machine's time zone named once, numbers for
// other programs kept in the machine's form (MachineNumbers.h), the
// application with its version and its help key (an exception that a handler of
// the event loop misses is shown, not fatal: TGuardedApplication.h), then the
// start (ProgramStart.h).
#include "ProgramStart.h"

#include "FileDialogContents.h"
#include "HelpPages.h"
#include "LocalTimeZone.h"
#include "MachineNumbers.h"
#include "TGuardedApplication.h"

int main(int argc, char *argv[])
{
    pinLocalTimeZone();
    keepMachineNumbersInCForm();
    TGuardedApplication app(argc, argv);
    keepFileDialogsOffFileContents(app);
    installHelpKey(app);
    QCoreApplication::setApplicationVersion(QStringLiteral(KVORIX_VERSION));
    return runProgram(app);
}
