// The program's main block: the machine's time zone named once, the
// application with its version and its help key, then the start (ProgramStart.h).
#include "ProgramStart.h"

#include "FileDialogContents.h"
#include "HelpPages.h"
#include "LocalTimeZone.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    pinLocalTimeZone();
    QApplication app(argc, argv);
    keepFileDialogsOffFileContents(app);
    installHelpKey(app);
    QCoreApplication::setApplicationVersion(QStringLiteral(KVORIX_VERSION));
    return runProgram(app);
}
