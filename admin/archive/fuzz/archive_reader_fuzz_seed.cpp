// Writes seed archives for archive_reader_fuzz into the folder given: a
// single volume with a folder, a file and an empty file, and the same packed
// into small volumes so that blocks split between them (volumes joined by the
// harness's separator line).

#include "Compress.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

// Collects volumes from index 0 up to the first name that does not exist, so the count need not be
// known. The separator stands only between volumes: a single-volume seed is the plain archive
// bytes, and a packing that wrote nothing gives an empty seed. The separator must stay byte for
// byte the harness's kSeparator, or the harness reads all the volumes as one.
QByteArray joinedVolumes(const QString &archive)
{
    QByteArray all;
    for (quint32 i = 0; QFile::exists(car::volumeFileName(archive, i)); ++i) {
        QFile f(car::volumeFileName(archive, i));
        f.open(QIODevice::ReadOnly);
        if (i > 0)
            all += "\n--VOLUME--\n";
        all += f.readAll();
    }
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: archive_reader_fuzz_seed <corpus folder>\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(corpus);
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + QStringLiteral("/src/sub"));
    QByteArray text;
    // 7919 shares no factor with 1000, so the numbers run 0, 919, 838 and so on through 1000
    // different values before they repeat.
    for (int i = 0; i < 3000; ++i)
        text += "row " + QByteArray::number(i * 7919 % 1000) + ";";
    write(dir.path() + QStringLiteral("/src/sub/a.txt"), text);
    write(dir.path() + QStringLiteral("/src/empty"), QByteArray());

    struct Seed {
        const char *name;
        bool multi;
        quint32 volumeSize;
    } seeds[] = {{"single", false, 0}, {"split", true, 1400}, {"split-more", true, 900}};
    for (const Seed &s : seeds) {
        TCompressionManager m;
        const QString archive = dir.path() + QStringLiteral("/%1.CAR").arg(QString::fromUtf8(s.name));
        m.ArchiveFileName = archive;
        m.FileMasks = QStringLiteral("src/");
        m.Comment = QStringLiteral("data.db");
        m.MultiVolume = s.multi;
        if (s.multi)
            m.VolumeSize = s.volumeSize;
        const QString cwd = QDir::currentPath();
        // The mask "src/" is relative, so the temporary folder has to be the current one while
        // packing.
        QDir::setCurrent(dir.path());
        try {
            m.compress();
        } catch (const TGException &e) {
            fprintf(stderr, "%s: %s\n", s.name, e.what());
        }
        // Goes back before the seed is written, after a failed packing too, because the corpus
        // folder may have been given as a relative path.
        QDir::setCurrent(cwd);
        write(corpus + QStringLiteral("/seed-%1").arg(QString::fromUtf8(s.name)), joinedVolumes(archive));
    }
    return 0;
}
