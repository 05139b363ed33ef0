// The interruption table: backups, restores and firm backups of a real
// program (backup_interruption_tool) stopped with Storno, killed with SIGKILL
// at several moments (the program, and on Firebird its gbak), and given a
// full disk, on SQLite and Firebird. Afterwards the previous archive is there
// byte for byte and unpacks, the live database holds the old rows or the
// restored ones (never fewer, never a half), and the next start clears what
// the killed run left behind.

#include "BackupTestSupport.h"
#include "Compress.h"
#include "DbTestDatabase.h"
#include "SQLiteHandle.h"
#include "SQLiteReplica.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TConnectionString.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <QRegularExpression>
#include <QScopeGuard>

#include <chrono>
#include <csignal>
#include <iostream>
#include <functional>
#include <optional>

using namespace SystemTableNames;

namespace {

const QString kInterruptedTable = QStringLiteral("Radky");

// How a case interrupts the run.
struct TInterruption {
    QStringList toolOptions; // --storno, --kill, --kill-at, --fsize, --term, --term-at
    // gbak: the switch of the run to kill ("-c", "-b", "-rep"), the text its
    // output must show first, and whether the program goes with it.
    QString gbakRun;
    QString gbakShows;
    // Term: the program gets SIGTERM instead (its gbak is left to it);
    // TermThenKill: SIGTERM, and SIGKILL a moment later.
    enum class TWho { Nobody, Gbak, Program, Both, Term, TermThenKill } kill = TWho::Nobody;
    // Instead of (or besides) a text: the gbak killed so long after it was
    // first seen, or as soon as this file (the database) is gone.
    int gbakAfterMs = -1;
    QString whenGone;
    // The program killed after so long (0: never).
    int killAfterMs = 0;
    // The archives' folder on a disk with room for little more than the
    // previous archive: a small tmpfs where the machine allows one, else a
    // file size limit of that much.
    bool fullDisk = false;
};

// The cases by what interrupts them, each kind a test of its own.
enum class TKind { StornoOrFullDisk, ProgramKilled, GbakKilled, Sigterm, SighupOrSigint, SigtermThenSigkill };

// Whether this machine lets a test mount a tmpfs of its own (a user and
// mount namespace).
bool tmpfsAllowed()
{
    static const bool allowed = QProcess::execute(QStringLiteral("unshare"),
                                                  {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                                                   QStringLiteral("mount -t tmpfs -o size=64k tmpfs /mnt")}) == 0;
    return allowed;
}

struct TToolRun {
    int exitCode = -1;
    bool killed = false; // ended by SIGKILL
    QString output;
    bool gbakHit = false; // the gbak of the plan was found and killed
    qint64 gbakMs = -1;   // how long the gbak of the plan was seen running
    // The moments (steady clock, ms) SIGTERM was sent, by the test or by the
    // program itself, and the program was seen ended; -1 without.
    qint64 termSent = -1;
    qint64 ended = -1;
};

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A tool that has ended has no process id: kill(0) would hit the test's own
// process group (ctest with it).
void signalTool(const QProcess &tool, int signal)
{
    if (const qint64 pid = tool.processId(); pid > 0)
        ::kill(pid_t(pid), signal);
}

// The processes whose parent is `parent`, with their command lines.
QList<QPair<qint64, QStringList>> childrenOf(qint64 parent)
{
    QList<QPair<qint64, QStringList>> found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (fields.size() < 2 || fields[1].toLongLong() != parent)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        QStringList args;
        for (const QByteArray &a : cmdline.readAll().split('\0'))
            args << QString::fromLocal8Bit(a);
        found.append({pid, args});
    }
    return found;
}

QString outputOf(qint64 pid)
{
    QFile f(QFileInfo(QStringLiteral("/proc/%1/fd/1").arg(pid)).symLinkTarget());
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
}

// Whether the process is alive (a zombie that nobody reaps has ended).
bool processRuns(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray s = stat.readAll();
    return !s.mid(s.lastIndexOf(')') + 2).startsWith('Z');
}

void waitUntilGone(qint64 pid)
{
    QElapsedTimer t;
    t.start();
    while (processRuns(pid) && t.elapsed() < 120000)
        QThread::msleep(20);
}

class BackupInterruptionTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        createSystemTable(SYS_DDEF);
        createSystemTable(SYS_USR);
        createSystemTable(SYS_LOG);
        conn->execute(QStringLiteral("create table %1 (id integer not null primary key, v varchar(200))").arg(kInterruptedTable));
        addRows(1, kArchived);
        QDir().mkpath(tmp());
        QDir().mkpath(archives());
        QDir().mkpath(share());
        QDir().mkpath(runtime());
        QFile::setPermissions(runtime(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // Rows from..to with text that packs poorly, written by the server itself on Firebird.
    void addRows(int from, int to)
    {
        QSqlQuery q(conn->database());
        if (firebird()) {
            ASSERT_TRUE(q.exec(QStringLiteral("execute block as declare i integer = %1; begin while (i <= %2) do begin "
                                              "insert into %3 (id, v) values (:i, lpad('', 150, cast(:i * 7919 as "
                                              "varchar(12)))); i = i + 1; end end")
                                   .arg(from)
                                   .arg(to)
                                   .arg(kInterruptedTable)))
                << q.lastError().text().toStdString();
        } else {
            conn->beginTransaction();
            ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1 (id, v) values (?, ?)").arg(kInterruptedTable)));
            for (int i = from; i <= to; ++i) {
                q.addBindValue(i);
                q.addBindValue(QString::number(qint64(i) * 7919 * 104729).repeated(15).left(150));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            conn->commit();
        }
    }

    QString tmp() const { return dir.filePath(QStringLiteral("tmp")); }
    QString archives() const { return dir.filePath(QStringLiteral("archives")); }
    QString share() const { return dir.filePath(QStringLiteral("share")); }
    QString runtime() const { return dir.filePath(QStringLiteral("runtime")); }

    // The rows of the live database: their count, and whether their ids run
    // 1..count (nothing lost in between). -1 when it cannot be read.
    std::pair<int, bool> rows()
    {
        try {
            TConnection c(connectionString);
            c.open();
            QSqlQuery q(c.database());
            if (!q.exec(QStringLiteral("select count(*), min(id), max(id) from %1").arg(kInterruptedTable)) || !q.next())
                return {-1, false};
            const int count = q.value(0).toInt();
            const bool whole = count == 0 || (q.value(1).toInt() == 1 && q.value(2).toInt() == count);
            q.finish();
            c.close();
            return {count, whole};
        } catch (const TGException &) {
            return {-1, false};
        }
    }

    // The rows of the live database's event log whose description is like the pattern.
    int logRows(const QString &like)
    {
        try {
            TConnection c(connectionString);
            c.open();
            QSqlQuery q(c.database());
            q.prepare(QStringLiteral("select count(*) from %1 where GDecription like ?").arg(SYS_LOG));
            q.addBindValue(like);
            const int count = q.exec() && q.next() ? q.value(0).toInt() : -1;
            q.finish();
            c.close();
            return count;
        } catch (const TGException &) {
            return -1;
        }
    }

    // The event-log rows of backups made: one that did not go says so at the
    // start of its row, or, recorded by the next start, in its comment.
    int madeBackups()
    {
        try {
            TConnection c(connectionString);
            c.open();
            QSqlQuery q(c.database());
            q.prepare(QStringLiteral("select count(*) from %1 where GDecription like ? and (GComment is null or "
                                     "GComment = '' or GComment like ?)")
                          .arg(SYS_LOG));
            q.addBindValue(QStringLiteral("Zálohování databáze (%"));
            q.addBindValue(QStringLiteral("Zaznamenáno při dalším spuštění%"));
            const int count = q.exec() && q.next() ? q.value(0).toInt() : -1;
            q.finish();
            c.close();
            return count;
        } catch (const TGException &) {
            return -1;
        }
    }

    TToolRun runTool(const QStringList &arguments, const TInterruption &plan = {})
    {
        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TMPDIR"), tmp());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), share());
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        tool.setProcessEnvironment(environment);
        tool.setProcessChannelMode(QProcess::MergedChannels);
        const QString program = QStringLiteral(KVORIX_BACKUP_INTERRUPTION_TOOL);
        if (plan.fullDisk && tmpfsAllowed()) {
            // The disk holds the previous archives, not what killed packings
            // left hidden beside them (as much as they wrote before the kill,
            // which would take the room the disk is given). The archives'
            // folder as the small disk shows it afterwards is copied back
            // over the folder.
            const QString disk = dir.filePath(QStringLiteral("disk"));
            QDir().mkpath(disk);
            QStringList toolArguments;
            for (const QString &a : arguments + plan.toolOptions)
                toolArguments << QString(a).replace(archives(), disk);
            const QString script = QStringLiteral(
                "mount -t tmpfs -o size=%1 tmpfs \"$1\" || exit 97; cp -a \"$2\"/* \"$1/\"; disk=$1; folder=$2; "
                "shift 2; \"$@\"; rc=$?; find \"$folder\" -mindepth 1 -delete; cp -a \"$disk/.\" \"$folder/\"; "
                "exit $rc");
            tool.start(QStringLiteral("unshare"), QStringList{QStringLiteral("-rm"), QStringLiteral("sh"),
                                                              QStringLiteral("-c"), script.arg(fullDiskBytes),
                                                              QStringLiteral("sh"), disk, archives(), program} +
                                                      toolArguments);
        } else if (plan.fullDisk) {
            tool.start(program, arguments + plan.toolOptions +
                                    QStringList{QStringLiteral("--fsize"), QString::number(fullDiskBytes)});
        } else {
            tool.start(program, arguments + plan.toolOptions);
        }
        EXPECT_TRUE(tool.waitForStarted());
        TToolRun run;
        if (plan.killAfterMs > 0 && !tool.waitForFinished(plan.killAfterMs))
            signalTool(tool, SIGKILL);
        if (!plan.gbakRun.isEmpty()) {
            QElapsedTimer t, seen;
            t.start();
            qint64 watched = 0; // the gbak of the plan, while it runs
            while (tool.state() == QProcess::Running && !run.gbakHit && t.elapsed() < 120000) {
                bool found = false;
                for (const auto &[pid, args] : childrenOf(tool.processId())) {
                    if (!args.value(0).endsWith(QLatin1String("gbak")) || !args.contains(plan.gbakRun) ||
                        (watched && pid != watched))
                        continue;
                    if (!watched) {
                        watched = pid;
                        seen.start();
                    }
                    found = true;
                    run.gbakMs = seen.elapsed();
                    if (plan.kill == TInterruption::TWho::Nobody || !outputOf(pid).contains(plan.gbakShows) ||
                        seen.elapsed() < plan.gbakAfterMs ||
                        (!plan.whenGone.isEmpty() && QFileInfo::exists(plan.whenGone)))
                        continue;
                    if (plan.kill == TInterruption::TWho::Term) {
                        run.termSent = steadyMs();
                        signalTool(tool, SIGTERM);
                        run.gbakHit = true;
                        continue;
                    }
                    if (plan.kill == TInterruption::TWho::TermThenKill) {
                        signalTool(tool, SIGTERM);
                        QThread::msleep(300);
                        signalTool(tool, SIGKILL);
                        lastGbak = pid;
                        run.gbakHit = true;
                        continue;
                    }
                    if (plan.kill != TInterruption::TWho::Gbak)
                        signalTool(tool, SIGKILL);
                    if (plan.kill != TInterruption::TWho::Program)
                        ::kill(pid_t(pid), SIGKILL);
                    // A gbak whose program was killed is nobody's child to
                    // wait for: the test waits until it is gone.
                    if (plan.kill != TInterruption::TWho::Gbak)
                        lastGbak = pid;
                    run.gbakHit = true;
                }
                // The watched gbak has ended: the plan's moment never came.
                if (watched && !found)
                    break;
                QThread::msleep(2);
            }
        }
        if (!tool.waitForFinished(180000))
            signalTool(tool, SIGKILL);
        run.ended = steadyMs();
        tool.waitForFinished(-1);
        run.killed = tool.exitStatus() == QProcess::CrashExit && tool.exitCode() == SIGKILL;
        run.exitCode = run.killed ? -1 : tool.exitCode();
        run.output = QString::fromLocal8Bit(tool.readAll());
        const QRegularExpressionMatch sent = QRegularExpression(QStringLiteral("<SIGTERM (\\d+)>")).match(run.output);
        if (sent.hasMatch())
            run.termSent = sent.captured(1).toLongLong();
        return run;
    }

    // The files of the folder with their bytes; with `hidden`, the hidden
    // temporaries of a packing too.
    QMap<QString, QByteArray> folderFiles(const QString &folder, bool hidden = true) const
    {
        QMap<QString, QByteArray> files;
        for (const QFileInfo &f : QDir(folder).entryInfoList(hidden ? QDir::Files | QDir::Hidden : QDir::Files)) {
            QFile file(f.filePath());
            file.open(QIODevice::ReadOnly);
            files.insert(f.fileName(), file.readAll());
        }
        return files;
    }

    // What the archive unpacks to (the file of its comment).
    QByteArray unpacked(const QString &archive)
    {
        const QString target = dir.filePath(QStringLiteral("unpacked"));
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        QFile f(unpackedBackup(archive, target));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    // The files of the run's folders (its own data and state, temporary
    // files, the archives' folder) that hold the text.
    QStringList filesHolding(const QByteArray &secret) const
    {
        QStringList found;
        for (const QString &folder : {share(), tmp(), runtime(), archives()}) {
            QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains(secret))
                    found << file.fileName();
            }
        }
        return found;
    }

    QStringList leftovers() const
    {
        QStringList found;
        QDirIterator it(tmp(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        while (it.hasNext())
            found << it.next();
        QDirIterator journal(share(),
                             {QStringLiteral("*.restore"), QStringLiteral("*.fbk"), QStringLiteral("*.log"),
                              QStringLiteral("*.backup")},
                             QDir::Files,
                             QDirIterator::Subdirectories);
        while (journal.hasNext())
            found << journal.next();
        return found;
    }

    void lastGoodCopySurvives(TKind kind);

    static constexpr int kArchived = 6000;  // rows in the archive
    static constexpr int kLive = 6500;      // rows of the live database before a restore
    // The gbak of a killed program: a SIGKILL takes a moment to end a
    // process on a busy machine, and the next start comes after that.
    qint64 lastGbak = 0;
    qint64 fullDiskBytes = 0; // the room of the full disk
};

struct TCase {
    const char *what;
    const char *operation; // backup, restore, firm-backup, firm-restore
    bool sqlite, firebird;
    TInterruption interruption;
};

std::vector<TCase> cases()
{
    using W = TInterruption::TWho;
    const auto options = [](std::initializer_list<const char *> list) {
        QStringList l;
        for (const char *o : list)
            l << QString::fromLatin1(o);
        TInterruption i;
        i.toolOptions = l;
        return i;
    };
    TInterruption fullDisk;
    fullDisk.fullDisk = true;
    const auto gbak = [](const char *run, const char *shows, W who) {
        TInterruption i;
        i.gbakRun = QString::fromLatin1(run);
        i.gbakShows = QString::fromLatin1(shows);
        i.kill = who;
        return i;
    };
    return {
        {"backup: Storno while packing", "backup", true, true, options({"--storno", "12"})},
        {"backup: the program killed while packing", "backup", true, true, options({"--kill", "12"})},
        {"backup: the program killed at its first step", "backup", true, true, options({"--kill", "1"})},
        {"backup: a full disk", "backup", true, true, fullDisk},
        {"backup: the program killed the moment its archive is in place", "backup", true, true,
         options({"--kill-at", "placed"})},
        {"backup: gbak killed", "backup", false, true, gbak("-b", "writing data", W::Gbak)},
        {"restore: Storno while unpacking", "restore", true, true, options({"--storno", "6"})},
        {"restore: the program killed while unpacking", "restore", true, true, options({"--kill", "6"})},
        {"restore: the program killed before the replacement", "restore", true, true, options({"--kill-at", "replace"})},
        // The restored database has the restore's records from its first moment.
        {"restore: the program killed the moment the replacement is done", "restore", true, true,
         options({"--kill-at", "replaced"})},
        {"restore: the program killed after the replacement", "restore", true, true, options({"--kill-at", "upgrade"})},
        {"restore: a full disk", "restore", true, true, options({"--fsize", "300000"})},
        {"restore: gbak killed checking the backup", "restore", false, true,
         gbak("-c", "restoring data for table RADKY", W::Gbak)},
        {"restore: gbak killed taking the safety backup", "restore", false, true, gbak("-b", "writing data", W::Gbak)},
        {"restore: gbak killed replacing the database", "restore", false, true,
         gbak("-rep", "restoring data for table RADKY", W::Gbak)},
        {"restore: the program killed while gbak replaces", "restore", false, true,
         gbak("-rep", "restoring data for table RADKY", W::Program)},
        {"restore: the program and gbak killed", "restore", false, true,
         gbak("-rep", "restoring data for table RADKY", W::Both)},
        {"restore: the program given SIGTERM, then killed, while gbak replaces", "restore", false, true,
         gbak("-rep", "restoring data for table RADKY", W::TermThenKill)},
        {"firm backup: Storno while packing", "firm-backup", true, false, options({"--storno", "12"})},
        {"firm backup: the program killed while packing", "firm-backup", true, false, options({"--kill", "12"})},
        {"firm backup: a full disk", "firm-backup", true, false, fullDisk},
        {"firm backup: the program killed the moment its archive is in place", "firm-backup", true, false,
         options({"--kill-at", "placed"})},
        {"firm restore: the program killed while unpacking", "firm-restore", true, false, options({"--kill", "6"})},
        {"firm restore: the program killed after the replacement", "firm-restore", true, false,
         options({"--kill-at", "upgrade"})},
        {"firm restore: a full disk", "firm-restore", true, false, options({"--fsize", "300000"})},
        // SIGTERM (a logout, a shutdown) ends the program within seconds at
        // any moment, as a Storno would leave things.
        {"backup: SIGTERM at its first step", "backup", true, true, options({"--term", "1"})},
        {"backup: SIGTERM while packing", "backup", true, true, options({"--term", "5"})},
        // SIGHUP (the terminal it was started from closed) and SIGINT (Ctrl+C) alike.
        {"backup: SIGHUP while packing", "backup", true, true, options({"--term", "5", "--term-signal", "HUP"})},
        {"backup: SIGINT while packing", "backup", true, true, options({"--term", "5", "--term-signal", "INT"})},
        {"backup: SIGTERM while gbak backs up", "backup", false, true, gbak("-b", "writing data", W::Term)},
        {"restore: SIGTERM at its first step", "restore", true, true, options({"--term", "1"})},
        {"restore: SIGTERM while unpacking", "restore", true, true, options({"--term", "6"})},
        {"restore: SIGTERM before the replacement", "restore", true, true, options({"--term-at", "replace"})},
        {"restore: SIGTERM while gbak checks the backup", "restore", false, true,
         gbak("-c", "restoring data for table RADKY", W::Term)},
        {"restore: SIGTERM while gbak replaces the database", "restore", false, true,
         gbak("-rep", "restoring data for table RADKY", W::Term)},
        {"firm backup: SIGTERM while packing", "firm-backup", true, false, options({"--term", "12"})},
        {"firm restore: SIGTERM while unpacking", "firm-restore", true, false, options({"--term", "6"})},
    };
}

TKind kindOf(const TInterruption &i)
{
    using W = TInterruption::TWho;
    const auto option = [&](const char *o) { return i.toolOptions.contains(QLatin1String(o)); };
    if (i.kill == W::TermThenKill)
        return TKind::SigtermThenSigkill;
    if (option("--term-signal"))
        return TKind::SighupOrSigint;
    if (i.kill == W::Term || option("--term") || option("--term-at"))
        return TKind::Sigterm;
    if (i.kill != W::Nobody)
        return TKind::GbakKilled;
    if (option("--kill") || option("--kill-at"))
        return TKind::ProgramKilled;
    return TKind::StornoOrFullDisk;
}

} // namespace

// Each case of the kind on this database: the previous archive is there byte
// for byte and unpacks, the live database holds the old rows or the restored
// ones, and the next start clears what the run left behind.
void BackupInterruptionTest::lastGoodCopySurvives(TKind kind)
{
    std::vector<TCase> chosen;
    for (const TCase &c : cases())
        if ((firebird() ? c.firebird : c.sqlite) && kindOf(c.interruption) == kind)
            chosen.push_back(c);
    if (chosen.empty())
        GTEST_SKIP() << "no case of this kind on this database";

    // The previous archive of each kind, made from the archived rows.
    const QString archive = archives() + QStringLiteral("/zaloha.CAR");
    const QString firmArchive = archives() + QStringLiteral("/Firma.CAR");
    conn.reset();
    ASSERT_EQ(runTool({QStringLiteral("backup"), connectionString, archive}).exitCode, 0);
    if (!firebird()) {
        ASSERT_EQ(runTool({QStringLiteral("firm-backup"), connectionString, archives()}).exitCode, 0);
    }
    const QMap<QString, QByteArray> previous = folderFiles(archives());
    // A disk with room for the previous archives and a little more.
    for (const QByteArray &bytes : previous)
        fullDiskBytes += bytes.size();
    fullDiskBytes += 64 * 1024;
    const QByteArray previousContent = unpacked(archive);
    ASSERT_FALSE(previousContent.isEmpty());

    for (const TCase &c : chosen) {
        SCOPED_TRACE(c.what);
        QElapsedTimer caseTime;
        caseTime.start();
        const auto printTime = qScopeGuard([&] { std::cout << "[ case ] " << c.what << ": " << caseTime.elapsed() << " ms\n"; });
        // The live database holds more rows than the archive.
        conn = newConnection();
        conn->execute(QStringLiteral("delete from %1 where id > %2").arg(kInterruptedTable).arg(kArchived));
        addRows(kArchived + 1, kLive);
        conn.reset();
        ASSERT_EQ(rows().first, kLive);
        const int restoresBefore = logRows(QStringLiteral("Provedena obnova databáze (%"));
        const int backupsBefore = madeBackups();

        const QString operation = QString::fromLatin1(c.operation);
        const bool backup = operation.endsWith(QLatin1String("backup"));
        const QString target = operation.startsWith(QLatin1String("firm")) ? archives() : archive;
        const TToolRun run = runTool({operation, connectionString, target}, c.interruption);
        if (c.interruption.kill != TInterruption::TWho::Nobody) {
            EXPECT_TRUE(run.gbakHit) << "gbak was not caught at its moment";
        }
        // A Storno or kill at a move of a bar can come too late: the bars are
        // shown from the window's thread while the packing runs on, and on a
        // busy machine the packing may end before the move is shown. The run
        // then finished whole, which is as good an outcome.
        const bool atBarMove = c.interruption.toolOptions.contains(QStringLiteral("--storno")) ||
                               c.interruption.toolOptions.contains(QStringLiteral("--kill")) ||
                               c.interruption.toolOptions.contains(QStringLiteral("--term"));
        // SIGTERM ends the program by itself, within seconds.
        const bool terminated = c.interruption.kill == TInterruption::TWho::Term ||
                                c.interruption.toolOptions.contains(QStringLiteral("--term")) ||
                                c.interruption.toolOptions.contains(QStringLiteral("--term-at"));
        if (terminated) {
            EXPECT_FALSE(run.killed) << "the program did not end after SIGTERM";
            // At a move of a bar the run may have ended first (below).
            if (run.termSent >= 0) {
                EXPECT_LE(run.ended - run.termSent, 10000) << "the program ended long after SIGTERM";
            } else {
                EXPECT_EQ(run.exitCode, 0) << "SIGTERM was not sent\n" << run.output.toStdString();
            }
        }
        // A replacement cut short by SIGTERM leaves the old database to be put
        // back by the next start (a whole restore takes longer than a
        // logout waits), and the waiting window and the message say so, as
        // no Storno of the user's.
        if (c.interruption.kill == TInterruption::TWho::Term && c.interruption.gbakRun == QLatin1String("-rep")) {
            EXPECT_TRUE(run.output.contains(QStringLiteral("<DETAIL Program byl požádán o ukončení: obnova databáze "
                                                           "byla přerušena.>")))
                << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QStringLiteral("se vrátí z bezpečnostní zálohy při příštím spuštění")))
                << run.output.toStdString();
            EXPECT_FALSE(run.output.contains(QStringLiteral("na žádost uživatele"))) << run.output.toStdString();
        }
        const bool finishedFirst = atBarMove && run.exitCode == 0;
        // Killed at a move shown after the packing had switched its archive
        // in: the new archive is whole, which is as good an outcome.
        const bool placed = c.interruption.toolOptions.contains(QStringLiteral("placed"));
        const bool replacedFirst =
            (atBarMove || placed) && run.killed && backup && folderFiles(archives(), false) != previous;
        if (placed) {
            EXPECT_TRUE(replacedFirst) << run.output.toStdString();
        }
        if (!finishedFirst) {
            EXPECT_NE(run.exitCode, 0) << run.output.toStdString();
        }
        if (lastGbak) {
            // The program is gone, and its gbak with it.
            QElapsedTimer gone;
            gone.start();
            waitUntilGone(std::exchange(lastGbak, 0));
            EXPECT_LT(gone.elapsed(), 5000) << "gbak outlived the program";
        }
        // Whatever a run leaves, killed or not, names the database without
        // its password.
        const QByteArray password = TConnectionString(connectionString).value(QStringLiteral("Password")).toUtf8();
        if (!password.isEmpty()) {
            EXPECT_EQ(filesHolding(password).join(u' ').toStdString(), "");
        }
        // The next start finishes what the killed run left.
        const TToolRun recovery = runTool({QStringLiteral("recover"), connectionString, QString()});
        EXPECT_EQ(recovery.exitCode, 0) << recovery.output.toStdString();
        // A backup made is in the event log once, even when the program was
        // killed before it recorded it; one not made is not.
        if (backup) {
            EXPECT_EQ(madeBackups(), backupsBefore + (finishedFirst || replacedFirst ? 1 : 0))
                << run.output.toStdString() << recovery.output.toStdString();
        }

        // The previous archive, byte for byte, and what it unpacks to. (A
        // packing killed in the middle leaves its hidden temporary beside
        // it, which the next packing into the folder removes.)
        if ((finishedFirst || replacedFirst) && backup) {
            // The new archive holds the live rows; the previous one is put
            // back for the cases that follow.
            const QByteArray made = unpacked(operation.startsWith(QLatin1String("firm")) ? firmArchive : archive);
            EXPECT_FALSE(made.isEmpty());
            EXPECT_NE(made, previousContent);
            for (auto f = previous.cbegin(); f != previous.cend(); ++f) {
                QFile file(archives() + QLatin1Char('/') + f.key());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(f.value());
            }
        }
        EXPECT_EQ(folderFiles(archives(), false).keys(), previous.keys()) << run.output.toStdString();
        EXPECT_TRUE(folderFiles(archives(), false) == previous) << "the previous archive changed";
        EXPECT_EQ(unpacked(archive), previousContent);

        // The old rows or the restored ones, whole.
        const auto [count, whole] = rows();
        EXPECT_TRUE(whole) << count;
        if (backup) {
            EXPECT_EQ(count, kLive);
        } else if (finishedFirst) {
            EXPECT_EQ(count, kArchived) << "the restore finished";
        } else if (atBarMove && run.killed) {
            // Killed at a move shown after the unpacking: the replacement may
            // have been done or not, but never half.
            EXPECT_TRUE(count == kLive || count == kArchived) << count;
        } else if (c.interruption.toolOptions.contains(QStringLiteral("upgrade")) ||
                   c.interruption.toolOptions.contains(QStringLiteral("replaced"))) {
            EXPECT_EQ(count, kArchived) << "the replacement had finished";
        } else {
            EXPECT_EQ(count, kLive) << run.output.toStdString();
        }
        // A restore that replaced the database is in its event log, with the
        // backups before it, even when the next start had to finish it.
        if (operation == QLatin1String("restore") && count == kArchived) {
            EXPECT_EQ(logRows(QStringLiteral("Provedena obnova databáze (%")), restoresBefore + 1)
                << recovery.output.toStdString();
            EXPECT_GE(logRows(QStringLiteral("Zálohování databáze (%) --> %")), 1);
        }

        // Nothing of the killed run is left after the next start.
        EXPECT_EQ(leftovers().join(u' ').toStdString(), "") << run.output.toStdString() << recovery.output.toStdString();
    }

    // The next backups replace the archives whole, and leave no temporary.
    ASSERT_EQ(runTool({QStringLiteral("backup"), connectionString, archive}).exitCode, 0);
    if (!firebird()) {
        ASSERT_EQ(runTool({QStringLiteral("firm-backup"), connectionString, archives()}).exitCode, 0);
    }
    EXPECT_EQ(folderFiles(archives()).keys().join(u' ').toStdString(), previous.keys().join(u' ').toStdString());
    EXPECT_NE(unpacked(archive), previousContent);
    EXPECT_EQ(leftovers().join(u' ').toStdString(), "");
}

