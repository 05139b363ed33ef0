// The files under the Ombrel driver: its private folder, moves across file
// systems, exchange files that refuse folders and devices, and the import
// file with its encodings.

#include "DurableFiles.h"
#include "HistoryImportFile.h"
#include "MailboxImport.h"
#include "MailboxJournal.h"
#include "OmbrelParameters.h"
#include "OutputTextFile.h"
#include "PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

using namespace kvorix::driver::ombrel;

namespace {

// Runs the file layer on real files in temporary folders and compares the bytes, names and modes
// left on disk. The tests start from the private folder, file names and moves, go on to temporary
// and output files, and end with the import file and the journal that records which messages it
// holds. Several of them take write permission from a folder or leave work half done, and then
// check what remains. A path that cannot be opened reads as "<missing>", so one comparison tells
// an absent file from an empty one.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Returns void because ASSERT_TRUE leaves by a plain return. A failed open therefore ends this
// helper only, and the test that called it runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Uses lstat, so a link is reported itself and not what it leads to. The mask keeps the setuid,
// setgid and sticky bits, so a comparison with 0700 also demands that those are clear.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    lstat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 07777;
}

// An empty result means the step threw nothing. Only TGException is turned into text; another
// exception goes on to the test framework and fails the test.
QString failureOf(const std::function<void()> &step)
{
    try {
        step();
    } catch (const TGException &e) {
        return e.message();
    }
    return {};
}

// Points XDG_STATE_HOME at a fresh folder for each test. The variable belongs to the whole
// process, so it is removed again before the folder goes.
class StateHome : public ::testing::Test {
protected:
    void SetUp() override { qputenv("XDG_STATE_HOME", dir.path().toUtf8()); }
    void TearDown() override { qunsetenv("XDG_STATE_HOME"); }
    QTemporaryDir dir;
};

TEST_F(StateHome, PrivateFolderIsMadeClosedToOthers)
{
    const QString folder = privateFolder();
    EXPECT_EQ(folder, dir.path() + QStringLiteral("/kvorix/Ombrel"));
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(dir.path() + QStringLiteral("/kvorix")), 0700u);
    EXPECT_EQ(privateFolder(), folder); // and found again
}

TEST_F(StateHome, FolderOpenToOthersOrALinkIsRefused)
{
    const QString kvorix = dir.path() + QStringLiteral("/kvorix");
    ASSERT_TRUE(QDir().mkpath(kvorix + QStringLiteral("/Ombrel")));
    // The outer folder is closed first, whatever the umask gave it, so that the inner one with
    // 0777 is the only reason left for the refusal.
    chmod(QFile::encodeName(kvorix).constData(), 0700);
    chmod(QFile::encodeName(kvorix + QStringLiteral("/Ombrel")).constData(), 0777);
    EXPECT_TRUE(failureOf([] { privateFolder(); }).contains(QStringLiteral("jiní uživatelé")));

    ASSERT_TRUE(QDir(kvorix + QStringLiteral("/Ombrel")).removeRecursively());
    QTemporaryDir elsewhere;
    // The link leads to an existing folder of the same user, so it is refused for being a link and
    // not for a target that cannot be reached.
    ASSERT_TRUE(QFile::link(elsewhere.path(), kvorix + QStringLiteral("/Ombrel")));
    EXPECT_TRUE(failureOf([] { privateFolder(); }).contains(QStringLiteral("nevede na složku")));
}

TEST(FileNameText, NoTerminalCodeLeavesTheFolder)
{
    EXPECT_EQ(fileNameText(QStringLiteral("TERM_01-A")), QStringLiteral("TERM_01-A"));
    // Each character that is not kept becomes a percent sign and four hex digits of its code: the
    // dot is 002E, the slash 002F. The percent sign is itself written as %0025, so a code that
    // contains one cannot give the same name as an escaped character.
    EXPECT_EQ(fileNameText(QStringLiteral("../../etc/x")), QStringLiteral("%002E%002E%002F%002E%002E%002Fetc%002Fx"));
    EXPECT_EQ(fileNameText(QStringLiteral("Vrátnice 1")), QStringLiteral("Vr%00E1tnice%00201"));
    EXPECT_EQ(fileNameText(QStringLiteral("%")), QStringLiteral("%0025"));
}

