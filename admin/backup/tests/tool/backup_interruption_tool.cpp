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
//                   replaced database)
//     --fsize N     no file of this program (or gbak) may grow past N bytes
// Exit status: 0 done, 1 failed, 2 stopped by the user.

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

#include <QApplication>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct TOptions {
    int stornoAt = 0;
    int killAt = 0;
    QString killAtStep;
};
TOptions g_options;
int g_moves = 0;

void killHere()
{
    fflush(stdout);
    ::kill(::getpid(), SIGKILL);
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
    }
    void hideWindow() override
    {
        if (g_options.killAtStep == QLatin1String("replaced"))
            killHere();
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
    }
    void upgradeRestoredDatabase(TConnection &) override
    {
        if (g_options.killAtStep == QLatin1String("upgrade"))
            killHere();
    }
};

void print(const QString &text)
{
    QTextStream(stdout) << QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')) << Qt::endl;
}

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
    setMessageHandler([](const TMessageRequest &r) -> std::optional<TMsgButton> {
        print(r.text);
        return r.buttons.first();
    });

    try {
        if (operation == QLatin1String("recover")) {
            removeStaleBackupFolders();
            for (const QString &message : recoverInterruptedFirebirdRestores())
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
        print(QStringLiteral("<přerušeno>"));
        return 2;
    } catch (const TGException &e) {
        print(e.message());
        return 1;
    }
    return 0;
}