TEST_P(BackupInterruptionTest, TheLastGoodCopySurvivesAStornoOrAFullDisk)
{
    lastGoodCopySurvives(TKind::StornoOrFullDisk);
}

TEST_P(BackupInterruptionTest, TheLastGoodCopySurvivesTheProgramKilled)
{
    lastGoodCopySurvives(TKind::ProgramKilled);
}

TEST_P(BackupInterruptionTest, TheLastGoodCopySurvivesGbakKilled)
{
    lastGoodCopySurvives(TKind::GbakKilled);
}

TEST_P(BackupInterruptionTest, TheLastGoodCopySurvivesSigterm)
{
    lastGoodCopySurvives(TKind::Sigterm);
}

TEST_P(BackupInterruptionTest, TheLastGoodCopySurvivesSighupAndSigint)
{
    lastGoodCopySurvives(TKind::SighupOrSigint);
}

TEST_P(BackupInterruptionTest, TheLastGoodCopySurvivesSigtermThenSigkill)
{
    lastGoodCopySurvives(TKind::SigtermThenSigkill);
}

// A Firebird restore whose gbak is killed at moments spread over the whole
// replacement (tenths of its length, the first half and the second half in
// tests of their own), and once right when the database has been dropped and
// the new one is not yet made: the program (`who` Gbak) or, when it is killed
// with its gbak (`who` Both), the next start finds the database whole, the
// old rows or the restored ones, and leaves nothing behind. A gbak killed
// alone always gives the old database back.
class FirebirdRestoreKills : public BackupInterruptionTest {
protected:
    void killAtEveryMoment(TInterruption::TWho who, int firstTenth, int lastTenth, bool whenDropped)
    {
        if (!firebird())
            GTEST_SKIP() << "gbak restores Firebird databases";
        const QString archive = archives() + QStringLiteral("/zaloha.CAR");
        conn.reset();
        ASSERT_EQ(runTool({QStringLiteral("backup"), connectionString, archive}).exitCode, 0);
        const auto liveRows = [&] {
            conn = newConnection();
            conn->execute(QStringLiteral("delete from %1 where id > %2").arg(kInterruptedTable).arg(kArchived));
            addRows(kArchived + 1, kLive);
            conn.reset();
            ASSERT_EQ(rows().first, kLive);
        };
        // How long gbak replaces the database when nothing stops it.
        liveRows();
        TInterruption watch;
        watch.gbakRun = QStringLiteral("-rep");
        const TToolRun whole = runTool({QStringLiteral("restore"), connectionString, archive}, watch);
        ASSERT_EQ(whole.exitCode, 0) << whole.output.toStdString();
        ASSERT_EQ(rows().first, kArchived);
        ASSERT_GT(whole.gbakMs, 0);

        const QString databaseFile =
            TConnectionString(connectionString).value(QStringLiteral("Data Source")).section(QLatin1Char(':'), 1);
        ASSERT_TRUE(QFileInfo::exists(databaseFile)) << databaseFile.toStdString();
        std::vector<TInterruption> moments;
        for (int tenth = firstTenth; tenth <= lastTenth; ++tenth) {
            TInterruption at = watch;
            at.kill = who;
            at.gbakAfterMs = int(whole.gbakMs * tenth / 10);
            moments.push_back(at);
        }
        if (whenDropped) {
            TInterruption dropped = watch;
            dropped.kill = who;
            dropped.whenGone = databaseFile;
            moments.push_back(dropped);
        }

        for (const TInterruption &moment : moments) {
            SCOPED_TRACE(moment.whenGone.isEmpty() ? QStringLiteral("%1 ms").arg(moment.gbakAfterMs).toStdString()
                                                   : std::string("dropped, not yet made"));
            liveRows();
            const TToolRun run = runTool({QStringLiteral("restore"), connectionString, archive}, moment);
            if (lastGbak)
                waitUntilGone(std::exchange(lastGbak, 0));
            const TToolRun recovery = runTool({QStringLiteral("recover"), connectionString, QString()});
            EXPECT_EQ(recovery.exitCode, 0) << recovery.output.toStdString();
            const auto [count, whole] = rows();
            EXPECT_TRUE(whole) << count << "\n" << run.output.toStdString() << recovery.output.toStdString();
            // gbak was done before the moment came, or the kill met it as
            // it ended, its work done: the program took it as done only
            // because gbak ended well, and the database proved whole.
            if (!run.gbakHit || (who == TInterruption::TWho::Gbak && run.exitCode == 0)) {
                EXPECT_EQ(count, kArchived) << run.output.toStdString();
            } else if (who == TInterruption::TWho::Gbak) {
                EXPECT_EQ(count, kLive) << run.output.toStdString();
                EXPECT_NE(run.exitCode, 0);
            } else {
                EXPECT_TRUE(count == kLive || count == kArchived)
                    << count << "\n" << run.output.toStdString() << recovery.output.toStdString();
            }
            EXPECT_EQ(leftovers().join(u' ').toStdString(), "") << run.output.toStdString() << recovery.output.toStdString();
        }
    }
};

