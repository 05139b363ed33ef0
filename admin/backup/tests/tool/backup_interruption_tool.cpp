// A program that runs one backup, restore or replica synchronisation as the
// dialogs run it, for the interruption tests: they kill it (or its gbak) at
// chosen moments, press its Storno or give it a full disk, and look at what
// is left. Every question is answered Yes (the Storno question too); the
// messages go to standard output.
//
//   backup_interruption_tool OPERATION CONNECTION TARGET [OPTION...]
//     backup        pack the database into the archive TARGET
//     restore       restore the database from the archive TARGET
//     firm-backup   back up the listed firm "Firma" (the database) into the folder TARGET
//     firm-restore  restore the firm "Firma" from the folder TARGET
//     sync-import | sync-export | sync-both   synchronise with the replica TARGET
//     recover       finish what killed runs left (nothing else)
//   options:
//     --storno N    press Storno at the Nth move of a progress bar
//     --kill N      SIGKILL this program at the Nth move of a progress bar
//     --kill-at H   SIGKILL this program at a step of the work: "replace" (all
//                   data sets closed, right before the database is replaced),
//                   "replaced" (the moment the replacement is done, when
//                   the progress is hidden), "upgrade" (at the upgrade of the
//                   replaced database), "placed" (a backup's archive in
//                   place, its event not yet recorded)
//     --fsize N     no file of this program (or gbak) may grow past N bytes
//     --term N      SIGTERM this program at the Nth move of a progress bar
//     --term-at H   SIGTERM this program at a step of the work: "replace"
//                   (as for --kill-at), "compare" (a moment into the restore's
//                   comparison of attendance, which the restore then makes),
//                   "check" (the start of the check of the restored file)
//     --term-signal HUP|INT  SIGHUP or SIGINT instead of SIGTERM
//     --storno-at H press Storno at a step of the work: "compare", "check" (as above);
//                   "never" makes the comparison and presses nothing
// The program ends at SIGTERM as the windowed program does (every event loop
// quits); it prints "<SIGTERM t>" with the moment (steady clock, ms) it sent
// itself the signal.
// Exit status: 0 done, 1 failed, 2 stopped by the user or by SIGTERM.

#include "BackupRecords.h"
#include "FirebirdBackup.h"
#include "GMessags.h"
#include "RestoreSteps.h"
#include "SQLiteReplica.h"
#include "TBackupHost.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDatabaseBackup.h"
#include "TListedDatabasesBackup.h"
#include "THeadlessProgress.h"
#include "TerminationSignal.h"

#include <QApplication>
#include <QTextStream>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <utility>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct TOptions {
    int stornoAt = 0;
    int killAt = 0;
    QString killAtStep;
    int termAt = 0;
    QString termAtStep;
    int termSignal = SIGTERM;
    QString stornoAtStep;
};
TOptions g_options;
int g_moves = 0;

void killHere()
{
    fflush(stdout);
    ::kill(::getpid(), SIGKILL);
}

void print(const QString &text)
{
    QTextStream(stdout) << QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
}

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void terminateHere()
{
    static std::atomic<bool> sent{false};
    if (sent.exchange(true))
        return;
    print(QStringLiteral("<SIGTERM %1>").arg(steadyMs()));
    ::kill(::getpid(), g_options.termSignal);
}

// A progress without a window whose bars count the moves for --storno and --kill.
class TCountingProgress : public THeadlessProgress {
public:
    using THeadlessProgress::THeadlessProgress;

protected:
    void showBar(int, int) override
    {
        ++g_moves;
        if (g_options.killAt && g_moves >= g_options.killAt)
            killHere();
        if (g_options.stornoAt && g_moves == g_options.stornoAt)
            requestCancel();
        if (g_options.termAt && g_moves >= g_options.termAt)
            terminateHere();
    }
    void hideWindow() override
    {
        if (g_options.killAtStep == QLatin1String("replaced"))
            killHere();
    }
    // What a waiting window would say, for the test to read.
    void showDetail(int, const QString &text) override
    {
        if (!text.isEmpty())
            print(QStringLiteral("<DETAIL %1>").arg(text));
        // A moment into the check or the comparison, which run beside the windows.
        const auto reaches = [&text](const QString &step) {
            return (step == QLatin1String("compare") && text.startsWith(QStringLiteral("Probíhá porovnání"))) ||
                   (step == QLatin1String("check") && text.startsWith(QStringLiteral("Probíhá kontrola")));
        };
        // The check is stopped as it starts: a test's file is checked in moments.
        const int afterMs = text.startsWith(QStringLiteral("Probíhá kontrola")) ? 0 : 300;
        if (reaches(g_options.termAtStep) || reaches(g_options.stornoAtStep))
            std::thread([this, storno = reaches(g_options.stornoAtStep), afterMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(afterMs));
                if (storno) {
                    print(QStringLiteral("<STORNO %1>").arg(steadyMs()));
                    requestCancel();
                } else {
                    terminateHere();
                }
            }).detach();
    }
};

