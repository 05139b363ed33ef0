// libFuzzer harness for the archive reader: the input is one to three volume
// files (separated by the line "--VOLUME--"), unpacked with every question
// answered Yes into a target folder. Any error is the reader's to raise; a
// crash, a hang, or a file written outside the target folder is a finding.

#include "Compress.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstdio>

namespace {

const QByteArray kSeparator("\n--VOLUME--\n");

QTemporaryDir &sandbox()
{
    static QTemporaryDir dir(QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm/carfuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/carfuzz-XXXXXX"));
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString root = sandbox().path();
    const QString volumes = root + QStringLiteral("/volumes");
    const QString target = root + QStringLiteral("/target/inner");
    QDir(root + QStringLiteral("/volumes")).removeRecursively();
    QDir(root + QStringLiteral("/target")).removeRecursively();
    QDir().mkpath(volumes);
    QDir().mkpath(target);

    // Volumes: split at the separator, at most three.
    QByteArray input(reinterpret_cast<const char *>(data), int(size));
    QList<QByteArray> files;
    for (int at = 0; files.size() < 3;) {
        const int next = files.size() < 2 ? input.indexOf(kSeparator, at) : -1;
        files << input.mid(at, next < 0 ? -1 : next - at);
        if (next < 0)
            break;
        at = next + kSeparator.size();
    }
    for (int i = 0; i < files.size(); ++i) {
        QFile f(car::volumeFileName(volumes + QStringLiteral("/a.CAR"), quint32(i)));
        if (f.open(QIODevice::WriteOnly))
            f.write(files[i]);
    }

    TCompressionManager m;
    m.ArchiveFileName = volumes + QStringLiteral("/a.CAR");
    m.Directory = target;
    m.OverwriteWithoutAsking = true;
    try {
        m.decompress();
    } catch (const TGException &) {
    }

    // Everything written must lie inside the target folder.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(volumes) && !path.startsWith(target) && path != root + QStringLiteral("/target")) {
            fprintf(stderr, "written outside the target: %s\n", qPrintable(path));
            abort();
        }
    }
    return 0;
}
