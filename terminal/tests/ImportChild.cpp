// A program that reads the history of the terminal T1 into the database the
// environment names (KVORIX_IMPORT_CONNECTION), for a test that kills it: once
// its writer has committed one batch and written the next without committing
// it, it says "WRITING" and waits to be killed.

#include "ProgramFolder.h"
#include "TConnection.h"
#include "TOffLineTerminal.h"
#include "TTerminalTaskRunner.h"

#include <QCoreApplication>
#include <cstdio>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    setProgramFolder(QStringLiteral(TEST_PROGRAM_DIR));
    TConnection connection(qEnvironmentVariable("KVORIX_IMPORT_CONNECTION"));
    connection.open();
    TTerminalTaskRunner runner(connection, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
    runner.setShowUI(false);
    runner.setTerminalPrepared([](TOffLineTerminal &terminal) {
        terminal.setHistoryBatchHook([](TConnection &, int batch) {
            if (batch < 2)
                return;
            std::printf("WRITING\n");
            std::fflush(stdout);
            for (;;)
                pause();
        });
    });
    return runner.RunTerminalTask(TTerminalTaskRunner::tmReadHistory);
}
