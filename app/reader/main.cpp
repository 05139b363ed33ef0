// kvorix-reader: reads the terminals without a clerk (ReaderProgram.h). A
// program without windows: it needs no X server. SIGTERM and SIGINT end it
// between two records of a read (a second one at once); they are taken by a
// thread of their own.

#include "GTranslate.h"
#include "ProgramLocale.h"
#include "LocalTimeZone.h"
#include "MachineNumbers.h"
#include "MessageRequests.h"
#include "ProgramFolder.h"
#include "ProgramSwitches.h"
#include "ReaderJournal.h"
#include "ReaderOptions.h"
#include "ReaderProgram.h"
#include "TAbstractDataModule.h"

#include <QCoreApplication>
#include <QLocale>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace {

// The messages the libraries would show in a box go to the journal; a
// question is answered No (the reader upgrades, builds or overwrites nothing).
void messagesToJournal(TReaderJournal &journal)
{
    setMessageHandler([&journal](const TMessageRequest &request) -> std::optional<TMsgButton> {
        switch (request.kind) {
        case TMsgKind::Error: journal.error(request.text); return TMsgButton::Ok;
        case TMsgKind::Info: journal.info(request.text); return TMsgButton::Ok;
        case TMsgKind::WarnInfo: journal.warning(request.text); return TMsgButton::Ok;
        default:
            journal.warning(request.text + u' ' + gtr("(odpověď: Ne)"));
            return request.buttons.contains(TMsgButton::No) ? TMsgButton::No : TMsgButton::Cancel;
        }
    });
}

} // namespace

int main(int argc, char *argv[])
{
    // Blocked before any thread starts, so that every thread inherits it and
    // only the signal thread takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int s : {SIGTERM, SIGINT, SIGUSR1})
        sigaddset(&stopSignals, s);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    pinLocalTimeZone();
    keepMachineNumbersInCForm();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(KVORIX_VERSION));
    QCoreApplication::setOrganizationName(QStringLiteral("Torven"));
    QCoreApplication::setApplicationName(QStringLiteral("KVORIX"));
    // The files beside the program are the program's: kvorix.CCF, kvorix.sdf.
    setProgramName(QStringLiteral("kvorix"));
    initTranslation();
    // Dates in the event log as the program writes them, also under a
    // service's plain C locale.
    QLocale::setDefault(programLocale(QLocale::system()));

    TReaderJournal journal;
    TReaderOptions options;
    try {
        options = parseReaderOptions(QCoreApplication::arguments().mid(1));
    } catch (const EReaderSetup &e) {
        journal.error(e.message());
        return reCannotStart;
    }
    if (options.help || options.version) {
        const QString text = options.help ? readerHelpText()
                                          : QStringLiteral("kvorix-reader %1\n").arg(QCoreApplication::applicationVersion());
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return reOk;
    }
    // The libraries see only the switches the reader means: no user or
    // password of the command line, no building of an empty database, and the
    // name of the last user of this computer left as it is.
    ProgramSwitches::setArguments(QStringList{QStringLiteral("/NCD"), QStringLiteral("/NSU")});
    messagesToJournal(journal);
    TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    TAbstractDataModule::loadApplicationCCF();

    TStopRequest stop;
    // The first signal ends the reads between two records; a second one ends
    // the program at once (what a terminal has not been told is stored, it
    // delivers again).
    std::thread signalThread([&stop, &journal, stopSignals] {
        for (int count = 1;; ++count) {
            int received = 0;
            if (sigwait(&stopSignals, &received) != 0 || received == SIGUSR1)
                return;
            const QString name = received == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT");
            if (count > 1) {
                journal.warning(gtr("Signál %1 podruhé: kvorix-reader končí hned.").arg(name));
                std::_Exit(reOk);
            }
            journal.info(gtr("Signál %1: čtení skončí po přijatém záznamu.").arg(name));
            stop.request();
        }
    });
    const int status = runReader(options, journal, stop);
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    return status;
}