TEST(MoveFile, AcrossFileSystemsTheFileIsCopiedSyncedAndRemoved)
{
    // A rename cannot cross file systems, so source and target must lie on different ones to reach
    // the copying path. The device numbers are compared below, because /dev/shm may be on the same
    // one as the temporary folder.
    QTemporaryDir source(QStringLiteral("/dev/shm/kvorix-move-XXXXXX"));
    QTemporaryDir target;
    struct stat a {}, b {};
    if (!source.isValid() || stat("/dev/shm", &a) != 0 || stat(QFile::encodeName(target.path()).constData(), &b) != 0
        || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system at /dev/shm";
    const QString from = source.filePath(QStringLiteral("karty01.txt"));
    const QString to = target.filePath(QStringLiteral("_IMP_T1.Kyl"));
    const QByteArray content("T1,1,20240105,1,07:00:00\r\n", 26);
    writeBytes(from, content);
    moveFile(from, to);
    EXPECT_EQ(readBytes(to), content);
    EXPECT_FALSE(QFile::exists(from));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files), QStringList{QStringLiteral("_IMP_T1.Kyl")});

    // A source that cannot be removed stays the one copy.
    writeBytes(from, content);
    QFile::remove(to);
    // Without write permission on its folder the source can still be read and copied, but not
    // removed. The move must then fail and take its copy back, or the same lines would exist
    // twice. Root is not bound by the permission, hence the check of the user.
    chmod(QFile::encodeName(source.path()).constData(), 0500);
    if (geteuid() != 0) {
        EXPECT_FALSE(failureOf([&] { moveFile(from, to); }).isEmpty());
        EXPECT_TRUE(QFile::exists(from));
        EXPECT_FALSE(QFile::exists(to));
    }
    // Opened again so that the temporary folder can be emptied when the test ends.
    chmod(QFile::encodeName(source.path()).constData(), 0700);
}

TEST(TempFile, NamesThatAKillLeftBehindAreTakenAgainNeverOnesInUse)
{
    QTemporaryDir dir;
    auto name = [&](int n) { return dir.filePath(QStringLiteral("_Kyl_OMBREL%1_.tmp").arg(n)); };
    // Makes a file under one of the numbered names and sets its times back by the given age, since
    // age is what tells a leftover from a name just made.
    auto make = [&](int n, int ageSeconds) {
        writeBytes(name(n), "x");
        const struct timespec times[2] = {{time(nullptr) - ageSeconds, 0}, {time(nullptr) - ageSeconds, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(name(n)).constData(), times, 0), 0);
    };
    // Every name taken: 0 by a maker at work (locked), 1 made a moment ago
    // (its maker not yet locking), the rest left by kills.
    for (int n = 0; n < 100; ++n)
        make(n, n == 1 ? 0 : 120);
    // flock belongs to the open file and not to the process, so this lock also holds against
    // another open in the same program. It lasts until inUse is destroyed at the end of the test.
    QFile inUse(name(0));
    ASSERT_TRUE(inUse.open(QIODevice::ReadOnly));
    ASSERT_EQ(flock(inUse.handle(), LOCK_EX), 0);

    const QString target = dir.filePath(QStringLiteral("_IMP_T1.Kyl"));
    replaceFile(target, "T1,1,20240105,1,07:00:00\r\n");
    EXPECT_EQ(readBytes(target), QByteArray("T1,1,20240105,1,07:00:00\r\n"));
    QStringList left = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    left.removeOne(QStringLiteral("_IMP_T1.Kyl"));
    // Of the 100 names only the locked one and the fresh one remain: the 98 old files are all
    // gone, not just the one name the replacement needed.
    EXPECT_EQ(left, (QStringList{QStringLiteral("_Kyl_OMBREL0_.tmp"), QStringLiteral("_Kyl_OMBREL1_.tmp")}));

    // With every name in use the failure says so.
    TempFile held[98];
    // These 98 and the two names in use make up all 100. The array keeps its files open, so the
    // next request finds no name to take.
    for (TempFile &file : held)
        file = createTempFile(dir.path());
    EXPECT_TRUE(failureOf([&] { createTempFile(dir.path()); }).contains(QStringLiteral("všech 100 jmen je obsazeno")));
}

