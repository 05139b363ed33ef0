// The daily read as the program runs it: the task runner reads the history of
// the first terminal into the database the environment names
// (KVORIX_READ_CONNECTION), through the real driver library. A test kills it
// at a moment of its choosing; the exit code is the task's result.

#include "ProgramFolder.h"
#include "TConnection.h"
#include "TTerminalTaskRunner.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR));
    TConnection connection(qEnvironmentVariable("KVORIX_READ_CONNECTION"));
    connection.open();
    TTerminalTaskRunner runner(connection, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
    runner.setShowUI(false);
    runner.setClock([] { return EncodeDate(2024, 3, 5) + EncodeTime(18, 0, 0, 0); });
    return runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory);
}