TEST_P(FirebirdRestoreKills, GbakKilledInTheFirstHalfOfTheReplacementOrAtTheDrop)
{
    killAtEveryMoment(TInterruption::TWho::Gbak, 0, 4, true);
}

TEST_P(FirebirdRestoreKills, GbakKilledInTheSecondHalfOfTheReplacement)
{
    killAtEveryMoment(TInterruption::TWho::Gbak, 5, 9, false);
}

TEST_P(FirebirdRestoreKills, ProgramAndGbakKilledInTheFirstHalfOfTheReplacementOrAtTheDrop)
{
    killAtEveryMoment(TInterruption::TWho::Both, 0, 4, true);
}

TEST_P(FirebirdRestoreKills, ProgramAndGbakKilledInTheSecondHalfOfTheReplacement)
{
    killAtEveryMoment(TInterruption::TWho::Both, 5, 9, false);
}

INSTANTIATE_TEST_SUITE_P(Db, FirebirdRestoreKills, testing::Values(TestBackend::Firebird), testBackendName);

// A replica synchronisation killed at moments spread over its run: the master
// and the replica each hold their old rows or the merged ones, whole, and the
// next run ends with both merged exactly once.
TEST_P(BackupInterruptionTest, ReplicaSynchronisationKilledAtAnyMoment)
{
    if (firebird())
        GTEST_SKIP() << "replicas are made of SQLite databases";
    const QString master = dir.filePath(QStringLiteral("data.db"));
    conn.reset();
    const QString replica = dir.filePath(QStringLiteral("replika/pobocka.db"));
    QDir().mkpath(QFileInfo(replica).path());
    createSQLiteReplica(master, replica, QStringLiteral("pobočka"));
    const auto change = [](const QString &file, const QString &sql) {
        TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadWrite);
        db.exec(sql);
    };
    // Each side changes rows of its own.
    change(master, QStringLiteral("UPDATE %1 SET v = 'centrála' WHERE id <= 1000").arg(kInterruptedTable));
    change(master, QStringLiteral("DELETE FROM %1 WHERE id > 5900").arg(kInterruptedTable));
    change(replica, QStringLiteral("UPDATE %1 SET v = 'pobočka' WHERE id > 1000 AND id <= 3000").arg(kInterruptedTable));
    change(replica, QStringLiteral("INSERT INTO %1 (id, v) SELECT id + 100000, 'nový' FROM %1 WHERE id <= 1500").arg(kInterruptedTable));
    const auto contents = [](const QString &file) {
        TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadOnly);
        EXPECT_EQ(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok")) << file.toStdString();
        return db.column(QStringLiteral("SELECT count(*) || ':' || sum(id) || ':' || sum(length(v)) || ':' || "
                                        "sum(v = 'centrála') || ':' || sum(v = 'pobočka') || ':' || sum(v = 'nový') "
                                        "FROM %1")
                             .arg(kInterruptedTable))
            .value(0)
            .toString();
    };
    const QString oldMaster = contents(master), oldReplica = contents(replica);
    // What a run that is not interrupted gives, and how long it takes, on copies.
    const QString scratch = dir.filePath(QStringLiteral("scratch"));
    const auto copyAll = [&](const QString &to) {
        QDir(to).removeRecursively();
        QDir().mkpath(to + QStringLiteral("/replika"));
        for (const QString &f : {master, replica, replicaBasePath(replica)})
            QFile::copy(f, to + QLatin1Char('/') + QDir(dir.path()).relativeFilePath(f));
    };
    copyAll(scratch);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(runTool({QStringLiteral("sync-both"),
                       QStringLiteral("Provider=SQLite;Data Source=") + scratch + QStringLiteral("/data.db"),
                       scratch + QStringLiteral("/replika/pobocka.db")})
                  .exitCode,
              0);
    const qint64 duration = timer.elapsed();
    const QString merged = contents(scratch + QStringLiteral("/data.db"));
    ASSERT_EQ(contents(scratch + QStringLiteral("/replika/pobocka.db")), merged);
    ASSERT_NE(merged, oldMaster);

    const QString saved = dir.filePath(QStringLiteral("saved"));
    copyAll(saved);
    for (double share : {0.15, 0.4, 0.6, 0.8, 0.95}) {
        const int delay = int(double(duration) * share);
        SCOPED_TRACE(delay);
        for (const QString &f : {master, replica, replicaBasePath(replica)}) {
            QFile::remove(f);
            QFile::copy(saved + QLatin1Char('/') + QDir(dir.path()).relativeFilePath(f), f);
        }
        TInterruption kill;
        kill.killAfterMs = delay;
        const TToolRun run = runTool({QStringLiteral("sync-both"), connectionString, replica}, kill);
        const QString masterNow = contents(master), replicaNow = contents(replica);
        EXPECT_TRUE(masterNow == oldMaster || masterNow == merged) << masterNow.toStdString();
        EXPECT_TRUE(replicaNow == oldReplica || replicaNow == merged) << replicaNow.toStdString();
        EXPECT_TRUE(QFileInfo(replicaBasePath(replica)).isFile());
        // The next run ends where an uninterrupted one does.
        const TToolRun again = runTool({QStringLiteral("sync-both"), connectionString, replica});
        EXPECT_EQ(again.exitCode, 0) << again.output.toStdString();
        EXPECT_EQ(contents(master), merged);
        EXPECT_EQ(contents(replica), merged);
    }
}

