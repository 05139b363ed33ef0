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