TEST(OutputTextFile, WritesWindows1250LinesEndedByCRLFAndReplacesAnOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Operac01.Kyl"));
    // The old content is longer than the 21 bytes written below, so a file overwritten without
    // being cut would show leftover bytes.
    writeBytes(path, QByteArray(100, 'x'));
    OutputTextFile file;
    file.create(path);
    file.writeLine(QStringLiteral("1,Příchod"));
    file.writeLine(QStringLiteral("2,Odchod"));
    file.close();
    // The literal is split after \xED because the c of "chod" is a hex digit and would be read as
    // part of the escape.
    EXPECT_EQ(readBytes(path), QByteArray("1,P\xF8\xED" "chod\r\n2,Odchod\r\n"));

    // A link to the exchange file stays a link; the file it leads to is replaced.
    const QString link = dir.filePath(QStringLiteral("link.Kyl"));
    ASSERT_TRUE(QFile::link(path, link));
    file.create(link);
    file.writeLine(QStringLiteral("3,Oběd"));
    file.close();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), QFileInfo(path).absoluteFilePath());
    EXPECT_EQ(readBytes(path), QByteArray("3,Ob\xEC" "d\r\n"));
}

TEST(OutputTextFile, FileInAFolderThatTakesNoNewFileIsWrittenInPlace)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the folder's permissions do not bind root";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Saldo01.Kyl"));
    writeBytes(path, QByteArray(100, 'x'));
    // With 0500 no file can be made beside the old one or renamed over it, while the file itself
    // stays writable. Writing in place is the one way left.
    chmod(QFile::encodeName(dir.path()).constData(), 0500);
    OutputTextFile file;
    file.create(path);
    file.writeLine(QStringLiteral("123,Novák_Jan,0:00,-12:00,0,0:00"));
    file.close();
    chmod(QFile::encodeName(dir.path()).constData(), 0700);
    EXPECT_EQ(readBytes(path), QByteArray("123,Nov\xE1k_Jan,0:00,-12:00,0,0:00\r\n"));
    // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Saldo01.Kyl")});
}

TEST(OutputTextFile, FolderOrDeviceIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString refused = QStringLiteral("Cesta nevede na soubor, ale na složku nebo zařízení!");
    for (const QString &path : {dir.path(), QStringLiteral("/dev/null"), QStringLiteral("/dev/zero")}) {
        OutputTextFile file;
        EXPECT_EQ(failureOf([&] { file.create(path); }), refused) << path.toStdString();
        EXPECT_FALSE(file.isOpen());
    }
    // Opening a pipe for writing normally blocks until someone reads it. If the kind of file were
    // found out only after such an open, this test would hang instead of failing.
    const QString fifo = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    OutputTextFile file;
    EXPECT_EQ(failureOf([&] { file.create(fifo); }), refused); // and does not wait for a reader
    EXPECT_FALSE(failureOf([&] { file.create(dir.filePath(QStringLiteral("no/such/folder/x.Kyl"))); }).isEmpty());
}

TEST(HistoryImportFile, LinesAsAStringListReadsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("_IMP_T1.Kyl"));
    // CRLF, a lone CR and a lone LF each end one line, and a break at the very end adds no empty
    // line: "a", CRLF, "b" gives two lines with or without a last CRLF. A mark chooses UTF-8 or
    // UTF-16, and bytes without one are read in the code page. The UTF-16 case states its length
    // of 10 because it contains zero bytes.
    const struct {
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\rb\nc\r\n\r\nd", {"a", "b", "c", "", "d"}},
        {"", {}},
        {"\r\n", {""}},
        {"\xEF\xBB\xBFP\xC5\x99\xC3\xAD" "chod\r\n", {QStringLiteral("Příchod")}},
        {"P\xF8\xED" "chod\r\n", {QStringLiteral("Příchod")}},
        {QByteArray("\xFF\xFE" "a\0\r\0\n\0b\0", 10), {"a", "b"}},
    };
    for (const auto &c : cases) {
        writeBytes(path, c.bytes);
        HistoryImportFile file;
        file.load(path);
        QStringList lines;
        for (int i = 0; i < file.count(); ++i)
            lines << file.line(i).toString();
        EXPECT_EQ(lines, c.lines) << c.bytes.toHex().toStdString();
    }
}

