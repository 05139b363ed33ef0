// An archive or an unpacked file takes the place of an older one only when it
// is whole: a Storno, a full disk (a file size limit here) or a broken
// archive leaves the older files byte for byte, and no temporary behind.

#include "CarFixtures.h"
#include "Compress.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <csignal>
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace fixture;

namespace {

// Files written by this process may not grow past the limit while it lives:
// a write past it fails as on a full disk (EFBIG, the signal ignored).
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~TFileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_handler);
    }

private:
    struct rlimit m_old {};
    sighandler_t m_handler;
};

class ArchiveReplacementTest : public testing::Test {
protected:
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    QString archive() const { return path(QStringLiteral("arch/zaloha.CAR")); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path(QStringLiteral("arch")));
        QDir().mkpath(path(QStringLiteral("src")));
        QDir().mkpath(path(QStringLiteral("target")));
    }

    // Every file of the archive's folder, hidden ones too, with its bytes.
    QMap<QString, QByteArray> archiveFolder() const
    {
        QMap<QString, QByteArray> files;
        for (const QFileInfo &f : QDir(path(QStringLiteral("arch"))).entryInfoList(QDir::Files | QDir::Hidden))
            files.insert(f.fileName(), readFile(f.filePath()));
        return files;
    }

    void pack(TCompressionManager &m, const QByteArray &content, bool multiVolume)
    {
        writeFile(path(QStringLiteral("src/data.db")), content);
        packSource(m, multiVolume);
    }
    void packSource(TCompressionManager &m, bool multiVolume)
    {
        m.ArchiveFileName = archive();
        m.FileMasks = path(QStringLiteral("src/data.db"));
        m.IncludeSubdirectories = false;
        m.OverwriteWithoutAsking = true;
        m.MultiVolume = multiVolume;
        m.VolumeSize = 300000;
        m.compress();
    }

    QByteArray unpacked(const QString &from)
    {
        TCompressionManager m;
        m.ArchiveFileName = from;
        m.Directory = path(QStringLiteral("target"));
        m.RestorePaths = false;
        m.OverwriteWithoutAsking = true;
        m.decompress();
        return readFile(path(QStringLiteral("target/data.db")));
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(ArchiveReplacementTest, AFailedPackingLeavesTheOlderArchive)
{
    const QByteArray older = noise(700000, 1); // three volumes of 300,000 bytes
    const QByteArray newer = noise(900000, 2);
    struct Case {
        const char *what;
        bool multiVolume;
        std::function<void(TCompressionManager &)> prepare;
        std::function<std::unique_ptr<TFileSizeLimit>()> limit;
        QString messageStart;
    } cases[] = {
        {"Storno after the first megabyte read", false,
         [](TCompressionManager &m) {
             m.OnProgress = [](TCompressionManager &sender, qint64 total, qint64) {
                 if (total > 500000)
                     sender.cancel();
             };
         },
         nullptr, QStringLiteral("Komprimace přerušena!")},
        {"Storno in the third volume", true,
         [](TCompressionManager &m) {
             m.OnProgress = [](TCompressionManager &sender, qint64 total, qint64) {
                 if (total > 650000)
                     sender.cancel();
             };
         },
         nullptr, QStringLiteral("Komprimace přerušena!")},
        {"a full disk", false, nullptr, [] { return std::make_unique<TFileSizeLimit>(400000); },
         QStringLiteral("Chyba při zápisu do souboru!\rSoubor překročil největší povolenou velikost.\rSoubor: \"%1\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path(QStringLiteral("arch"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("arch")));
        {
            TCompressionManager m;
            pack(m, older, c.multiVolume);
        }
        const QMap<QString, QByteArray> before = archiveFolder();
        ASSERT_EQ(before.size(), c.multiVolume ? 3 : 1);

        TCompressionManager m;
        if (c.prepare)
            c.prepare(m);
        QString message = QStringLiteral("<no error>");
        writeFile(path(QStringLiteral("src/data.db")), newer);
        {
            std::unique_ptr<TFileSizeLimit> limit = c.limit ? c.limit() : nullptr;
            try {
                packSource(m, c.multiVolume);
            } catch (const TGException &e) {
                message = e.message();
            }
        }
        EXPECT_TRUE(message.startsWith(c.messageStart.arg(archive()))) << message.toStdString();
        EXPECT_EQ(archiveFolder(), before) << "the older volumes stay, nothing else is left";
        EXPECT_EQ(unpacked(archive()), older);
    }
}

TEST_F(ArchiveReplacementTest, AWholeArchiveTakesThePlaceOfTheOlderOneForItsOwnerOnly)
{
    const QByteArray older = noise(400000, 1);
    const QByteArray newer = noise(200000, 2);
    TCompressionManager first;
    pack(first, older, true);
    TCompressionManager second;
    pack(second, newer, true);
    EXPECT_EQ(unpacked(archive()), newer);
    for (const QFileInfo &f : QDir(path(QStringLiteral("arch"))).entryInfoList(QDir::Files | QDir::Hidden)) {
        struct stat st;
        ASSERT_EQ(stat(QFile::encodeName(f.filePath()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.fileName().toStdString();
    }
}

TEST_F(ArchiveReplacementTest, TemporariesOfKilledPackingsGoAtTheNextOne)
{
    // A process that has ended: its temporaries are stale.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    const QString stale = path(QStringLiteral("arch/.zaloha.CAR.kvorix-%1-abcdefgh").arg(child));
    const QString running = path(QStringLiteral("arch/.zaloha.CA1.kvorix-%1-abcdefgh").arg(getpid()));
    const QString foreign = path(QStringLiteral("arch/.jina.CAR.kvorix-%1-abcdefgh").arg(child));
    for (const QString &f : {stale, running, foreign})
        writeFile(f, "half a volume");
    TCompressionManager m;
    pack(m, "content", false);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(running)) << "a process that runs may still write it";
    EXPECT_TRUE(QFile::exists(foreign)) << "another archive's";
}

TEST_F(ArchiveReplacementTest, AnUnpackedFileIsWholeOrTheOlderOneStays)
{
    const QString target = path(QStringLiteral("target/f"));
    const QByteArray good = block(storedZlib("payload"));
    const auto entry = [&](quint32 declared, const QByteArray &blocks) {
        return entryHeader(car::faArchive, 0, declared, quint32(blocks.size())) + text("f") + blocks;
    };
    struct Case {
        const char *what;
        QByteArray volume;
        QString messageStart;
    } cases[] = {
        {"a size that does not match", volumeHeader(0, 0) + text("") + entry(8, good),
         QStringLiteral("Chyba při dekomprimaci souboru: \"%1\".")},
        {"a block that does not inflate", volumeHeader(0, 0) + text("") + entry(7, block("garbage!")),
         QStringLiteral("Chyba při dekomprimaci souboru: \"f\"")},
        // The header of a file whose packing never ended: no data after it.
        {"an unfinished archive", volumeHeader(0, 0) + text("") + entryHeader(car::faArchive, 0, 7, 0) + text("f"),
         QStringLiteral("Chyba při dekomprimaci souboru: \"%1\".")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(target, "older file");
        writeFile(archive(), c.volume);
        QString message;
        try {
            unpacked(archive());
        } catch (const TGException &e) {
            message = e.message();
        }
        EXPECT_TRUE(message.startsWith(c.messageStart.arg(target))) << message.toStdString();
        EXPECT_EQ(readFile(target), QByteArray("older file"));
        EXPECT_EQ(QDir(path(QStringLiteral("target"))).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f")});
    }
}

TEST_F(ArchiveReplacementTest, MessagesNameTheFileAndTheCause)
{
    // An archive whose packing was cut short says so.
    writeFile(archive(), volumeHeader(0, 0) + text("") + entryHeader(car::faArchive, 0, 7, 0) + text("f"));
    QString message;
    try {
        unpacked(archive());
    } catch (const TGException &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("Archív je neúplný"))) << message.toStdString();

    // A missing volume: its name and the cause in words, on a line of their own.
    writeFile(archive(), volumeHeader(0, 255) + text(""));
    try {
        unpacked(archive());
    } catch (const TGException &e) {
        message = e.message();
    }
    EXPECT_EQ(message, QStringLiteral("Chyba při otevření souboru: \"%1\" !\rSoubor neexistuje.")
                           .arg(car::volumeFileName(archive(), 1)));

    // A volume cut in the middle of a block.
    const QByteArray blocks = block(storedZlib("payload"));
    writeFile(archive(), volumeHeader(0, 0) + text("") + entryHeader(car::faArchive, 0, 7, quint32(blocks.size())) +
                             text("f") + blocks.left(6));
    try {
        unpacked(archive());
    } catch (const TGException &e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains(QStringLiteral("končí předčasně, archív je neúplný"))) << message.toStdString();
}

// renameat as this test program sees it: a packing in a child process is
// killed right before the chosen call, as a power cut or a kill would stop it
// between two of its steps.
namespace {
int g_killAtRename = 0;
int g_renames = 0;
} // namespace

extern "C" int renameat(int oldFolder, const char *oldName, int newFolder, const char *newName)
{
    using TRename = int (*)(int, const char *, int, const char *);
    static const TRename real = reinterpret_cast<TRename>(dlsym(RTLD_NEXT, "renameat"));
    if (g_killAtRename > 0 && ++g_renames == g_killAtRename)
        raise(SIGKILL);
    return real(oldFolder, oldName, newFolder, newName);
}

// With a volume handler that keeps to one folder too (one medium with room
// for every volume): the volumes take their places together, not one by one.
TEST_F(ArchiveReplacementTest, AKillWhileVolumesArePutInPlaceLeavesOneWholeArchive)
{
    const QByteArray older = noise(700000, 1); // three volumes of 300,000 bytes
    const QByteArray newer = noise(1000000, 2); // four
    const auto packOlder = [&] {
        QDir(path(QStringLiteral("arch"))).removeRecursively();
        QDir().mkpath(path(QStringLiteral("arch")));
        TCompressionManager m;
        pack(m, older, true);
        writeFile(path(QStringLiteral("src/data.db")), newer);
    };
    const auto visibleVolumes = [&] {
        return QDir(path(QStringLiteral("arch"))).entryList(QDir::Files, QDir::Name);
    };
    for (const bool handler : {false, true}) {
        SCOPED_TRACE(handler ? "with a volume handler" : "without one");
        int sawOlder = 0, sawNewer = 0;
        bool finished = false;
        for (int killAt = 1; !finished && killAt < 100; ++killAt) {
            SCOPED_TRACE(killAt);
            packOlder();
            ASSERT_EQ(visibleVolumes().size(), 3);
            const pid_t child = fork();
            if (child == 0) {
                g_killAtRename = killAt;
                try {
                    TCompressionManager m;
                    if (handler)
                        m.OnBeforeVolume = [](TCompressionManager &, const QString &, bool &) {};
                    packSource(m, true);
                } catch (...) {
                    _exit(1);
                }
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            finished = WIFEXITED(status);
            if (finished) {
                EXPECT_EQ(WEXITSTATUS(status), 0);
            } else {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            }
            // The volumes read are the older archive or the new one, whole.
            QByteArray back;
            try {
                back = unpacked(archive());
            } catch (const TGException &e) {
                ADD_FAILURE() << "neither archive: " << e.message().toStdString();
                continue;
            }
            const bool isOlder = back == older, isNewer = back == newer;
            EXPECT_TRUE(isOlder || isNewer) << back.size();
            sawOlder += isOlder;
            sawNewer += isNewer && !finished;
            EXPECT_EQ(visibleVolumes().size(), isNewer ? 4 : 3) << visibleVolumes().join(u' ').toStdString();
        }
        EXPECT_TRUE(finished);
        EXPECT_GT(sawOlder, 0) << "no kill came before the switch";
        EXPECT_GT(sawNewer, 0) << "no kill came after it";
    }

    // The next packing leaves nothing hidden behind, a killed one's side folder neither.
    TCompressionManager m;
    packSource(m, true);
    EXPECT_EQ(QDir(path(QStringLiteral("arch"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              visibleVolumes());
    EXPECT_EQ(unpacked(archive()), newer);
}

// Volumes on media of their own take their places medium by medium: a
// packing stopped on a later medium leaves the older volumes there, and the
// unpacker names them as another backup's instead of reading on.
TEST_F(ArchiveReplacementTest, AVolumeOfAnotherBackupIsNamedSo)
{
    const QByteArray older = noise(700000, 1);
    const QByteArray newer = noise(900000, 2);
    TCompressionManager first;
    pack(first, older, true);
    writeFile(path(QStringLiteral("src/data.db")), newer);

    TCompressionManager m;
    QStringList volumes;
    m.OnBeforeVolume = [&](TCompressionManager &manager, const QString &volume, bool &proceed) {
        volumes << QFileInfo(volume).fileName();
        manager.placeWrittenVolumes(); // another medium is asked for
        proceed = volumes.size() < 2;  // and not given
    };
    EXPECT_THROW(packSource(m, true), EAbort);
    EXPECT_EQ(volumes, (QStringList{QStringLiteral("zaloha.CAR"), QStringLiteral("zaloha.CA1")}));
    EXPECT_EQ(QDir(path(QStringLiteral("arch"))).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("zaloha.CA1"), QStringLiteral("zaloha.CA2"), QStringLiteral("zaloha.CAR")}));
    try {
        unpacked(archive());
        ADD_FAILURE() << "a mixed archive unpacked";
    } catch (const ECompressionManagerError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("svazek patří k jiné záloze"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Ve svazku: \"%1\"").arg(path(QStringLiteral("arch/zaloha.CA1")))))
            << e.message().toStdString();
    }
}

// A name as long as the file system takes is packed and unpacked, and the
// files after it too: the temporary of an unpacked file does not grow with
// its name.
TEST_F(ArchiveReplacementTest, NamesAsLongAsTheFileSystemTakesUnpack)
{
    // 126 two-byte letters and the extension: 255 bytes, the most a name may have.
    const QString longName = QString(126, QChar(0x010C)) + QStringLiteral(".db");
    ASSERT_EQ(QFile::encodeName(longName).size(), 255);
    const QString first = path(QStringLiteral("src/") + longName);
    const QString second = path(QStringLiteral("src/potom.txt"));
    writeFile(first, "dlouhé jméno");
    writeFile(second, "soubor po něm");
    TCompressionManager m;
    m.ArchiveFileName = archive();
    m.FileMasks = first + QLatin1Char(',') + second;
    m.IncludeSubdirectories = false;
    m.compress();

    TCompressionManager back;
    back.ArchiveFileName = archive();
    back.Directory = path(QStringLiteral("target"));
    back.RestorePaths = false;
    back.decompress();
    EXPECT_EQ(readFile(path(QStringLiteral("target/") + longName)), QByteArray("dlouhé jméno"));
    EXPECT_EQ(readFile(path(QStringLiteral("target/potom.txt"))), QByteArray("soubor po něm"));
    EXPECT_EQ(QDir(path(QStringLiteral("target"))).entryList(QDir::Files | QDir::Hidden).size(), 2);
}
