// The program's main block: the machine's time zone named once, the
// application with its version, then the start (ProgramStart.h).
#include "ProgramStart.h"

#include "LocalTimeZone.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    pinLocalTimeZone();
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(KVORIX_VERSION));
    return runProgram(app);
}