TEST(HistoryImportFile, KeptLinesAreTheOriginalBytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("_IMP_T1.Kyl"));
    for (const QByteArray &mark : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        // Byte 81 has no character in Windows-1250, and the lines mix CRLF, LF and no break at the
        // end. Decoding and writing the lines anew could change any of these, so the kept part
        // must be copied as bytes, behind the mark if there was one.
        const QByteArray body = mark.isEmpty() ? QByteArray("1,\x8A\x81\r\n2,b\n3,c") : QByteArray("1,\xC5\xA0\r\n2,b\n3,c");
        writeBytes(path, mark + body);
        HistoryImportFile file;
        file.load(path);
        file.keepFrom(1);
        EXPECT_EQ(readBytes(path), mark + QByteArray("2,b\n3,c"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("_IMP_T1.Kyl")});
    }
}

TEST(HistoryImportFile, AppendedLinesFollowTheFilesEncodingAndLastBreak)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("_IMP_T1.Kyl"));
    // A new file is begun in UTF-8 with its mark.
    HistoryImportFile::appendLines(path, {QStringLiteral("1,Příchod Ω")});
    EXPECT_EQ(readBytes(path), QByteArray("\xEF\xBB\xBF" "1,P\xC5\x99\xC3\xAD" "chod \xCE\xA9\r\n"));
    EXPECT_EQ(modeOf(path), 0600u);

    writeBytes(path, "1,\xE8"); // in the code page, a last line without its break
    // The appended č is the single byte E8 and not the UTF-8 pair C4 8D, so the file stays in one
    // encoding. A CRLF goes in first, or both records would run together as "1,č2,č".
    HistoryImportFile::appendLines(path, {QStringLiteral("2,č")});
    EXPECT_EQ(readBytes(path), QByteArray("1,\xE8\r\n2,\xE8\r\n"));

    writeBytes(path, "1,a"); // a last line without its break
    HistoryImportFile::appendLines(path, {QStringLiteral("2,b")});
    EXPECT_EQ(readBytes(path), QByteArray("1,a\r\n2,b\r\n"));

    writeBytes(path, "\xEF\xBB\xBF" "1,a\r\n");
    HistoryImportFile::appendLines(path, {QStringLiteral("2,ř")});
    EXPECT_EQ(readBytes(path), QByteArray("\xEF\xBB\xBF" "1,a\r\n2,\xC5\x99\r\n"));
}

TEST(HistoryImportFile, AFileInTheCodePageIsConvertedWholeToUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("_IMP_T1.Kyl"));
    HistoryImportFile::convertToUtf8(path); // none: nothing made
    EXPECT_FALSE(QFile::exists(path));
    // A file that already has a mark, or is empty, must stay byte for byte as it is. Converting
    // the first one again would garble its letters.
    for (const QByteArray &kept : {QByteArray("\xEF\xBB\xBF" "1,\xC5\x99\r\n"), QByteArray("\xFF\xFE" "1\0", 4),
                                   QByteArray()}) {
        writeBytes(path, kept);
        HistoryImportFile::convertToUtf8(path);
        EXPECT_EQ(readBytes(path), kept);
    }
    writeBytes(path, "1,\xE8ip\r\n2,b");
    HistoryImportFile::convertToUtf8(path);
    EXPECT_EQ(readBytes(path), QByteArray("\xEF\xBB\xBF" "1,\xC4\x8Dip\r\n2,b"));
}

TEST(MailboxImport, AttachmentGivesItsNonEmptyLines)
{
    // Blank lines are dropped here, whereas HistoryImportFile keeps them as empty lines.
    EXPECT_EQ(attachmentLines("T1,1,20240105,1,07:00:00\r\n\r\nT1,2,20240105,2,16:00:00\r\n"),
              (QStringList{QStringLiteral("T1,1,20240105,1,07:00:00"), QStringLiteral("T1,2,20240105,2,16:00:00")}));
    EXPECT_EQ(attachmentLines("\xEF\xBB\xBF" "T1,\xC5\x99,20240105,1,07:00:00"),
              QStringList{QStringLiteral("T1,ř,20240105,1,07:00:00")});
    EXPECT_TRUE(attachmentLines("\r\n\n").isEmpty());
    // Without a mark: the part's charset, else the code page.
    EXPECT_EQ(attachmentLines("T1,\xC5\x99\xCE\xA9", QStringLiteral("utf-8")), QStringList{QStringLiteral("T1,řΩ")});
    EXPECT_EQ(attachmentLines("T1,\xF8", QStringLiteral("windows-1250")), QStringList{QStringLiteral("T1,ř")});
}