// What the restore reads of the archive's database before its question is
// bounded: an attendance table that is a view (one that never ends) is
// refused at once, and a reading of a real table that takes long ends at the
// Storno and at SIGTERM within seconds. The database stays as it was.
TEST_P(BackupInterruptionTest, TheRestoresComparisonWithTheArchiveEndsWithinSeconds)
{
    const QString archive = archives() + QStringLiteral("/porovnani.CAR");
    // The archive holds all rows, the database a part: a restore done would show.
    const auto backUp = [&] {
        conn.reset();
        const TToolRun made = runTool({QStringLiteral("backup"), connectionString, archive});
        ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
        conn = newConnection();
        conn->execute(QStringLiteral("delete from %1 where id > 5000").arg(kInterruptedTable));
    };
    const auto restoreWith = [&](const char *option) {
        conn.reset();
        TInterruption plan;
        plan.toolOptions = QStringList{QString::fromLatin1(option).section(u' ', 0, 0),
                                       QString::fromLatin1(option).section(u' ', 1)};
        QElapsedTimer took;
        took.start();
        TToolRun run = runTool({QStringLiteral("restore"), connectionString, archive}, plan);
        run.gbakMs = took.elapsed(); // the whole run
        conn = newConnection();
        return run;
    };

    // An endless view in the table's place.
    conn->execute(firebird() ? QStringLiteral("create view PuvodniDochazka (RC, OsobniCislo, DatumNastupu, "
                                              "DatumCasOperace, VlozenoManualne) as select a.rdb$field_name, "
                                              "b.rdb$field_name, c.rdb$field_name, d.rdb$field_name, 0 from "
                                              "rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d")
                             : QStringLiteral("create view PuvodniDochazka as with recursive n(i) as (select 1 union "
                                              "all select i + 1 from n) select 'x' as RC, 'y' as OsobniCislo, 'z' as "
                                              "DatumNastupu, i as DatumCasOperace, 0 as VlozenoManualne from n"));
    backUp();
    conn->execute(QStringLiteral("drop view PuvodniDochazka"));
    conn->execute(QStringLiteral("create table PuvodniDochazka (RC varchar(15), OsobniCislo varchar(15), "
                                 "DatumNastupu varchar(30), DatumCasOperace varchar(30), VlozenoManualne integer)"));
    {
        const TToolRun run = restoreWith("--storno-at never");
        EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("na jejím místě je pohled"))) << run.output.toStdString();
        EXPECT_LT(run.gbakMs, 60000); // the tool's start, the unpacking and a gbak besides
        EXPECT_EQ(rows().first, 5000);
    }
    // A trigger of another's making on the table, also under the name the
    // program gives the triggers of name keys.
    for (const QString &name : {QStringLiteral("Cizi"), QStringLiteral("TK_PUVODNIDOCHAZKA")}) {
        SCOPED_TRACE(name.toStdString());
        conn->execute(firebird() ? QStringLiteral("create trigger %1 for PuvodniDochazka before insert as begin end").arg(name)
                                 : QStringLiteral("create trigger %1 after insert on PuvodniDochazka begin select 1; end")
                                       .arg(name));
        backUp();
        conn->execute(QStringLiteral("drop trigger %1").arg(name));
        const TToolRun run = restoreWith("--storno-at never");
        EXPECT_EQ(run.exitCode, 1) << run.output.toStdString();
        EXPECT_TRUE(run.output.contains(QStringLiteral("spoušť (trigger), jakou program nezakládá")))
            << run.output.toStdString();
        EXPECT_EQ(run.output.count(QStringLiteral("Databázi nelze z archívu obnovit!")), 1) << run.output.toStdString();
        EXPECT_EQ(rows().first, 5000);
    }
    if (firebird())
        return; // a computed column, Firebird's way to a slow table, is refused as the view is

    // A large file, mostly one table: its check ends at the Storno and at SIGTERM.
    conn->execute(QStringLiteral("create table Velka (ID integer primary key, V blob)"));
    conn->execute(QStringLiteral("insert into Velka with recursive n(i) as (select 1 union all select i + 1 from n "
                                 "where i < 6000) select i, zeroblob(16000) from n"));
    backUp();
    conn->execute(QStringLiteral("drop table Velka"));
    for (const char *option : {"--storno-at check", "--term-at check"}) {
        SCOPED_TRACE(option);
        const TToolRun run = restoreWith(option);
        const QRegularExpressionMatch storno =
            QRegularExpression(QStringLiteral("<STORNO (\\d+)>")).match(run.output);
        const qint64 asked = storno.hasMatch() ? storno.captured(1).toLongLong() : run.termSent;
        ASSERT_GE(asked, 0) << run.output.toStdString();
        EXPECT_LE(run.ended - asked, 5000) << run.output.toStdString();
        EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(QStringLiteral("Probíhá porovnání"))) << "the check went on after the stop";
        EXPECT_FALSE(run.output.contains(QStringLiteral("<CONFIRM"))) << "asked after the stop";
        EXPECT_EQ(rows().first, 5000);
    }

    // A real table whose every row takes long to read.
    addRows(5001, kArchived);
    conn->execute(QStringLiteral("drop table PuvodniDochazka"));
    conn->execute(QStringLiteral("create table PuvodniDochazka (RC text, OsobniCislo text, DatumNastupu text, "
                                 "VlozenoManualne integer, N integer, DatumCasOperace text generated always as "
                                 "(printf('%.*c', 4000000, 'x')) virtual)"));
    conn->execute(QStringLiteral("insert into PuvodniDochazka (RC, OsobniCislo, DatumNastupu, VlozenoManualne, N) "
                                 "with recursive n(i) as (select 1 union all select i + 1 from n where i < 600) "
                                 "select 'x', 'y', 'z', 0, i from n"));
    backUp();
    for (const char *option : {"--storno-at compare", "--term-at compare"}) {
        SCOPED_TRACE(option);
        const TToolRun run = restoreWith(option);
        const QRegularExpressionMatch storno =
            QRegularExpression(QStringLiteral("<STORNO (\\d+)>")).match(run.output);
        const qint64 asked = storno.hasMatch() ? storno.captured(1).toLongLong() : run.termSent;
        ASSERT_GE(asked, 0) << run.output.toStdString();
        EXPECT_LE(run.ended - asked, 5000) << run.output.toStdString();
        const QRegularExpressionMatch gaveUp = QRegularExpression(QStringLiteral("<přerušeno (\\d+)>")).match(run.output);
        std::cout << "[ stop ] " << option << ": the program ended " << run.ended - asked << " ms after, gave up "
                  << (gaveUp.hasMatch() ? gaveUp.captured(1).toLongLong() - asked : -1) << " ms after\n";
        EXPECT_EQ(run.exitCode, 2) << run.output.toStdString();
        EXPECT_FALSE(run.output.contains(QStringLiteral("<CONFIRM"))) << "asked after the stop";
        EXPECT_EQ(rows().first, 5000);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, BackupInterruptionTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);