class TToolHost : public TConnectionBackupHost {
public:
    using TConnectionBackupHost::TConnectionBackupHost;
    void temporaryCloseAllDataSets() override
    {
        TConnectionBackupHost::temporaryCloseAllDataSets();
        if (g_options.killAtStep == QLatin1String("replace"))
            killHere();
        if (g_options.termAtStep == QLatin1String("replace"))
            terminateHere();
    }
    void addRecordToLog(const QString &description, const QString &category, const QString &comment) override
    {
        if (g_options.killAtStep == QLatin1String("placed") && description.startsWith(QStringLiteral("Zálohování")))
            killHere();
        TConnectionBackupHost::addRecordToLog(description, category, comment);
    }
    void upgradeRestoredDatabase(TConnection &) override
    {
        if (g_options.killAtStep == QLatin1String("upgrade"))
            killHere();
    }
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        print(QStringLiteral("usage: backup_interruption_tool OPERATION CONNECTION TARGET [OPTION...]"));
        return 1;
    }
    const QString operation = args[1], connectionString = args[2], target = args[3];
    for (int i = 4; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--storno"))
            g_options.stornoAt = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--kill"))
            g_options.killAt = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--kill-at"))
            g_options.killAtStep = args[i + 1];
        else if (args[i] == QLatin1String("--term"))
            g_options.termAt = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--term-at"))
            g_options.termAtStep = args[i + 1];
        else if (args[i] == QLatin1String("--term-signal"))
            g_options.termSignal = args[i + 1] == QLatin1String("HUP") ? SIGHUP : SIGINT;
        else if (args[i] == QLatin1String("--storno-at"))
            g_options.stornoAtStep = args[i + 1];
        else if (args[i] == QLatin1String("--fsize")) {
            // A full disk: writes past the size fail (the signal ignored, as a
            // full disk gives an error and no signal); gbak inherits both.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit;
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = rlim_t(args[i + 1].toLongLong());
            setrlimit(RLIMIT_FSIZE, &limit);
        }
    }
    // As the program before its main window: SIGTERM quits its event loops.
    watchTerminationSignal(&app, [] { QCoreApplication::exit(0); });
    setMessageHandler([](const TMessageRequest &r) -> std::optional<TMsgButton> {
        print(r.text);
        return r.buttons.first();
    });

    try {
        if (operation == QLatin1String("recover")) {
            removeStaleBackupFolders();
            // The records name the database without its password: the tool's
            // one database keeps it in its connection string.
            const auto withPassword = [&connectionString](const QString &) { return connectionString; };
            for (const QString &message :
                 recoverInterruptedFirebirdRestores(withPassword) + recordInterruptedBackups(withPassword))
                print(message);
            return 0;
        }
        if (operation.startsWith(QLatin1String("sync-"))) {
            const TSyncType type = operation == QLatin1String("sync-import")   ? TSyncType::Import
                                   : operation == QLatin1String("sync-export") ? TSyncType::Export
                                                                               : TSyncType::ImportExport;
            const QString database = TConnectionString(connectionString).value(QStringLiteral("Data Source"));
            for (const QString &line : synchronizeSQLiteReplica(database, target, type))
                print(line);
            return 0;
        }
        TConnection connection(connectionString);
        connection.open();
        TToolHost host(connection, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
        TCompressionManager manager;
        const auto progress = [](const QString &caption, int bars) -> std::unique_ptr<TAbstractProgress> {
            return std::make_unique<TCountingProgress>(caption, bars);
        };
        if (operation == QLatin1String("backup") || operation == QLatin1String("restore")) {
            TDatabaseBackup work(host, manager);
            work.progressFactory = progress;
            // The restore's last question, with what it takes back.
            if (g_options.termAtStep == QLatin1String("compare") || g_options.stornoAtStep == QLatin1String("compare") ||
                g_options.stornoAtStep == QLatin1String("never"))
                work.confirmReplacement = [](const QString &lost) {
                    print(QStringLiteral("<CONFIRM %1>").arg(lost));
                    return true;
                };
            TBackupMedium medium;
            medium.file = target;
            if (operation == QLatin1String("backup"))
                work.backup(medium);
            else
                work.restore(medium);
        } else {
            host.databases = {{QStringLiteral("Firma"),
                               TConnectionString(connectionString).value(QStringLiteral("Data Source")), QString()}};
            TListedDatabasesBackup work(host, manager);
            work.progressFactory = progress;
            TFirmsMedium medium;
            medium.folder = target;
            medium.overwriteAutomatically = true;
            if (operation == QLatin1String("firm-backup"))
                work.backup({QStringLiteral("Firma")}, medium);
            else
                work.restore({QStringLiteral("Firma")}, medium);
        }
        connection.close();
    } catch (const EAbort &) {
        print(QStringLiteral("<přerušeno %1>").arg(steadyMs()));
        return 2;
    } catch (const TGException &e) {
        print(e.message());
        return 1;
    }
    return 0;
}