// The journal of the mailbox import: whatever point an import died at, the
// import file holds each message whole or not at all, and the journal knows
// which.
class Journal : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after it: members are set up in the order of
    // their declaration.
    const QString import = dir.filePath(QStringLiteral("_IMP_T1.Kyl"));
    const QByteArray mark = "\xEF\xBB\xBF";
    const QByteArray h1 = MailboxJournal::hashOf("message 1"), h2 = MailboxJournal::hashOf("message 2"),
                     h3 = MailboxJournal::hashOf("message 3");
};

TEST_F(Journal, AnImportThatDiedIsCutBackToItsLastWholeMessage)
{
    writeBytes(import, "0,old\r\n"); // left by a read that broke off, in the code page
    {
        // The block ends without finish(), which leaves the files as a killed import would.
        MailboxJournal journal(import);
        journal.recover();
        journal.append(h1, {QStringLiteral("1,a")});
        journal.append(h2, {QStringLiteral("2,b")});
        // The third message was half written when the program died.
        QFile f(import);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("3,");
    }
    MailboxJournal next(import);
    next.recover();
    // Recovery cuts off the "3," behind the second message, yet keeps "0,old", which came from no
    // message. The mark in front shows that the file has passed to UTF-8.
    EXPECT_EQ(readBytes(import), mark + "0,old\r\n1,a\r\n2,b\r\n");
    EXPECT_TRUE(next.holds(h1));
    EXPECT_TRUE(next.holds(h2));
    EXPECT_FALSE(next.holds(h3));
    EXPECT_EQ(modeOf(next.path()), 0600u);

    // The next import takes the third whole and keeps only what the server still has.
    next.seen(h2);
    next.append(h3, {QStringLiteral("3,c")});
    next.finish();
    EXPECT_EQ(readBytes(import), mark + "0,old\r\n1,a\r\n2,b\r\n3,c\r\n");
    EXPECT_EQ(readBytes(next.path()).split('\n').size(), 3);
    MailboxJournal after(import);
    // Recovery after a finished import finds nothing to cut and must leave the lines alone.
    after.recover();
    EXPECT_FALSE(after.holds(h1));
    EXPECT_TRUE(after.holds(h2));
    EXPECT_TRUE(after.holds(h3));
    EXPECT_EQ(readBytes(import), mark + "0,old\r\n1,a\r\n2,b\r\n3,c\r\n");
}

TEST_F(Journal, WhatTheImportFileNoLongerHoldsComesAgain)
{
    // The step in "meanwhile" runs between the death of the import and the recovery. In the first
    // case the line already written is cut away and an empty file remains; in the second, recovery
    // must not make the removed file anew.
    const struct {
        const char *name;
        std::function<void(const QString &)> meanwhile;
        QByteArray left;
    } cases[] = {
        {"died in its first message", [](const QString &) {}, ""},
        {"import file removed", [](const QString &path) { QFile::remove(path); }, "<missing>"},
    };
    for (const auto &c : cases) {
        // Both cases share one folder, so each has to start without the files of the one before.
        QFile::remove(import);
        QFile::remove(import + QStringLiteral(".pop3"));
        {
            MailboxJournal journal(import);
            journal.recover();
            journal.append(h1, {QStringLiteral("1,a")});
            // As if the "M" line of the first message never came: cut after the "S" line.
            QByteArray text = readBytes(journal.path());
            // The M line put back stops right after the hash, with no break behind it. Such a torn
            // entry must not count as a message taken in, or its lines would be lost once the
            // import file is cut back.
            writeBytes(journal.path(), text.left(text.indexOf('\n') + 1) + "M " + h1);
        }
        c.meanwhile(import);
        MailboxJournal next(import);
        next.recover();
        EXPECT_FALSE(next.holds(h1)) << c.name;
        EXPECT_EQ(readBytes(import), c.left) << c.name;
        EXPECT_FALSE(QFile::exists(next.path())) << c.name;
    }
}

} // namespace
