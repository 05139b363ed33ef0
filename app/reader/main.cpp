// kvorix-reader: reads the terminals without a clerk (ReaderProgram.h). A
// program without windows: it needs no X server. SIGTERM, SIGHUP and SIGINT
// end it between two records of a read; a second one, or a read that has not
// ended within a few seconds (a line or a database server that does not
// answer), ends it at once. They are taken by a thread of their own.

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
#include "TerminationSignal.h"

#include <QCoreApplication>
#include <QLocale>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// After a stop is asked for, the program ends at once when the reads on
// their way have not ended within this time: a service manager waits a few
// seconds before it kills, and what a terminal was not told it delivers again.
constexpr auto kStopBound = std::chrono::seconds(3);

QString signalName(int signal)
{
    return QStringLiteral("SIG") + QString::fromLatin1(sigabbrev_np(signal));
}

} // namespace

int main(int argc, char *argv[])
{
    // Blocked before any thread starts, so that every thread inherits it and
    // only the signal thread takes them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int s : kTerminationSignals)
        sigaddset(&stopSignals, s);
    sigaddset(&stopSignals, SIGUSR1);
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
    // The first signal ends the reads between two records; a second one, or
    // the bound passed, ends the program at once (what a terminal has not
    // been told is stored, it delivers again).
    std::thread signalThread([&stop, &journal, stopSignals] {
        QString first;
        std::chrono::steady_clock::time_point deadline;
        for (;;) {
            int received = 0;
            if (first.isEmpty()) {
                if (sigwait(&stopSignals, &received) != 0)
                    return;
            } else {
                const auto left = std::max(deadline - std::chrono::steady_clock::now(), std::chrono::nanoseconds(0));
                const timespec wait{time_t(left.count() / 1000000000), long(left.count() % 1000000000)};
                received = sigtimedwait(&stopSignals, nullptr, &wait);
                if (received < 0 && errno == EINTR)
                    continue;
                if (received < 0) {
                    journal.warning(gtr("Čtení neskončilo do %1 s od signálu %2: kvorix-reader končí hned.")
                                        .arg(std::chrono::seconds(kStopBound).count())
                                        .arg(first));
                    journal.info(gtr("kvorix-reader končí."));
                    std::_Exit(reOk);
                }
            }
            if (received == SIGUSR1)
                return;
            const QString name = signalName(received);
            if (!first.isEmpty()) {
                journal.warning(gtr("Signál %1 podruhé: kvorix-reader končí hned.").arg(name));
                std::_Exit(reOk);
            }
            first = name;
            deadline = std::chrono::steady_clock::now() + kStopBound;
            journal.info(gtr("Signál %1: čtení skončí po přijatém záznamu.").arg(name));
            // The waits of the libraries (another program's lock on the
            // database) give up at once.
            requestTermination();
            stop.request();
        }
    });
    const int status = runReader(options, journal, stop);
    pthread_kill(signalThread.native_handle(), SIGUSR1);
    signalThread.join();
    return status;
}
